#!/usr/bin/env python3
"""Independent reference for the accent folding: reads one JSON list of texts on
stdin, adds texts made from every rule (precomposed, decomposed, the other letter
case, inside words, next to Hangul) and prints, as JSON, [text, caseless result,
exact-case result] for each.

The rules are applied one after the other to the whole text, as the folding is
defined; a rule finds a letter with all its combining marks (canonical
equivalence), and the caseless form compares full Unicode case folds."""
import json
import sys
import unicodedata

# (code points of the text to find, replacement), in order.
RULES = [
    ('00A6', '|'),
    ('00AF', '?'),
    ('00B5', 'μ'),
    ('00BC', ''),
    ('00BD', ''),
    ('00BE', ''),
    ('00C0', 'A'),
    ('00C1', 'A'),
    ('00C2', 'A'),
    ('00C3', 'A'),
    ('00C4', 'A'),
    ('00C7', 'C'),
    ('00C8', 'E'),
    ('00C9', 'E'),
    ('00CA', 'E'),
    ('00CB', 'E'),
    ('00CC', 'I'),
    ('00CD', 'I'),
    ('00CE', 'I'),
    ('00CF', 'I'),
    ('00D1', 'N'),
    ('00D2', 'O'),
    ('00D3', 'O'),
    ('00D4', 'O'),
    ('00D5', 'O'),
    ('00D6', 'O'),
    ('00D9', 'U'),
    ('00DA', 'U'),
    ('00DB', 'U'),
    ('00DC', 'U'),
    ('00DD', 'Y'),
    ('00E0', 'a'),
    ('00E1', 'a'),
    ('00E2', 'a'),
    ('00E3', 'a'),
    ('00E4', 'a'),
    ('00E5', 'a'),
    ('00E7', 'c'),
    ('00E8', 'e'),
    ('00E9', 'e'),
    ('00EA', 'e'),
    ('00EB', 'e'),
    ('00EC', 'i'),
    ('00ED', 'i'),
    ('00EE', 'i'),
    ('00EF', 'i'),
    ('00F1', 'n'),
    ('00F2', 'o'),
    ('00F3', 'o'),
    ('00F4', 'o'),
    ('00F5', 'o'),
    ('00F6', 'o'),
    ('00F9', 'u'),
    ('00FA', 'u'),
    ('00FB', 'u'),
    ('00FC', 'u'),
    ('00FD', 'y'),
    ('00FF', 'y'),
    ('01CD', 'A'),
    ('0226', 'A'),
    ('00C5', 'A'),
    ('0100', 'A'),
    ('0104', 'A'),
    ('0102', 'A'),
    ('01CE', 'a'),
    ('0227', 'a'),
    ('0101', 'a'),
    ('0105', 'a'),
    ('0103', 'a'),
    ('0106', 'C'),
    ('0108', 'C'),
    ('010C', 'C'),
    ('010A', 'C'),
    ('0107', 'c'),
    ('0109', 'c'),
    ('010D', 'c'),
    ('010B', 'c'),
    ('010E', 'D'),
    ('1E10', 'D'),
    ('010F', 'd'),
    ('1E11', 'd'),
    ('011A', 'E'),
    ('0112', 'E'),
    ('0118', 'E'),
    ('1EBC', 'E'),
    ('0116', 'E'),
    ('011B', 'e'),
    ('0113', 'e'),
    ('0119', 'e'),
    ('0117', 'e'),
    ('1EBD', 'e'),
    ('011C', 'G'),
    ('01F4', 'G'),
    ('01E6', 'G'),
    ('0122', 'G'),
    ('011E', 'G'),
    ('011D', 'g'),
    ('01F5', 'g'),
    ('01E7', 'g'),
    ('0123', 'g'),
    ('011F', 'g'),
    ('021E', 'H'),
    ('0124', 'H'),
    ('021F', 'h'),
    ('0125', 'h'),
    ('012A', 'I'),
    ('012E', 'I'),
    ('01CF', 'I'),
    ('0128', 'I'),
    ('0130', 'I'),
    ('0197', 'I'),
    ('012B', 'i'),
    ('012F', 'i'),
    ('01D0', 'i'),
    ('0129', 'i'),
    ('0268', 'i'),
    ('0131', 'i'),
    ('0134', 'J'),
    ('0135', 'j'),
    ('01E8', 'K'),
    ('1E30', 'K'),
    ('0136', 'K'),
    ('01E9', 'k'),
    ('1E31', 'k'),
    ('0137', 'k'),
    ('0139', 'L'),
    ('013B', 'L'),
    ('0141', 'L'),
    ('013A', 'l'),
    ('013C', 'l'),
    ('0142', 'l'),
    ('1E3E', 'M'),
    ('1E3F', 'm'),
    ('0147', 'N'),
    ('0143', 'N'),
    ('0145', 'N'),
    ('0148', 'n'),
    ('0144', 'n'),
    ('0146', 'n'),
    ('01D1', 'O'),
    ('0150', 'O'),
    ('00D8', 'O'),
    ('014C', 'O'),
    ('01EA', 'O'),
    ('01D2', 'o'),
    ('0151', 'o'),
    ('00F8', 'o'),
    ('014D', 'o'),
    ('01EB', 'o'),
    ('0158', 'R'),
    ('0154', 'R'),
    ('0212', 'R'),
    ('0159', 'r'),
    ('0155', 'r'),
    ('0213', 'r'),
    ('015E', 'S'),
    ('015A', 'S'),
    ('0160', 'S'),
    ('0218', 'S'),
    ('015C', 'S'),
    ('015F', 's'),
    ('015B', 's'),
    ('0161', 's'),
    ('0219', 's'),
    ('015D', 's'),
    ('0164', 'T'),
    ('021A', 'T'),
    ('0166', 'T'),
    ('0165', 't'),
    ('021B', 't'),
    ('0167', 't'),
    ('016C', 'U'),
    ('016A', 'U'),
    ('01D3', 'U'),
    ('0172', 'U'),
    ('016E', 'U'),
    ('0170', 'U'),
    ('0168', 'U'),
    ('016D', 'u'),
    ('016B', 'u'),
    ('01D4', 'u'),
    ('0173', 'u'),
    ('016F', 'u'),
    ('0171', 'u'),
    ('0169', 'u'),
    ('1E7C', 'V'),
    ('1E7D', 'v'),
    ('1E82', 'W'),
    ('1E83', 'w'),
    ('1E8A', 'X'),
    ('1E8B', 'x'),
    ('0232', 'Y'),
    ('1EF8', 'Y'),
    ('0233', 'y'),
    ('1EF9', 'y'),
    ('017D', 'Z'),
    ('0179', 'Z'),
    ('017E', 'z'),
    ('017A', 'z'),
    ('0047 0303', 'G'),
    ('0067 0303', 'g'),
    ('0048 0331', 'H'),
    ('1E96', 'h'),
    ('004A 030C', 'J'),
    ('01F0', 'j'),
    ('004E 0308', 'N'),
    ('006E 0308', 'n'),
    ('0054 0308', 'T'),
    ('1E97', 't'),
]
FINDS = [("".join(chr(int(cp, 16)) for cp in f.split()), r) for f, r in RULES]
assert len(FINDS) == 209


def nfd(s):
    return unicodedata.normalize("NFD", s)


def clusters(s):
    out = []
    for ch in s:
        if out and unicodedata.combining(ch):
            out[-1] += ch
        else:
            out.append(ch)
    return out


def key(s, caseless):
    s = nfd(s)
    return nfd(s.casefold()) if caseless else s


def fold(text, caseless):
    parts = clusters(text)
    for find, repl in FINDS:
        k = key(find, caseless)
        if not any(key(p, caseless) == k for p in parts):
            continue
        parts = clusters("".join(repl if key(p, caseless) == k else p for p in parts))
    return "".join(parts)


def generated():
    out = []
    for find, _ in FINDS:
        for form in {unicodedata.normalize("NFC", find), nfd(find), find.upper(), find.lower(),
                     unicodedata.normalize("NFC", find.swapcase())}:
            out += [form, "x" + form + "y", form + form, "\ud55c" + form + " " + nfd(form) + "\uae00"]
    return out


def main():
    texts = json.load(sys.stdin) + generated()
    json.dump([[t, fold(t, True), fold(t, False)] for t in texts], sys.stdout, ensure_ascii=True)


if __name__ == "__main__":
    main()

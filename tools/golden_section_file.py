#!/usr/bin/env python3
"""Independent writer of scrambled data files, used by the tests as an oracle.

    SCRUTOR_FIXTURE_KEY=<16 characters> golden_section_file.py write < text > file
    SCRUTOR_FIXTURE_KEY=<16 characters> golden_section_file.py unscramble < file > bytes

write: UTF-8 text in, taken exactly as given (line ends included). Each character is
encoded with Python's euc_kr codec; only ASCII and the two-byte KS X 1001 Hangul
syllables are accepted, the range where that codec and the Korean Mac table agree.
The bytes are XORed with the key (byte i with key byte i mod 16) and reversed.
unscramble: the inverse of the scrambling only; the bytes come out undecoded.
"""
import os
import sys


def key_bytes():
    key = os.environ.get("SCRUTOR_FIXTURE_KEY", "").encode("ascii")
    if len(key) != 16:
        sys.exit("golden_section_file: SCRUTOR_FIXTURE_KEY must hold 16 ASCII characters")
    return key


def encode(text):
    out = bytearray()
    for ch in text:
        if ord(ch) < 0x80:
            out.append(ord(ch))
            continue
        if not 0xAC00 <= ord(ch) <= 0xD7A3:
            sys.exit("golden_section_file: only ASCII and Hangul, not U+%04X" % ord(ch))
        b = ch.encode("euc_kr")
        if len(b) != 2:
            # Outside KS X 1001: the codec would write an eight-byte jamo sequence.
            sys.exit("golden_section_file: U+%04X is not a KS X 1001 syllable" % ord(ch))
        out += b
    return bytes(out)


def xor(data, key):
    return bytes(b ^ key[i % 16] for i, b in enumerate(data))


def main():
    if len(sys.argv) != 2 or sys.argv[1] not in ("write", "unscramble"):
        sys.exit(__doc__)
    key = key_bytes()
    data = sys.stdin.buffer.read()
    if sys.argv[1] == "write":
        out = xor(encode(data.decode("utf-8")), key)[::-1]
    else:
        out = xor(data[::-1], key)
    sys.stdout.buffer.write(out)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Reference for the form-style percent encoding of EUC-KR bytes.

stdin: a JSON array of texts; stdout: a JSON array of their encodings. Each text is
NFC-normalised and encoded with Python's euc_kr codec ("?" for what it cannot
represent); the bytes are quoted the way HTML forms are (space as "+"), keeping only
letters, digits, "-", "." and "_".
"""
import json
import sys
import unicodedata
import urllib.parse

out = []
for text in json.load(sys.stdin):
    data = unicodedata.normalize("NFC", text).encode("euc_kr", errors="replace")
    # quote_plus also keeps "~"; the encoding wanted here does not.
    out.append(urllib.parse.quote_plus(data, safe="").replace("~", "%7E"))
json.dump(out, sys.stdout)

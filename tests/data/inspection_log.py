#!/usr/bin/env python3
"""Independent reader of an inspection log (argv[1]). Prints JSON with the file size,
the length word, the header object and the path lines. Exits non-zero when the
layout is broken: a length word that is not the header's byte length, a header
without a UTF-16LE byte-order mark, or bytes after it that are not whole path
lines (BOM + UTF-16LE path, BOM + UTF-16LE line feed)."""
import json
import struct
import sys

data = open(sys.argv[1], "rb").read()
(length,) = struct.unpack_from("<i", data, 0)
header = data[4:4 + length]
if len(header) != length or not header.startswith(b"\xff\xfe"):
    sys.exit("bad header block")
meta = json.loads(header[2:].decode("utf-16-le"))
if not isinstance(meta, dict):
    sys.exit("header is not an object")

paths = []
rest = data[4 + length:]
bom, newline = b"\xff\xfe", b"\xff\xfe\n\x00"
while rest:
    if not rest.startswith(bom):
        sys.exit("path line without BOM")
    end = 2
    while end < len(rest) and rest[end:end + 4] != newline:
        end += 2
    if end >= len(rest):
        sys.exit("path line without line feed")
    paths.append(rest[2:end].decode("utf-16-le"))
    rest = rest[end + 4:]

json.dump({"size": len(data), "length": length, "header": meta, "paths": paths}, sys.stdout)

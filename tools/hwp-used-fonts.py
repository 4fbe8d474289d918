#!/usr/bin/env python3
"""Independent reading of the fonts an HWP 5.0 document's first body section uses.

Prints the Hangul face names that the paragraph char-shape records of BodyText/Section0
point at (through DocInfo's CHAR_SHAPE and FACE_NAME records), one per line in UTF-8,
ordered by their UTF-16LE bytes. Uses olefile and zlib only; a test oracle.
"""
import struct
import sys
import zlib

import olefile

sys.dont_write_bytecode = True  # leave no cache beside the sources
from hwp_records import records  # noqa: E402


def main(path):
    ole = olefile.OleFileIO(path)
    header = ole.openstream('FileHeader').read()
    compressed = header[36] & 1
    def stream(name):
        raw = ole.openstream(name).read()
        return zlib.decompress(raw, -15) if compressed else raw
    faces, shapes = [], []
    for tag, body in records(stream('DocInfo')):
        if tag == 19 and len(body) >= 3:
            n = struct.unpack_from('<H', body, 1)[0]
            faces.append(body[3:3 + 2 * n] if 3 + 2 * n <= len(body) else None)
        elif tag == 19:
            faces.append(None)
        elif tag == 21:
            shapes.append(struct.unpack_from('<H', body, 0)[0] if len(body) >= 2 else None)
    used = set()
    for tag, body in records(stream('BodyText/Section0')):
        if tag != 68:
            continue
        for i in range(len(body) // 8):
            shape = struct.unpack_from('<I', body, 8 * i + 4)[0]
            if shape < len(shapes) and shapes[shape] is not None and shapes[shape] < len(faces):
                face = faces[shapes[shape]]
                if face is not None:
                    used.add(face)
    for name in sorted(used):
        print(name.decode('utf-16le'))


if __name__ == '__main__':
    main(sys.argv[1])

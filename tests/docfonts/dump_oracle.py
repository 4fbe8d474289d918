#!/usr/bin/env python3
"""Independent readings for the listing tests, with olefile, struct and zlib only.

  dump_oracle.py header FILE   the compound-file header block ("File Info" ...)
  dump_oracle.py dir FILE      every directory entry below the root, in pre-order
                               (entry, its subtree, left sibling, right sibling)
  dump_oracle.py faces FILE    the count and mapping lines of an HWP document's DocInfo,
                               then "#faces" and the block of its face lines

Output uses CR LF line ends, as the listings do.
"""
import os
import struct
import sys
import zlib

import olefile

sys.dont_write_bytecode = True  # leave no cache beside the sources
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'tools'))
from hwp_records import records  # noqa: E402

NOSTREAM = 0xFFFFFFFF
out = sys.stdout.buffer


def line(text):
    out.write(text.encode('utf-8') + b'\r\n')


def header(path):
    with open(path, 'rb') as f:
        h = f.read(512)
    minor, major = struct.unpack_from('<HH', h, 24)
    (n_dir, n_fat) = struct.unpack_from('<II', h, 40)
    (n_minifat,) = struct.unpack_from('<I', h, 64)
    (n_difat,) = struct.unpack_from('<I', h, 72)
    line('File Info')
    line('\tfile version: %d.%d' % (major, minor))
    line('\tdifat sector: %d' % n_difat)
    line('\tdirectory sector: %d' % n_dir)
    line('\tfat sector: %d' % n_fat)
    line('\tmini fat sector: %d' % n_minifat)


def directory(path):
    ole = olefile.OleFileIO(path)
    entries = ole.direntries

    def walk(sid, depth):
        if sid == NOSTREAM:
            return
        e = entries[sid]
        name = e.name
        is_stream = e.entry_type == olefile.STGTY_STREAM
        line('Entry\t' + '    ' * (depth - 1) + (name if is_stream else '[' + name + ']'))
        kind = 'property' if name.startswith('\x05') else ('stream' if is_stream else 'directory')
        line('\tentry type: ' + kind)
        line('\tcolor flag: %d' % e.color)
        line('\tchild ID: %d' % e.sid_child)
        line('\tleft sibling ID: %d' % e.sid_left)
        line('\tright sibling ID: %d' % e.sid_right)
        line('\tstart sector: %d' % e.isectStart)
        line('\tsize: %d' % (e.size & 0xFFFFFFFF))
        if e.sid_child != NOSTREAM:
            walk(e.sid_child, depth + 1)
        walk(e.sid_left, depth)
        walk(e.sid_right, depth)

    walk(entries[0].sid_child, 1)


def faces(path):
    ole = olefile.OleFileIO(path)
    head = ole.openstream('FileHeader').read()
    doc = ole.openstream('DocInfo').read()
    if head[36] & 1:
        doc = zlib.decompress(doc, -15)
    recs = list(records(doc))
    line('\tFace Cnt : %d' % sum(1 for t, _ in recs if t == 19))
    line('\tChar Cnt : %d' % sum(1 for t, _ in recs if t == 21))
    for t, b in recs:
        if t == 17:
            counts = struct.unpack_from('<8I', b)
            line('\t\tMapping [BIN/KOR/ENG/CHN/JPN/ETC/SIM/USR] : ' + '/'.join(str(c) for c in counts))
    out.write(b'#faces\r\n')
    number = 0
    for t, b in recs:
        if t != 19:
            continue
        attr, n = b[0], struct.unpack_from('<H', b, 1)[0]
        name = b[3:3 + 2 * n]
        line('\t\tFace[%d] : %s' % (number, name.decode('utf-16le')))
        line('\t\t\tHex : ' + ' '.join('%02X' % c for c in name))
        pos = 3 + 2 * n
        if attr & 0x80:
            pos += 3 + 2 * struct.unpack_from('<H', b, pos + 1)[0]
        if attr & 0x40:
            pos += 10
        if attr & 0x20:
            m = struct.unpack_from('<H', b, pos)[0]
            line('\t\t\tDefault : ' + b[pos + 2:pos + 2 + 2 * m].decode('utf-16le'))
        number += 1


{'header': header, 'dir': directory, 'faces': faces}[sys.argv[1]](sys.argv[2])

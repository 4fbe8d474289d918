#!/usr/bin/env python3
"""Writes the small seed corpus of the document-font fuzz harnesses.

tests/fixtures/docfonts-corpus/<harness>/ holds the inputs that every test run replays
(cfb, hwp, hwp_records, pdf, pdf_object, property_set, dumps). This script writes the seeds; inputs found by fuzzing are
added beside them by hand. Standard library and zlib only.
"""
import os
import struct
import sys
import zlib

END, FREE, FATSECT = 0xFFFFFFFE, 0xFFFFFFFF, 0xFFFFFFFD


def cfb(entries, version=3):
    """entries: list of (path tuple, bytes or None for a storage); returns a compound file."""
    ss = 512 if version == 3 else 4096
    per = ss // 4
    nodes = [{'name': 'Root Entry', 'type': 5, 'kids': [], 'data': b''}]
    index = {(): 0}
    for path, data in entries:
        parent = index[path[:-1]]
        nodes.append({'name': path[-1], 'type': 1 if data is None else 2, 'kids': [], 'data': data or b''})
        index[path] = len(nodes) - 1
        nodes[parent]['kids'].append(len(nodes) - 1)
    mini = bytearray()
    minifat = []
    regular = []   # (node, data)
    for n in nodes:
        if n['type'] != 2 or not n['data']:
            n['start'] = END
            continue
        if len(n['data']) < 4096:
            count = (len(n['data']) + 63) // 64
            n['start'] = len(minifat)
            minifat += [len(minifat) + i + 1 for i in range(count - 1)] + [END]
            mini += n['data'] + b'\0' * (count * 64 - len(n['data']))
        else:
            regular.append(n)
    ceil = lambda a, b: (a + b - 1) // b
    dir_n = ceil(len(nodes) * 128, ss)
    minifat_n = ceil(len(minifat) * 4, ss)
    mini_n = ceil(len(mini), ss)
    reg_n = sum(ceil(len(n['data']), ss) for n in regular)
    fat_n = 1
    while ceil(fat_n + dir_n + minifat_n + mini_n + reg_n, per) > fat_n:
        fat_n += 1
    fat = [FATSECT] * fat_n
    def chain(count):
        start = len(fat)
        fat.extend([start + i + 1 for i in range(count - 1)] + [END])
        return start
    dir_start = chain(dir_n)
    minifat_start = chain(minifat_n) if minifat_n else END
    mini_start = chain(mini_n) if mini_n else END
    body = {}
    for n in regular:
        n['start'] = chain(ceil(len(n['data']), ss))
    nodes[0]['start'] = mini_start
    sectors = [b''] * len(fat)
    def put(start, data):
        for i in range(ceil(len(data), ss)):
            sectors[start + i] = data[i * ss:(i + 1) * ss]
    direc = bytearray()
    for i, n in enumerate(nodes):
        name = n['name'].encode('utf-16le')[:62]
        e = bytearray(128)
        e[0:len(name)] = name
        struct.pack_into('<HBB', e, 64, len(name) + 2, n['type'], 1)
        kids = n['kids']
        right = FREE
        for j, p in enumerate(nodes):
            if i in p['kids']:
                k = p['kids'].index(i)
                right = p['kids'][k + 1] if k + 1 < len(p['kids']) else FREE
        struct.pack_into('<III', e, 68, FREE, right, kids[0] if kids else FREE)
        size = len(mini) if n['type'] == 5 else len(n['data'])
        struct.pack_into('<IQ', e, 116, n['start'], size)
        direc += e
    put(dir_start, bytes(direc))
    if minifat_n:
        put(minifat_start, struct.pack('<%dI' % len(minifat), *minifat))
    if mini_n:
        put(mini_start, bytes(mini))
    for n in regular:
        put(n['start'], n['data'])
    fat += [FREE] * (fat_n * per - len(fat))
    for i in range(fat_n):
        sectors[i] = struct.pack('<%dI' % per, *fat[i * per:(i + 1) * per])
    header = bytearray(512)
    header[0:8] = bytes.fromhex('D0CF11E0A1B11AE1')
    struct.pack_into('<HHHHH', header, 24, 0x3E, version, 0xFFFE, 9 if version == 3 else 12, 6)
    struct.pack_into('<IIIIIIIII', header, 40, dir_n if version == 4 else 0, fat_n, dir_start, 0, 4096,
                     minifat_start, minifat_n, END, 0)
    for k in range(109):
        struct.pack_into('<I', header, 76 + 4 * k, k if k < fat_n else FREE)
    out = bytes(header) + b'\0' * (ss - 512)
    for s in sectors:
        out += s + b'\0' * (ss - len(s))
    return out


def rec(tag, body, extended=False):
    if extended or len(body) >= 0xFFF:
        return struct.pack('<II', tag | (0xFFF << 20), len(body)) + body
    return struct.pack('<I', tag | (len(body) << 20)) + body


def face(name, attr=0):
    u = name.encode('utf-16le')
    return bytes([attr]) + struct.pack('<H', len(u) // 2) + u


def shape(hangul, others=0):
    return struct.pack('<7H', hangul, *([others] * 6)) + b'\0' * 58


def pairs(*ps):
    return b''.join(struct.pack('<II', a, b) for a, b in ps)


def doc_info():
    d = rec(17, b'\0' * 72)
    for n in ['돋움', 'Arial', '바탕', '굴림']:
        d += rec(19, face(n))
    d += rec(19, face('대체', 0xA0) + b'\x01' + face('Alt')[1:] + b'\x02\x00D\x00f\x00')
    for f in range(5):
        d += rec(21, shape(f, 1))
    return d


def section():
    return rec(66, b'\0' * 22) + rec(67, 'Text'.encode('utf-16le')) + rec(68, pairs((0, 0), (3, 1), (9, 2))) \
        + rec(68, pairs((0, 3), (1, 4), (2, 7)) + b'\x05\x00\x00\x00', extended=True)


def hwp(compressed, version=3, major=5):
    header = bytearray(256)
    header[0:17] = b'HWP Document File'
    header[32:37] = bytes([0, 3, 0, major, 1 if compressed else 0])
    pack = (lambda b: zlib.compress(b, 9)[2:-4]) if compressed else (lambda b: b)
    return cfb([(('FileHeader',), bytes(header)), (('DocInfo',), pack(doc_info())), (('BodyText',), None),
                (('BodyText', 'Section0'), pack(section()))], version)


def pdf(fonts):
    objs = [b'<< /Type /Catalog /Pages 2 0 R >>', b'<< /Type /Pages /Kids [3 0 R] /Count 1 >>',
            b'<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 4 0 R >> >> >>']
    objs += fonts
    out = b'%PDF-1.4\n'
    offs = []
    for i, o in enumerate(objs):
        offs.append(len(out))
        out += b'%d 0 obj\n' % (i + 1) + o + b'\nendobj\n'
    x = len(out)
    out += b'xref\n0 %d\n0000000000 65535 f \n' % (len(objs) + 1) + b''.join(b'%010d 00000 n \n' % o for o in offs)
    return out + b'trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n' % (len(objs) + 1, x)


def property_stream():
    """A property-set stream with two sets: strings of both kinds, a number, an empty string."""
    def prop_set(props):
        head = 8 + 8 * len(props)
        values, table = b'', b''
        for pid, kind, value in props:
            table += struct.pack('<II', pid, head + len(values))
            if kind == 2:
                v = struct.pack('<HHI', 2, 0, value)
            else:
                count = len(value) // 2 if kind == 0x1F else len(value)
                v = struct.pack('<HHI', kind, 0, count) + value
                v += b'\0' * (-len(v) % 4)
            values += v
        return struct.pack('<II', head + len(values), len(props)) + table + values
    sets = [prop_set([(1, 2, 65001), (2, 0x1E, b'Title\0'), (4, 0x1F, '작성자\0'.encode('utf-16le')),
                      (5, 0x1E, b'')]),
            prop_set([(2, 0x1E, b'second\0')])]
    fmtid = bytes.fromhex('e0859ff2f94f6810ab9108002b27b3d9')
    out = struct.pack('<HHI16sI', 0xFFFE, 0, 0x20006, b'\0' * 16, len(sets))
    offset = 28 + 20 * len(sets)
    for s in sets:
        out += fmtid + struct.pack('<I', offset)
        offset += len(s)
    return out + b''.join(sets)


def main(root):
    seeds = {
        'cfb': {
            'hwp-plain-v3': hwp(False),
            'hwp-plain-v4': hwp(False, 4),
            'nested': cfb([(('A',), None), (('A', 'B'), None), (('A', 'B', 'S'), b'x' * 100),
                           (('Big',), bytes(range(256)) * 20)]),
        },
        'hwp': {
            'plain-v3': hwp(False),
            'compressed-v3': hwp(True),
            'compressed-v4': hwp(True, 4),
            'major4': hwp(False, 3, 4),
        },
        'hwp_records': {
            'sample': struct.pack('<I', len(doc_info())) + doc_info() + section(),
            'extended': struct.pack('<I', 12) + rec(19, face('A'), True) + rec(68, pairs((0, 0)), True),
        },
        'pdf': {
            'fonts': pdf([b'<< /Type /Font /Subtype /TrueType\n/BaseFont /ABCDEF+Arial-BoldMT\n>>',
                          b'<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>',
                          b'<< /Type /Font /BaseFont /GHIJKL+Arial/FontDescriptor 9 0 R >>']),
            'lines': b'/BaseFont /A+One /BaseFont /B+Two\r/BaseFont /X\n//BaseFont /Base/BaseFont /C+ Three >>\n',
        },
    }
    seeds['pdf_object'] = {
        'fonts': seeds['pdf']['fonts'],
        'update': seeds['pdf']['fonts'] + b'6 0 obj\n<</Type/Font/BaseFont/QWERTY+Verdana>>\nendobj\n'
                  b'xref\n6 1\n0000000400 00000 n \ntrailer\n<< /Size 7 /Prev 300 >>\nstartxref\n500\n%%EOF\n',
        'nested': b'%PDF-1.7\r\n%\xe2\xe3\r\n1 0 obj <</A<</B<</C 1>>>>/D<<>>>>\r\nstream\r\n<</E 2>> x\r\n'
                  b'endstream endobj\r\n% comment 2 0 R\r\n2 0 obj [1 2] endobj\r\nstartxref\r\n9\r\n%%EOF',
    }
    seeds['property_set'] = {'summary': property_stream()}
    seeds['dumps'] = {
        'hwp-plain-v3': hwp(False),
        'hwp-compressed-v4': hwp(True, 4),
        'summary': cfb([(('\x05SummaryInformation',), property_stream()), (('S',), None),
                        (('S', 'T'), None), (('S', 'T', 'Leaf'), b'leaf')]),
    }
    for harness, files in seeds.items():
        d = os.path.join(root, harness)
        os.makedirs(d, exist_ok=True)
        for name, data in files.items():
            with open(os.path.join(d, 'seed-' + name), 'wb') as f:
                f.write(data)


if __name__ == '__main__':
    main(sys.argv[1] if len(sys.argv) > 1 else
         os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'fixtures', 'docfonts-corpus'))

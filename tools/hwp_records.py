"""The record stream of an HWP 5.0 document, read with struct only (shared by the oracles)."""
import struct


def records(data):
    """Yields (tag, body) for each whole record; stops at the first one cut short."""
    pos = 0
    while pos + 4 <= len(data):
        header = struct.unpack_from('<I', data, pos)[0]
        tag, size = header & 0x3FF, header >> 20
        pos += 4
        if size == 0xFFF:
            if pos + 4 > len(data):
                return
            size = struct.unpack_from('<I', data, pos)[0]
            pos += 4
        if pos + size > len(data):
            return
        yield tag, data[pos:pos + size]
        pos += size

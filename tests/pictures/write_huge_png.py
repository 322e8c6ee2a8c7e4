#!/usr/bin/env python3
"""Writes a valid PNG of WIDTH x HEIGHT black RGB pixels that is small on disk
and quick to make: the pixel data is all zeros (each row a filter byte 0 and
black pixels), compressed once per MiB and repeated.
   write_huge_png.py OUT WIDTH HEIGHT [KEY=VALUE ...]  (each pair a tEXt chunk)"""
import struct
import sys
import zlib

MIB = 1 << 20


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def deflated_zeros(count):
    # A full flush ends each piece on a byte boundary with nothing carried
    # over, so the same compressed MiB can stand for every MiB of zeros.
    packer = zlib.compressobj(9, zlib.DEFLATED, -15)
    whole = packer.compress(bytes(MIB)) + packer.flush(zlib.Z_FULL_FLUSH)
    last = zlib.compressobj(9, zlib.DEFLATED, -15)
    tail = last.compress(bytes(count % MIB)) + last.flush()
    adler = ((count % 65521) << 16) | 1  # Adler-32 of zeros only
    return b"\x78\xda" + whole * (count // MIB) + tail + struct.pack(">I", adler)


def main():
    out, width, height = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    texts = [chunk(b"tEXt", pair.replace("=", "\0", 1).encode("latin-1")) for pair in sys.argv[4:]]
    with open(out, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header))
        for text in texts:
            f.write(text)
        f.write(chunk(b"IDAT", deflated_zeros((width * 3 + 1) * height)) + chunk(b"IEND", b""))


main()

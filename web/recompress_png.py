#!/usr/bin/env python3
"""Rewrites PNG files with their image data deflated again at zlib's best level.

The icons' drawing writes PNGs with stb's small deflate, about a third larger than zlib's. Only the
compressed stream changes: the chunks, their order and the filtered rows inside stay as written, so
the pixels are the same (checked before a file is replaced). A file that is not a PNG is refused.
Usage: recompress_png.py FILE...
"""
import struct
import sys
import zlib

SIGNATURE = b"\x89PNG\r\n\x1a\n"


def chunks(data: bytes):
    """(type, body) of each chunk of a PNG file's bytes."""
    if not data.startswith(SIGNATURE):
        raise ValueError("not a PNG file")
    pos = len(SIGNATURE)
    while pos < len(data):
        if pos + 12 > len(data):
            raise ValueError("a chunk is cut short")
        (length,) = struct.unpack(">I", data[pos : pos + 4])
        kind = data[pos + 4 : pos + 8]
        body = data[pos + 8 : pos + 8 + length]
        if len(body) != length:
            raise ValueError("a chunk is cut short")
        yield kind, body
        pos += 12 + length


def rows(data: bytes) -> bytes:
    """The filtered rows the PNG's IDAT chunks hold."""
    return zlib.decompress(b"".join(body for kind, body in chunks(data) if kind == b"IDAT"))


def recompress(data: bytes) -> bytes:
    """The PNG with its IDAT chunks joined into one, deflated at level 9."""
    parts = list(chunks(data))
    packer = zlib.compressobj(9, zlib.DEFLATED, 15, 9)
    image = packer.compress(rows(data)) + packer.flush()
    out = bytearray(SIGNATURE)
    written = False
    for kind, body in parts:
        if kind == b"IDAT":
            if written:
                continue
            body, written = image, True
        out += struct.pack(">I", len(body)) + kind + body
        out += struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
    return bytes(out)


def main(paths) -> int:
    for path in paths:
        with open(path, "rb") as f:
            data = f.read()
        try:
            packed = recompress(data)
            same = rows(packed) == rows(data)
        except (ValueError, zlib.error) as error:
            print(f"recompress_png.py: {path}: {error}", file=sys.stderr)
            return 1
        if not same:
            print(f"recompress_png.py: {path}: the image data changed", file=sys.stderr)
            return 1
        if len(packed) < len(data):
            with open(path, "wb") as f:
                f.write(packed)
    return 0


if __name__ == "__main__":
    if len(sys.argv) < 2:
        print(__doc__.rstrip().splitlines()[-1], file=sys.stderr)
        sys.exit(2)
    sys.exit(main(sys.argv[1:]))

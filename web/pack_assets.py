#!/usr/bin/env python3
"""Copies assets/ for the web's cellkeep.data with the JSON files' whitespace between tokens removed.

Only the layout changes: every token (strings, numbers, names) stays byte for byte as written, so the
game reads the same values, and every file keeps its name and place, so an error still names it. A file
is rewritten only when its packed form changed (the link depends on the folder's files), and files
that no longer exist in assets/ are removed from the copy.
Usage: pack_assets.py SOURCE_DIR OUT_DIR
"""
import os
import sys

WHITESPACE = b" \t\n\r"


def minify(text: bytes) -> bytes:
    """The JSON text without whitespace outside strings."""
    out = bytearray()
    in_string = False
    escaped = False
    for byte in text:
        if in_string:
            out.append(byte)
            if escaped:
                escaped = False
            elif byte == 0x5C:  # backslash
                escaped = True
            elif byte == 0x22:  # quote
                in_string = False
        elif byte == 0x22:
            in_string = True
            out.append(byte)
        elif byte not in WHITESPACE:
            out.append(byte)
    return bytes(out)


def write_if_changed(path: str, content: bytes) -> None:
    try:
        with open(path, "rb") as existing:
            if existing.read() == content:
                return
    except FileNotFoundError:
        pass
    with open(path, "wb") as out:
        out.write(content)


def main() -> int:
    if len(sys.argv) != 3:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    source, target = sys.argv[1], sys.argv[2]
    wanted = set()
    for folder, _, files in os.walk(source):
        for name in files:
            relative = os.path.relpath(os.path.join(folder, name), source)
            wanted.add(relative)
            with open(os.path.join(source, relative), "rb") as f:
                content = f.read()
            if name.endswith(".json"):
                content = minify(content)
            os.makedirs(os.path.join(target, os.path.dirname(relative)), exist_ok=True)
            write_if_changed(os.path.join(target, relative), content)
    for folder, _, files in os.walk(target):
        for name in files:
            path = os.path.join(folder, name)
            if os.path.relpath(path, target) not in wanted:
                os.remove(path)
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""The characters the game can show: the printable ASCII, and every other character of the texts in
assets/ (string values of the JSON files) and of the string literals in src/ (the code's own texts:
labels, formats, messages). scripts/build-web subsets the fonts to these with pyftsubset.

usage: glyphs.py [--root DIR]   prints the characters as pyftsubset's --unicodes list (U+XXXX,...)
"""
import argparse
import json
import pathlib
import re
import sys

PRINTABLE_ASCII = [chr(c) for c in range(0x20, 0x7F)]
SOURCE_SUFFIXES = {'.cpp', '.h'}

_SIMPLE_ESCAPES = {'n': '\n', 't': '\t', 'r': '\r', '0': '\0', '\\': '\\', '"': '"', "'": "'", '?': '?',
                   'a': '\a', 'b': '\b', 'f': '\f', 'v': '\v'}


def _json_strings(value):
    if isinstance(value, str):
        yield value
    elif isinstance(value, dict):
        for key, item in value.items():
            yield key
            yield from _json_strings(item)
    elif isinstance(value, list):
        for item in value:
            yield from _json_strings(item)


def asset_texts(root):
    """Every string (keys and values) of every JSON file under root/assets, as (file, text)."""
    for path in sorted((pathlib.Path(root) / 'assets').rglob('*.json')):
        try:
            document = json.loads(path.read_text(encoding='utf-8'))
        except (UnicodeDecodeError, json.JSONDecodeError) as error:
            raise SystemExit(f'glyphs: {path}: not a JSON file: {error}')
        for text in _json_strings(document):
            yield str(path), text


def _decode_body(body):
    """The text of a C++ literal's body (between the quotes), escapes resolved; \\x bytes are UTF-8."""
    out = bytearray()
    i = 0
    while i < len(body):
        c = body[i]
        if c != '\\':
            out += c.encode('utf-8')
            i += 1
            continue
        e = body[i + 1] if i + 1 < len(body) else ''
        if e == 'x':
            m = re.match(r'[0-9a-fA-F]+', body[i + 2:])
            out.append(int(m.group(0), 16) & 0xFF if m else 0)
            i += 2 + (len(m.group(0)) if m else 0)
        elif e in ('u', 'U'):
            n = 4 if e == 'u' else 8
            out += chr(int(body[i + 2:i + 2 + n], 16)).encode('utf-8')
            i += 2 + n
        elif e.isdigit():
            m = re.match(r'[0-7]{1,3}', body[i + 1:])
            out.append(int(m.group(0), 8) & 0xFF)
            i += 1 + len(m.group(0))
        else:
            out += _SIMPLE_ESCAPES.get(e, e).encode('utf-8')
            i += 2
    return out.decode('utf-8', errors='replace')


# A comment, a character literal, a raw string or an ordinary string (any prefix), in source order.
_TOKEN = re.compile(r'''
    (?P<line>//[^\n]*)
  | (?P<block>/\*.*?\*/)
  | (?:u8|u|U|L)?R"(?P<delim>[^ ()\\\t\n]{0,16})\((?P<raw>.*?)\)(?P=delim)"
  | (?:u8|u|U|L)?"(?P<text>(?:[^"\\\n]|\\.)*)"
  | (?:u8|u|U|L)?'(?:[^'\\\n]|\\.)*'
''', re.VERBOSE | re.DOTALL)


def string_literals(source):
    """The string literals of C++ source text, decoded; comments and character literals are skipped.
    Adjacent literals come out one by one (each is whole UTF-8 on its own in this code)."""
    for m in _TOKEN.finditer(source):
        if m.group('raw') is not None:
            yield m.group('raw')
        elif m.group('text') is not None:
            yield _decode_body(m.group('text'))


def code_strings(root):
    """Every string literal under root/src, as (file, text)."""
    for path in sorted((pathlib.Path(root) / 'src').rglob('*')):
        if path.suffix in SOURCE_SUFFIXES and path.is_file():
            for text in string_literals(path.read_text(encoding='utf-8')):
                yield str(path), text


def shown_characters(root):
    """The printable ASCII and every printable character of the assets' and the code's texts, sorted."""
    found = set(PRINTABLE_ASCII)
    for source in (asset_texts(root), code_strings(root)):
        for _, text in source:
            found.update(c for c in text if c.isprintable())
    return sorted(found)


def unicodes_argument(characters):
    return ','.join(f'U+{ord(c):04X}' for c in characters)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--root', default=str(pathlib.Path(__file__).resolve().parent.parent))
    args = parser.parse_args()
    print(unicodes_argument(shown_characters(args.root)))


if __name__ == '__main__':
    sys.exit(main())

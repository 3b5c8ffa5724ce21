#!/usr/bin/env python3
"""web/pack_assets.py: the packed JSON files hold the same tokens without the whitespace between them,
every other file is copied as it is, and a file gone from the source goes from the copy."""
import json
import pathlib
import subprocess
import sys
import tempfile
import unittest

ROOT = pathlib.Path(__file__).resolve().parents[2]
PACKER = ROOT / 'web' / 'pack_assets.py'

# Strings that hold whitespace, escaped quotes and backslashes, a trailing backslash before the quote,
# and non-ASCII text; numbers written as the file writes them.
SOURCE = ('{\n  "name": "Gray 1  \\"old\\" road",\n  "path": "a\\\\",\n  "tab": "\\t x",\n'
          '  "list": [ 1.50, -2e3 ,\t0 ],\n\r\n  "text": "Tour \u00e0 l\'\u00e9t\u00e9 { : }"\n}\n')
PACKED = ('{"name":"Gray 1  \\"old\\" road","path":"a\\\\","tab":"\\t x","list":[1.50,-2e3,0],'
          '"text":"Tour \u00e0 l\'\u00e9t\u00e9 { : }"}')


class PackAssets(unittest.TestCase):
    def pack(self, source, target):
        subprocess.run([sys.executable, str(PACKER), str(source), str(target)], check=True)

    def test_json_loses_only_whitespace_between_tokens(self):
        with tempfile.TemporaryDirectory() as folder:
            source, target = pathlib.Path(folder, 'assets'), pathlib.Path(folder, 'packed')
            (source / 'scenes').mkdir(parents=True)
            (source / 'scenes' / 'a.json').write_text(SOURCE, encoding='utf-8')
            (source / 'notes.txt').write_bytes(b' keep  this \n')
            self.pack(source, target)
            packed = (target / 'scenes' / 'a.json').read_text(encoding='utf-8')
            self.assertEqual(packed, PACKED)
            self.assertEqual(json.loads(packed), json.loads(SOURCE))
            self.assertEqual((target / 'notes.txt').read_bytes(), b' keep  this \n')
            # A second run after a file went: the copy follows the source.
            (source / 'notes.txt').unlink()
            self.pack(source, target)
            self.assertEqual(sorted(p.name for p in target.rglob('*') if p.is_file()), ['a.json'])

    def test_every_asset_keeps_its_values(self):
        with tempfile.TemporaryDirectory() as folder:
            self.pack(ROOT / 'assets', folder)
            for path in sorted((ROOT / 'assets').rglob('*.json')):
                packed = pathlib.Path(folder, path.relative_to(ROOT / 'assets'))
                with self.subTest(path.name):
                    self.assertEqual(json.loads(packed.read_bytes()), json.loads(path.read_bytes()))


if __name__ == '__main__':
    unittest.main()

#!/usr/bin/env python3
"""web/service_worker.py: which files the worker precaches, and a cache name that follows every byte
and name of the build and nothing else."""
import json
import os
import pathlib
import re
import subprocess
import sys
import tempfile
import unittest

ROOT = pathlib.Path(__file__).resolve().parents[2]
GENERATOR = ROOT / 'web' / 'service_worker.py'


def write_worker(dist):
    name = subprocess.run([sys.executable, str(GENERATOR), str(dist)], check=True, capture_output=True,
                          text=True).stdout.strip()
    text = (pathlib.Path(dist) / 'sw.js').read_text(encoding='utf-8')
    build = json.loads(re.search(r'const BUILD = (".*?");', text).group(1))
    files = json.loads(re.search(r'const FILES = (\[.*?\]);', text).group(1))
    return name, build, files


class ServiceWorkerFiles(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.dist = pathlib.Path(self.folder.name)
        for name, data in {'index.html': b'<p>', 'cellkeep.wasm': b'\0asm', 'icon-192.png': b'png'}.items():
            (self.dist / name).write_bytes(data)

    def tearDown(self):
        self.folder.cleanup()

    def test_every_file_but_the_worker_is_precached(self):
        name, build, files = write_worker(self.dist)
        self.assertEqual(files, ['cellkeep.wasm', 'icon-192.png', 'index.html'])
        self.assertEqual(name, build)
        self.assertRegex(build, r'^cellkeep-[0-9a-f]{20}$')
        # Written again over its own output: the worker is not part of the build it names.
        self.assertEqual(write_worker(self.dist)[1], build)

    def test_the_name_follows_the_content(self):
        _, first, _ = write_worker(self.dist)
        changes = [
            ('one byte of a file', lambda d: (d / 'cellkeep.wasm').write_bytes(b'\0asn')),
            ('a renamed file', lambda d: (d / 'icon-192.png').rename(d / 'icon-193.png')),
            ('an added file', lambda d: (d / 'extra.js').write_bytes(b'')),
            ('bytes moved between files', lambda d: ((d / 'index.html').write_bytes(b'<p>\0'),
                                                     (d / 'cellkeep.wasm').write_bytes(b'asm'))),
        ]
        for what, change in changes:
            with self.subTest(what):
                before = {p.name: p.read_bytes() for p in self.dist.iterdir() if p.name != 'sw.js'}
                change(self.dist)
                self.assertNotEqual(write_worker(self.dist)[1], first, what)
                for p in list(self.dist.iterdir()):
                    p.unlink()
                for n, data in before.items():
                    (self.dist / n).write_bytes(data)
                self.assertEqual(write_worker(self.dist)[1], first, f'{what}, undone')

    @unittest.skipUnless(os.path.isfile(os.environ.get('CELLKEEP_NODE', '')), 'no node given (CELLKEEP_NODE)')
    def test_the_worker_is_valid_javascript(self):
        write_worker(self.dist)
        subprocess.run([os.environ['CELLKEEP_NODE'], '--check', str(self.dist / 'sw.js')], check=True)


if __name__ == '__main__':
    unittest.main(verbosity=2)

#!/usr/bin/env python3
"""web/recompress_png.py: a PNG comes back smaller with the same chunks and rows; other files are
refused and left as they were."""
import pathlib
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

ROOT = pathlib.Path(__file__).resolve().parents[2]
TOOL = ROOT / 'web' / 'recompress_png.py'
sys.path.insert(0, str(ROOT / 'web'))
import recompress_png  # noqa: E402


def chunk(kind, body):
    return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body) & 0xFFFFFFFF)


def png(rows, level, split):
    """A 16×16 RGBA PNG whose rows are deflated at level and cut into IDAT chunks of split bytes."""
    data = zlib.compress(rows, level)
    idats = b''.join(chunk(b'IDAT', data[i:i + split]) for i in range(0, len(data), split))
    header = struct.pack('>IIBBBBB', 16, 16, 8, 6, 0, 0, 0)
    return recompress_png.SIGNATURE + chunk(b'IHDR', header) + chunk(b'tEXt', b'a\0b') + idats + chunk(b'IEND', b'')


class RecompressPng(unittest.TestCase):
    def test_smaller_same_rows_and_chunks(self):
        rows = b''.join(b'\0' + bytes((x * 7 + y) % 5 for x in range(64)) for y in range(16))
        with tempfile.TemporaryDirectory() as folder:
            path = pathlib.Path(folder, 'icon.png')
            before = png(rows, 0, 100)
            path.write_bytes(before)
            subprocess.run([sys.executable, str(TOOL), str(path)], check=True)
            after = path.read_bytes()
            self.assertLess(len(after), len(before))
            self.assertEqual(recompress_png.rows(after), rows)
            self.assertEqual([k for k, _ in recompress_png.chunks(after)], [b'IHDR', b'tEXt', b'IDAT', b'IEND'])

    def test_other_files_refused_and_kept(self):
        with tempfile.TemporaryDirectory() as folder:
            for name, data in [('sw.js', b'self.x = 1;\n'), ('cut.png', png(b'\0' * 65 * 16, 9, 1000)[:-20])]:
                path = pathlib.Path(folder, name)
                path.write_bytes(data)
                run = subprocess.run([sys.executable, str(TOOL), str(path)], capture_output=True, text=True)
                self.assertEqual(run.returncode, 1)
                self.assertIn(name, run.stderr)
                self.assertEqual(path.read_bytes(), data)


if __name__ == '__main__':
    unittest.main()

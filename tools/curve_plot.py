"""A line chart written as a PNG with the standard library only (zlib for the image data, a 5 x 7 pixel
font for the labels): the balance report's picture of the difficulty curve.

    chart = LineChart(900, 520, x_range=(1, 30), y_range=(0, 100))
    chart.series("good", [(1, 100), (2, 100), ...], (40, 120, 200))
    chart.write("docs/balance.png", title="...", x_label="level", y_label="won %")
"""

import struct
import zlib

# 5 x 7 glyphs, rows from the top; '#' is ink.
_GLYPHS = {
    "a": ".....|.....|.###.|....#|.####|#...#|.####", "b": "#....|#....|#.##.|##..#|#...#|#...#|####.",
    "c": ".....|.....|.###.|#....|#....|#...#|.###.", "d": "....#|....#|.##.#|#..##|#...#|#...#|.####",
    "e": ".....|.....|.###.|#...#|#####|#....|.###.", "f": "..##.|.#..#|.#...|###..|.#...|.#...|.#...",
    "g": ".....|.####|#...#|#...#|.####|....#|.###.", "h": "#....|#....|#.##.|##..#|#...#|#...#|#...#",
    "i": "..#..|.....|.##..|..#..|..#..|..#..|.###.", "j": "...#.|.....|..##.|...#.|...#.|#..#.|.##..",
    "k": "#....|#....|#..#.|#.#..|##...|#.#..|#..#.", "l": ".##..|..#..|..#..|..#..|..#..|..#..|.###.",
    "m": ".....|.....|##.#.|#.#.#|#.#.#|#...#|#...#", "n": ".....|.....|#.##.|##..#|#...#|#...#|#...#",
    "o": ".....|.....|.###.|#...#|#...#|#...#|.###.", "p": ".....|.....|####.|#...#|####.|#....|#....",
    "q": ".....|.....|.##.#|#..##|.####|....#|....#", "r": ".....|.....|#.##.|##..#|#....|#....|#....",
    "s": ".....|.....|.###.|#....|.###.|....#|####.", "t": ".#...|.#...|###..|.#...|.#...|.#..#|..##.",
    "u": ".....|.....|#...#|#...#|#...#|#..##|.##.#", "v": ".....|.....|#...#|#...#|#...#|.#.#.|..#..",
    "w": ".....|.....|#...#|#...#|#.#.#|#.#.#|.#.#.", "x": ".....|.....|#...#|.#.#.|..#..|.#.#.|#...#",
    "y": ".....|.....|#...#|#...#|.####|....#|.###.", "z": ".....|.....|#####|...#.|..#..|.#...|#####",
    "0": ".###.|#...#|#..##|#.#.#|##..#|#...#|.###.", "1": "..#..|.##..|..#..|..#..|..#..|..#..|.###.",
    "2": ".###.|#...#|....#|...#.|..#..|.#...|#####", "3": "#####|...#.|..#..|...#.|....#|#...#|.###.",
    "4": "...#.|..##.|.#.#.|#..#.|#####|...#.|...#.", "5": "#####|#....|####.|....#|....#|#...#|.###.",
    "6": "..##.|.#...|#....|####.|#...#|#...#|.###.", "7": "#####|....#|...#.|..#..|.#...|.#...|.#...",
    "8": ".###.|#...#|#...#|.###.|#...#|#...#|.###.", "9": ".###.|#...#|#...#|.####|....#|...#.|.##..",
    "%": "##...|##..#|...#.|..#..|.#...|#..##|...##", "-": ".....|.....|.....|#####|.....|.....|.....",
    ".": ".....|.....|.....|.....|.....|.##..|.##..", "/": ".....|....#|...#.|..#..|.#...|#....|.....",
    ":": ".....|.##..|.##..|.....|.##..|.##..|.....", "(": "...#.|..#..|.#...|.#...|.#...|..#..|...#.",
    ")": ".#...|..#..|...#.|...#.|...#.|..#..|.#...", ",": ".....|.....|.....|.....|.##..|..#..|.#...",
    " ": ".....|.....|.....|.....|.....|.....|.....",
}


class Canvas:
    """An RGB picture, (0, 0) at the top left."""

    def __init__(self, width, height, background=(255, 255, 255)):
        self.width, self.height = width, height
        self.pixels = [bytearray(bytes(background) * width) for _ in range(height)]

    def dot(self, x, y, color):
        x, y = int(round(x)), int(round(y))
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y][3 * x:3 * x + 3] = bytes(color)

    def rect(self, x0, y0, x1, y1, color):
        for y in range(int(y0), int(y1) + 1):
            for x in range(int(x0), int(x1) + 1):
                self.dot(x, y, color)

    def line(self, x0, y0, x1, y1, color, width=1):
        steps = int(max(abs(x1 - x0), abs(y1 - y0))) + 1
        half = (width - 1) / 2.0
        for i in range(steps + 1):
            t = i / steps
            x, y = x0 + (x1 - x0) * t, y0 + (y1 - y0) * t
            self.rect(x - half, y - half, x + half, y + half, color)

    def text(self, x, y, words, color=(0, 0, 0), scale=2, vertical=False):
        """Writes lower-case text from (x, y), left to right (or bottom to top when vertical)."""
        for n, ch in enumerate(words.lower()):
            rows = _GLYPHS.get(ch, _GLYPHS[" "]).split("|")
            for row, bits in enumerate(rows):
                for col, bit in enumerate(bits):
                    if bit != "#":
                        continue
                    gx, gy = (n * 6 + col) * scale, row * scale
                    if vertical:
                        gx, gy = gy, -gx
                    self.rect(x + gx, y + gy, x + gx + scale - 1, y + gy + scale - 1, color)

    @staticmethod
    def text_width(words, scale=2):
        return len(words) * 6 * scale

    def png(self):
        raw = b"".join(b"\x00" + bytes(row) for row in self.pixels)

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) +
                chunk(b"IEND", b""))


class LineChart:
    """Series of (x, y) points over fixed axis ranges, with a legend."""

    def __init__(self, width, height, x_range, y_range):
        self.width, self.height = width, height
        self.x_range, self.y_range = x_range, y_range
        self.all = []

    def series(self, name, points, color):
        self.all.append((name, points, color))

    def write(self, path, title, x_label, y_label, x_ticks, y_ticks):
        c = Canvas(self.width, self.height)
        left, right, top, bottom = 80, self.width - 170, 50, self.height - 60
        (x0, x1), (y0, y1) = self.x_range, self.y_range

        def px(x):
            return left + (x - x0) * (right - left) / float(x1 - x0)

        def py(y):
            return bottom - (y - y0) * (bottom - top) / float(y1 - y0)

        grey, ink = (220, 220, 220), (60, 60, 60)
        for t in y_ticks:
            c.line(left, py(t), right, py(t), grey)
            label = "%d" % t
            c.text(left - 10 - Canvas.text_width(label), py(t) - 7, label, ink)
        for t in x_ticks:
            c.line(px(t), top, px(t), bottom, grey)
            label = "%d" % t
            c.text(px(t) - Canvas.text_width(label) / 2, bottom + 10, label, ink)
        c.line(left, top, left, bottom, ink)
        c.line(left, bottom, right, bottom, ink)
        c.text(left, 15, title, (0, 0, 0))
        c.text((left + right) / 2 - Canvas.text_width(x_label) / 2, bottom + 35, x_label, ink)
        c.text(18, (top + bottom) / 2 + Canvas.text_width(y_label) / 2, y_label, ink, vertical=True)
        for name, points, color in self.all:
            for (ax, ay), (bx, by) in zip(points, points[1:]):
                c.line(px(ax), py(ay), px(bx), py(by), color, width=3)
            for x, y in points:
                c.rect(px(x) - 3, py(y) - 3, px(x) + 3, py(y) + 3, color)
        for i, (name, _, color) in enumerate(self.all):
            y = top + 10 + i * 26
            c.rect(right + 20, y + 2, right + 44, y + 10, color)
            c.text(right + 52, y, name, (0, 0, 0))
        with open(path, "wb") as f:
            f.write(c.png())

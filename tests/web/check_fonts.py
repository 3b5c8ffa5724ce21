#!/usr/bin/env python3
"""Checks the web build's cut-down fonts against the texts the game can show.

usage: check_fonts.py ROOT FONTS_DIR [FULL_FONTS_DIR]

- How web/glyphs.py reads C++ string literals (a table of cases; runs without a build).
- Every character of every text in ROOT/assets and of every string literal in ROOT/src, and the
  printable ASCII, has a glyph in both fonts of FONTS_DIR (each miss is named with its file and text).
- Each kept glyph is the full font's (FULL_FONTS_DIR, Debian's DejaVu by default): the same outline,
  advance and kerning, so text lays out as on the desktop.
Exit status 0 passed, 1 failed, 77 skipped (no web build, or no fontTools, and CELLKEEP_REQUIRE_WEB unset).
"""
import os
import pathlib
import sys

SKIP = 77
FONTS = ('DejaVuSans.ttf', 'DejaVuSans-Bold.ttf')

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


def literal_cases(glyphs):
    cases = [
        ('plain', 'auto a = "Level %d";', ['Level %d']),
        ('escaped quote and backslash', r'f("say \"hi\" \\ now");', ['say "hi" \\ now']),
        ('universal character name', r'"%d\u00d7"', ['%d×']),
        ('UTF-8 bytes as hex escapes', r'"\xE2\x80\xA6" + text', ['…']),
        ('characters written as they are', 'x = "Соотношение ×";', ['Соотношение ×']),
        ('comments are not texts', '// "not this"\n/* "nor "this" */ g("this");', ['this']),
        ('a quote in a character literal', "c == '\"' ? \"yes\" : \"no\"", ['yes', 'no']),
        ('raw string', 'R"(a "quoted" \\ word)"', ['a "quoted" \\ word']),
        ('raw string with a delimiter', 'u8R"x(one )" two)x"', ['one )" two']),
        ('prefixed literals', 'u8"a" L"b"', ['a', 'b']),
        ('an apostrophe in a number', 'int n = 1\'000; h("k");', ['k']),
    ]
    for name, source, expected in cases:
        got = list(glyphs.string_literals(source))
        check(got == expected, f'string literals, {name}: {source!r} gave {got!r}, expected {expected!r}')


def glyph_record(font, glyph_name):
    glyf = font['glyf']
    glyph = glyf[glyph_name]
    coordinates, ends, _ = glyph.getCoordinates(glyf)
    return list(coordinates), list(ends), font['hmtx'][glyph_name]


def kerning(font):
    """Legacy kern pairs by character pair (what stb_truetype reads first)."""
    if 'kern' not in font:
        return {}
    by_glyph = {}
    for table in font['kern'].kernTables:
        by_glyph.update(getattr(table, 'kernTable', {}))
    names = {}
    for code, name in font.getBestCmap().items():
        names.setdefault(name, []).append(code)
    pairs = {}
    for (left, right), value in by_glyph.items():
        for a in names.get(left, []):
            for b in names.get(right, []):
                pairs[(a, b)] = value
    return pairs


def font_checks(glyphs, root, fonts_dir, full_dir):
    from fontTools.ttLib import TTFont

    texts = list(glyphs.asset_texts(root)) + list(glyphs.code_strings(root))
    check(any('assets' in f for f, _ in texts) and any('src' in f for f, _ in texts),
          'no texts found in the assets or the code')
    check('×' in ''.join(t for _, t in texts), 'the speed label\'s × is not among the texts found')
    for name in FONTS:
        subset = TTFont(str(pathlib.Path(fonts_dir) / name))
        full = TTFont(str(pathlib.Path(full_dir) / name))
        cmap = subset.getBestCmap()
        for c in glyphs.PRINTABLE_ASCII:
            check(ord(c) in cmap, f'{name}: no glyph for the ASCII {c!r}')
        missing = {}
        for file, text in texts:
            for c in text:
                if c.isprintable() and ord(c) not in cmap:
                    missing.setdefault(c, (file, text))
        for c, (file, text) in sorted(missing.items()):
            check(False, f'{name}: no glyph for {c!r} (U+{ord(c):04X}) of {text!r} in {file}')
        full_cmap = full.getBestCmap()
        for code, glyph_name in sorted(cmap.items()):
            if code not in full_cmap:
                check(False, f'{name}: U+{code:04X} is not in the full font')
                continue
            check(glyph_record(subset, glyph_name) == glyph_record(full, full_cmap[code]),
                  f'{name}: the glyph of U+{code:04X} differs from the full font\'s (outline or advance)')
        full_kerning = kerning(full)
        kept = {pair: v for pair, v in full_kerning.items() if pair[0] in cmap and pair[1] in cmap}
        # The renderer's stb_truetype takes GPOS kerning over the kern table: the cut font must have
        # only the kern table, which must be the full font's for the kept characters.
        check('GPOS' not in subset, f'{name}: has a GPOS table, which the renderer would read instead of kern')
        check(kerning(subset) == kept and len(kept) > 100,
              f'{name}: the kerning of the kept characters differs from the full font\'s')
        check(len(subset.getGlyphOrder()) < len(full.getGlyphOrder()) // 5,
              f'{name}: {len(subset.getGlyphOrder())} glyphs kept, hardly cut down')


def main(argv):
    if len(argv) not in (3, 4):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    root, fonts_dir = argv[1], argv[2]
    full_dir = argv[3] if len(argv) == 4 else '/usr/share/fonts/truetype/dejavu'
    sys.path.insert(0, str(pathlib.Path(root) / 'web'))
    import glyphs

    literal_cases(glyphs)
    required = bool(os.environ.get('CELLKEEP_REQUIRE_WEB'))
    skip = None
    if not all((pathlib.Path(fonts_dir) / name).is_file() for name in FONTS):
        skip = f'no cut-down fonts in {fonts_dir} (run scripts/build-web)'
    else:
        try:
            import fontTools  # noqa: F401
        except ImportError:
            skip = 'no fontTools for this python (install fonttools, as scripts/setup --web does)'
    if skip is None:
        font_checks(glyphs, root, fonts_dir, full_dir)
    for failure in failures:
        print(f'FAILED: {failure}')
    if failures:
        return 1
    if skip:
        if required:
            print(f'FAILED: {skip}')
            return 1
        print(f'skipped: {skip}')
        return SKIP
    print('fonts: every text is covered, the kept glyphs are the full fonts\'')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))

#!/usr/bin/env python3
"""Makes the glyph-table texts of the built-in fonts from their drawings.

Each font is drawn in src/text/fonts/<name>.glyphs:

    font <name> space <space width> advance <default advance>
    glyph <hex code> [a<advance>]      (anything after '#' is a comment)
    <rows of the glyph's cell: '#' ink, '.' blank, '_' blank kept in the bitmap>

A glyph's rows are its height; its columns are the cell from the pen. Blank
columns on the left become the x offset, blank columns on either side are
trimmed from the bitmap unless marked '_'. Every glyph has y offset 0.

The glyph table lists the glyphs in code order. The bits are laid out so
that the text has the length the font's figures fix: the order of the
glyphs in the bit block decides how many digits their offsets take.

    scripts/font_tables.py            writes src/text/fonts/<name>.fnt
    scripts/font_tables.py --check    fails when a .fnt differs from its drawing
"""
import os
import random
import sys

FONT_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src", "text", "fonts")

# name: (text length, bit bytes)
FIGURES = {
    "big": (3073, 645),
    "console": (2743, 487),
    "icons": (3049, 633),
    "old_console": (2771, 501),
    "thin": (2360, 314),
}


class Glyph:
    def __init__(self, code, advance, rows, where):
        self.code = code
        self.advance = advance
        self.where = where
        width = max(len(r) for r in rows)
        rows = [r.ljust(width, ".") for r in rows]
        kept = [any(r[c] in "#_" for r in rows) for c in range(width)]
        if not any(kept):
            raise SystemExit(f"{where}: glyph {code:04X} is empty")
        left = kept.index(True)
        right = width - kept[::-1].index(True)
        self.x = left
        self.w = right - left
        self.h = len(rows)
        self.rows = [r[left:right] for r in rows]
        if self.x > 3:
            raise SystemExit(f"{where}: glyph {code:04X} has x offset {self.x}")

    def bits(self):
        data = bytearray((self.w * self.h + 7) // 8)
        n = 0
        for row in self.rows:
            for c in row:
                if c == "#":
                    data[n >> 3] |= 1 << (n & 7)
                n += 1
        return bytes(data)


def read_font(path):
    glyphs = []
    space = advance = None
    name = None
    code = glyph_advance = None
    rows = []
    where = path

    def finish():
        if code is not None:
            glyphs.append(Glyph(code, glyph_advance, rows, where))

    for number, raw in enumerate(open(path, encoding="utf-8"), 1):
        if raw.startswith("//"):
            continue
        line = raw.split("#", 1)[0].rstrip() if raw.startswith(("font", "glyph")) else raw.rstrip()
        if not line:
            continue
        words = line.split()
        if words[0] == "font":
            name, space, advance = words[1], int(words[3]), int(words[5])
        elif words[0] == "glyph":
            finish()
            where = f"{path}:{number}"
            code = int(words[1], 16)
            glyph_advance = advance
            rows = []
            for word in words[2:]:
                if word.startswith("a"):
                    glyph_advance = int(word[1:])
        else:
            rows.append(line)
    finish()
    return name, space, glyphs


def digits(value):
    return len(f"{value:X}")


def lay_out(glyphs, target_digits):
    """An order of the glyphs' bits whose offsets take target_digits digits."""
    order = sorted(glyphs, key=lambda g: g.code)
    sizes = {g.code: len(g.bits()) for g in glyphs}

    def cost(seq):
        total = offset = 0
        for g in seq:
            total += digits(offset)
            offset += sizes[g.code]
        return total

    rng = random.Random(20261217)
    current = cost(order)
    for _ in range(200000):
        if current == target_digits:
            return order
        i, j = rng.randrange(len(order)), rng.randrange(len(order))
        order[i], order[j] = order[j], order[i]
        new = cost(order)
        if abs(new - target_digits) <= abs(current - target_digits):
            current = new
        else:
            order[i], order[j] = order[j], order[i]
    raise SystemExit(f"no layout gives {target_digits} offset digits (best {current})")


def make_table(name, space, glyphs):
    length, byte_count = FIGURES[name]
    total_bytes = sum(len(g.bits()) for g in glyphs)
    if total_bytes != byte_count:
        raise SystemExit(f"{name}: the glyphs take {total_bytes} bytes, the font must have {byte_count}")
    fixed = len(f"{space:X}|") + 2 * byte_count
    fixed += sum(len(f"{g.code:X}=") + 10 + 1 for g in glyphs)
    order = lay_out(glyphs, length - fixed)
    offsets = {}
    block = bytearray()
    for g in order:
        offsets[g.code] = len(block)
        block += g.bits()
    text = f"{space:X}|"
    for g in sorted(glyphs, key=lambda g: g.code):
        text += f"{g.code:X}={g.w:02X}{g.h:02X}{g.x + 128:02X}{128:02X}{g.advance + 128:02X}{offsets[g.code]:X}|"
    text += block.hex().upper()
    assert len(text) == length, (name, len(text), length)
    return text


def main():
    if "--budget" in sys.argv[1:]:
        for name in sorted(FIGURES):
            path = os.path.join(FONT_DIR, name + ".glyphs")
            if os.path.exists(path):
                _, _, glyphs = read_font(path)
                total = sum(len(g.bits()) for g in glyphs)
                print(f"{name}: {len(glyphs)} glyphs, {total} bytes of {FIGURES[name][1]}")
        return
    check = "--check" in sys.argv[1:]
    failed = False
    for name in sorted(FIGURES):
        if not os.path.exists(os.path.join(FONT_DIR, name + ".glyphs")):
            continue
        font_name, space, glyphs = read_font(os.path.join(FONT_DIR, name + ".glyphs"))
        assert font_name == name
        text = make_table(name, space, glyphs)
        path = os.path.join(FONT_DIR, name + ".fnt")
        if check:
            with open(path, encoding="ascii") as f:
                if f.read().strip() != text:
                    print(f"{path} is not made from {name}.glyphs: run scripts/font_tables.py")
                    failed = True
        else:
            with open(path, "w", encoding="ascii") as f:
                f.write(text + "\n")
            print(f"{name}: {len(glyphs)} glyphs, {len(text)} characters")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Writes the demo textures of this folder (small, flat-coloured, exact).

PNGs through zlib; the JPEG by a tiny baseline encoder that is exact for
images made of flat 8x8 blocks: each block's only non-zero coefficient is its
DC term, quantised by 1, so the file holds every block's colour as precisely
as YCbCr allows. Run it from anywhere: python3 make-textures.py
"""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))

# File rows are top first: the top-left quadrant comes first.
QUADRANTS = [[(255, 0, 0, 255), (0, 255, 0, 255)],      # top: red, green
             [(0, 0, 255, 255), (255, 255, 0, 255)]]    # bottom: blue, yellow
CUBE_FACES = [(255, 0, 0), (0, 255, 255), (0, 255, 0), (255, 0, 255), (0, 0, 255), (255, 255, 0)]
JPEG_BLOCKS = [[(200, 40, 40), (40, 200, 40)],
               [(40, 40, 200), (220, 220, 220)]]


def png(path, width, height, pixel, alpha):
    channels = 4 if alpha else 3
    raw = bytearray()
    for y in range(height):
        raw.append(0)  # filter: none
        for x in range(width):
            raw.extend(pixel(x, y)[:channels])

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6 if alpha else 2, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) +
                chunk(b"IEND", b""))


# The standard luminance and chrominance DC Huffman tables (counts per length, values).
DC_TABLES = [([0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0], list(range(12))),
             ([0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0], list(range(12)))]
# AC tables holding only the end-of-block symbol (0x00), one bit long.
AC_TABLE = ([1] + [0] * 15, [0])


def huffman_codes(table):
    counts, values = table
    codes, code, k = {}, 0, 0
    for length in range(1, 17):
        for _ in range(counts[length - 1]):
            codes[values[k]] = (code, length)
            code += 1
            k += 1
        code <<= 1
    return codes


class Bits:
    def __init__(self):
        self.out, self.acc, self.n = bytearray(), 0, 0

    def put(self, value, length):
        for i in range(length - 1, -1, -1):
            self.acc = (self.acc << 1) | ((value >> i) & 1)
            self.n += 1
            if self.n == 8:
                self.out.append(self.acc)
                if self.acc == 0xFF:
                    self.out.append(0)  # byte stuffing
                self.acc, self.n = 0, 0

    def flush(self):
        if self.n:
            self.put((1 << (8 - self.n)) - 1, 8 - self.n)
        return bytes(self.out)


def jpeg(path, blocks):
    rows, cols = len(blocks), len(blocks[0])
    width, height = cols * 8, rows * 8

    def segment(marker, data):
        return struct.pack(">BBH", 0xFF, marker, len(data) + 2) + data

    quant = b"".join(bytes([t]) + bytes([1] * 64) for t in (0, 1))
    frame = struct.pack(">BHHB", 8, height, width, 3) + bytes([1, 0x11, 0, 2, 0x11, 1, 3, 0x11, 1])
    huffman = b""
    for index, table in enumerate(DC_TABLES):
        huffman += bytes([index]) + bytes(table[0]) + bytes(table[1])
        huffman += bytes([0x10 | index]) + bytes(AC_TABLE[0]) + bytes(AC_TABLE[1])
    scan = bytes([3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0])
    dc_codes = [huffman_codes(t) for t in DC_TABLES]
    eob = huffman_codes(AC_TABLE)[0]
    bits = Bits()
    previous = [0, 0, 0]
    for row in blocks:
        for (r, g, b) in row:
            ycc = [0.299 * r + 0.587 * g + 0.114 * b,
                   -0.168736 * r - 0.331264 * g + 0.5 * b + 128,
                   0.5 * r - 0.418688 * g - 0.081312 * b + 128]
            for c in range(3):
                dc = int(round(8 * (ycc[c] - 128)))  # a flat block's DC term at quantiser 1
                diff = dc - previous[c]
                previous[c] = dc
                size = abs(diff).bit_length()
                code, length = dc_codes[0 if c == 0 else 1][size]
                bits.put(code, length)
                if size:
                    bits.put(diff if diff > 0 else diff + (1 << size) - 1, size)
                bits.put(*eob)
    data = (b"\xFF\xD8" + segment(0xE0, b"JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00") + segment(0xDB, quant) +
            segment(0xC0, frame) + segment(0xC4, huffman) + segment(0xDA, scan) + bits.flush() + b"\xFF\xD9")
    with open(path, "wb") as f:
        f.write(data)


def soft(x, y, size=32):
    """The default spot cookie: a round spot, full in the middle, fading to 0 at the rim."""
    dx, dy = (x + 0.5) / size * 2 - 1, (y + 0.5) / size * 2 - 1
    r = min(1.0, (dx * dx + dy * dy) ** 0.5)
    v = int(round(255 * (1 - r * r) ** 2))
    return (v, v, v, v)


# The sprite demo's atlas page, 64x32: four 16x16 frames "spin0.png" .. "spin3.png" along the top row, each a
# flat colour with a white 8x8 marker in another quarter (clockwise from the top left), so each frame of the
# animation is told apart by its colour. Below, "flag.png" (the GUI level's rotated frame): a 16x8 picture, orange
# on the left, violet on the right, its top two rows white, stored turned a quarter clockwise in x 0..7, rows
# 16..31 (its left edge along the top, its top edge on the right). The rest of the bottom row is transparent.
SPIN_COLOURS = [(220, 40, 40, 255), (40, 200, 40, 255), (40, 80, 220, 255), (230, 200, 30, 255)]
SPIN_MARKERS = [(0, 0), (8, 0), (8, 8), (0, 8)]  # file coordinates (top first)
FLAG_LEFT, FLAG_RIGHT, FLAG_TOP = (255, 140, 0, 255), (150, 60, 200, 255), (255, 255, 255, 255)


def flag_picture(x, y):
    if y < 2:
        return FLAG_TOP
    return FLAG_LEFT if x < 8 else FLAG_RIGHT


def spin_page(x, y):
    if y >= 16:
        # The atlas pixel (x, 16 + r) holds the picture's pixel (r, 7 - x).
        return flag_picture(y - 16, 7 - x) if x < 8 else (0, 0, 0, 0)
    frame = x // 16
    mx, my = SPIN_MARKERS[frame]
    if mx <= x % 16 < mx + 8 and my <= y < my + 8:
        return (255, 255, 255, 255)
    return SPIN_COLOURS[frame]


def spin_document():
    frames = ",\n".join(
        '    "spin%d.png": {"frame": {"x": %d, "y": 0, "w": 16, "h": 16}, "rotated": false, "trimmed": false,\n'
        '      "spriteSourceSize": {"x": 0, "y": 0, "w": 16, "h": 16}, "sourceSize": {"w": 16, "h": 16}}' % (i, 16 * i)
        for i in range(4))
    frames += (',\n    "flag.png": {"frame": {"x": 0, "y": 16, "w": 16, "h": 8}, "rotated": true, "trimmed": false,\n'
               '      "spriteSourceSize": {"x": 0, "y": 0, "w": 16, "h": 8}, "sourceSize": {"w": 16, "h": 8}}')
    return ('{\n  "frames": {\n%s\n  },\n  "meta": {"image": "sprite-atlas.png", "format": "RGBA8888",\n'
            '    "size": {"w": 64, "h": 32}, "scale": "1"}\n}\n' % frames)


# The UI level's atlas page, 64x32. Its top-left 32x16: "plain" (x 0..7, grey 200), "frame" (x 8..15: a white
# border of 2, grey 100 inside) and "font" (x 16..31, white: every glyph of the block font) along the top row;
# below, "select" (x 0..7, white); below that "blank" (x 0..7, rows 16..23, white: the rich-text label's
# backgrounds, tinted). "icon" (x 32..51, rows 0..19): quadrants of 10, red and green on top, blue and yellow
# below. The rest transparent.
ICON = [[(230, 60, 40, 255), (60, 200, 80, 255)],
        [(50, 90, 230, 255), (250, 210, 40, 255)]]


def ui_atlas(x, y):
    if 32 <= x < 52 and y < 20:
        return ICON[y // 10][(x - 32) // 10]
    if x >= 32 or y >= 24:
        return (0, 0, 0, 0)
    if y >= 8:
        return (255, 255, 255, 255) if x < 8 else (0, 0, 0, 0)
    if x < 8:
        return (200, 200, 200, 255)
    if x < 16:
        inner = 2 <= x - 8 < 6 and 2 <= y < 6
        return (100, 100, 100, 255) if inner else (255, 255, 255, 255)
    return (255, 255, 255, 255)


# The rich-text label's texture image, 24x12: violet (150, 60, 200) with a white middle third.
def markup_badge(x, y):
    return (255, 255, 255, 255) if 8 <= x < 16 else (150, 60, 200, 255)


def main():
    png(os.path.join(HERE, "quadrants.png"), 16, 16, lambda x, y: QUADRANTS[y // 8][x // 8], True)
    for i, colour in enumerate(CUBE_FACES):
        png(os.path.join(HERE, "face%d.png" % i), 8, 8, lambda x, y, c=colour: c, False)
    jpeg(os.path.join(HERE, "blocks.jpg"), JPEG_BLOCKS)
    png(os.path.join(HERE, "soft.png"), 32, 32, soft, True)
    png(os.path.join(HERE, "sprite-atlas.png"), 64, 32, spin_page, True)
    with open(os.path.join(HERE, "sprite-atlas.json"), "w") as f:
        f.write(spin_document())
    # The demo button's textures: grey when up, orange while pressed.
    png(os.path.join(HERE, "button-up.png"), 32, 16, lambda x, y: (150, 150, 150, 255), True)
    png(os.path.join(HERE, "button-down.png"), 32, 16, lambda x, y: (255, 140, 0, 255), True)
    png(os.path.join(HERE, "ui-atlas.png"), 64, 32, ui_atlas, True)
    png(os.path.join(HERE, "markup-badge.png"), 24, 12, markup_badge, True)


if __name__ == "__main__":
    main()

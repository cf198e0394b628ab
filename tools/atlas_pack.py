#!/usr/bin/env python3
"""Builds the colour image atlas: every colour picture of the interface packed into one
1808 x 1320 RGB PNG that is compiled into the program.

Commands:
  pack SRC_DIR OUT_DIR     read SRC_DIR/NNN.png (NNN = the image's index in the image
                           table), pack them, write OUT_DIR/image_atlas_data.cpp (the PNG
                           bytes), OUT_DIR/atlas_rects.h (the rectangles) and
                           OUT_DIR/atlas_rects.txt ("index width height x y" per line)
  placeholders DIR         write a placeholder of the right size for every colour image
                           that has no picture yet
  art DIR                  draw the splash picture, the window icon and the header bar

Standard library only.
"""

import math
import struct
import sys
import zlib
from pathlib import Path

ATLAS_WIDTH = 1808
ATLAS_HEIGHT = 1320
# The image table holds 717 pictures; 1 to 601 are in colour, 602 to 717 monochrome.
COLOUR_FIRST = 1
COLOUR_LAST = 601
SPLASH = 1
SPLASH_SIZE = (500, 258)
ICON = 375
ICON_SIZE = (48, 48)
# The two pictures of the header bar over embedded notebooks: 12 pixels high, as the bar.
HEADER_LEFT = 62
HEADER_RIGHT = 580
HEADER_LEFT_SIZE = (40, 12)
HEADER_RIGHT_SIZE = (48, 12)
# Placeholder sizes, chosen by index, for pictures whose art is not drawn yet.
PLACEHOLDER_SIZES = [(32, 32), (24, 24), (16, 16), (40, 24), (48, 32), (64, 48), (20, 20),
                     (28, 28)]
# The pictures of the story page, the starter notebooks and About, by index.
STORY_ICON, DESKTOP, LAPTOP, TERMINAL, STORY_GRAPH, STORY_PENCIL, STORY_ARROW, BANNER = range(
    581, 589)
NUMBER_ONE, NUMBER_TWO, NUMBER_THREE, STARTER_PAGES, ABOUT_PICTURE = range(589, 594)
# The picture of the acknowledgements dialog, in the first colour row after the origin
# buttons; as large as the dialog's picture item.
ACKNOWLEDGEMENTS = 353
ACKNOWLEDGEMENTS_SIZE = (380, 204)
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


# ---------------------------------------------------------------- PNG reading and writing

def png_chunks(data):
    if not data.startswith(PNG_SIGNATURE):
        raise ValueError("not a PNG file")
    pos = len(PNG_SIGNATURE)
    while pos + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        yield kind, data[pos + 8:pos + 8 + length]
        pos += 12 + length


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def unfilter(raw, width, height, bpp):
    stride = width * bpp
    rows = []
    prev = bytearray(stride)
    pos = 0
    for _ in range(height):
        kind = raw[pos]
        line = bytearray(raw[pos + 1:pos + 1 + stride])
        pos += 1 + stride
        for i in range(stride):
            left = line[i - bpp] if i >= bpp else 0
            up = prev[i]
            corner = prev[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                line[i] = (line[i] + paeth(left, up, corner)) & 0xFF
        rows.append(line)
        prev = line
    return rows


def read_png(path):
    """Reads an 8-bit RGB or RGBA PNG; answers (width, height, rows of RGB bytes)."""
    data = Path(path).read_bytes()
    header = None
    idat = b""
    for kind, body in png_chunks(data):
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
    if header is None:
        raise ValueError(f"{path}: no header")
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace != 0:
        raise ValueError(f"{path}: only 8-bit RGB or RGBA without interlace")
    bpp = 3 if colour == 2 else 4
    rows = unfilter(zlib.decompress(idat), width, height, bpp)
    if bpp == 4:
        rows = [bytearray(b for i, b in enumerate(r) if i % 4 != 3) for r in rows]
    return width, height, rows


def png_bytes(width, height, rows):
    def chunk(kind, body):
        crc = zlib.crc32(kind + body) & 0xFFFFFFFF
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", crc)

    raw = b"".join(b"\x00" + bytes(r) for r in rows)
    return (PNG_SIGNATURE + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def write_png(path, width, height, rows):
    Path(path).write_bytes(png_bytes(width, height, rows))


# ---------------------------------------------------------------- drawing helpers

class Canvas:
    def __init__(self, width, height, colour=(255, 255, 255)):
        self.width = width
        self.height = height
        self.rows = [bytearray(bytes(colour) * width) for _ in range(height)]

    def put(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.rows[y][3 * x:3 * x + 3] = bytes(colour)

    def blend(self, x, y, colour, cover):
        if not (0 <= x < self.width and 0 <= y < self.height) or cover <= 0:
            return
        cover = min(cover, 1.0)
        old = self.rows[y][3 * x:3 * x + 3]
        self.rows[y][3 * x:3 * x + 3] = bytes(
            round(o + (c - o) * cover) for o, c in zip(old, colour))

    def fill(self, left, top, right, bottom, colour):
        for y in range(max(top, 0), min(bottom, self.height)):
            for x in range(max(left, 0), min(right, self.width)):
                self.put(x, y, colour)

    def frame(self, left, top, right, bottom, colour):
        for x in range(left, right):
            self.put(x, top, colour)
            self.put(x, bottom - 1, colour)
        for y in range(top, bottom):
            self.put(left, y, colour)
            self.put(right - 1, y, colour)

    def disc(self, cx, cy, radius, colour):
        """An anti-aliased filled circle, sampled 4 x 4 per pixel."""
        for y in range(int(cy - radius) - 1, int(cy + radius) + 2):
            for x in range(int(cx - radius) - 1, int(cx + radius) + 2):
                inside = 0
                for sy in range(4):
                    for sx in range(4):
                        dx = x + (sx + 0.5) / 4 - cx
                        dy = y + (sy + 0.5) / 4 - cy
                        inside += dx * dx + dy * dy <= radius * radius
                self.blend(x, y, colour, inside / 16)

    def stroke(self, points, radius, colour):
        """A round-capped stroke along a polyline, as overlapping discs."""
        for (x0, y0), (x1, y1) in zip(points, points[1:]):
            steps = max(1, int(max(abs(x1 - x0), abs(y1 - y0)) * 2))
            for i in range(steps + 1):
                t = i / steps
                self.disc(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, radius, colour)


# 5 x 7 letters of the wordmark and 3 x 5 digits of the placeholders ('#' = ink).
LETTERS = {
    "Q": ["01110", "10001", "10001", "10001", "10101", "10010", "01101"],
    "U": ["10001", "10001", "10001", "10001", "10001", "10001", "01110"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "V": ["10001", "10001", "10001", "10001", "01010", "01010", "00100"],
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "N": ["10001", "11001", "10101", "10011", "10001", "10001", "10001"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    " ": ["00000"] * 7,
}
# The rest of the alphabet and the punctuation of the acknowledgements page, in the same cut.
TEXT_LETTERS = {
    "B": ["11110", "10001", "10001", "11110", "10001", "10001", "11110"],
    "C": ["01110", "10001", "10000", "10000", "10000", "10001", "01110"],
    "D": ["11110", "10001", "10001", "10001", "10001", "10001", "11110"],
    "F": ["11111", "10000", "10000", "11110", "10000", "10000", "10000"],
    "G": ["01110", "10001", "10000", "10111", "10001", "10001", "01111"],
    "H": ["10001", "10001", "10001", "11111", "10001", "10001", "10001"],
    "I": ["01110", "00100", "00100", "00100", "00100", "00100", "01110"],
    "J": ["00111", "00010", "00010", "00010", "00010", "10010", "01100"],
    "K": ["10001", "10010", "10100", "11000", "10100", "10010", "10001"],
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    "M": ["10001", "11011", "10101", "10101", "10001", "10001", "10001"],
    "P": ["11110", "10001", "10001", "11110", "10000", "10000", "10000"],
    "S": ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "W": ["10001", "10001", "10001", "10101", "10101", "10101", "01010"],
    "X": ["10001", "10001", "01010", "00100", "01010", "10001", "10001"],
    "Y": ["10001", "10001", "01010", "00100", "00100", "00100", "00100"],
    "Z": ["11111", "00001", "00010", "00100", "01000", "10000", "11111"],
    ",": ["000", "000", "000", "000", "000", "010", "100"],
    ".": ["000", "000", "000", "000", "000", "000", "010"],
}
LETTERS.update(TEXT_LETTERS)
DIGITS = ["111101101101111", "010110010010111", "111001111100111", "111001111001111",
          "101101111001001", "111100111001111", "111100111101111", "111001001001001",
          "111101111101111", "111101111001111"]


def draw_text(canvas, text, left, top, cell, colour, gap=1):
    x = left
    for ch in text:
        glyph = LETTERS[ch]
        for gy, row in enumerate(glyph):
            for gx, bit in enumerate(row):
                if bit == "1":
                    canvas.fill(x + gx * cell, top + gy * cell, x + (gx + 1) * cell,
                                top + (gy + 1) * cell, colour)
        x += (len(glyph[0]) + gap) * cell
    return x


def text_width(text, cell, gap=1):
    return sum((len(LETTERS[ch][0]) + gap) * cell for ch in text) - gap * cell


def draw_number(canvas, number, left, top, colour):
    x = left
    for d in str(number):
        bits = DIGITS[int(d)]
        for i, bit in enumerate(bits):
            if bit == "1":
                canvas.put(x + i % 3, top + i // 3, colour)
        x += 4


def integral_curve(left, top, width, height):
    """Centre line of an integral sign in a box: one cubic Bezier from the upper hook to
    the lower one, its controls pulled far up and down so the stem stays long and slanted."""
    p0 = (left + width, top + 0.07 * height)
    p1 = (left + 0.40 * width, top - 0.16 * height)
    p2 = (left + 0.60 * width, top + 1.16 * height)
    p3 = (left, top + 0.93 * height)
    points = []
    for i in range(81):
        t = i / 80
        u = 1 - t
        points.append(tuple(u ** 3 * a + 3 * u * u * t * b + 3 * u * t * t * c + t ** 3 * d
                            for a, b, c, d in zip(p0, p1, p2, p3)))
    return points


# ---------------------------------------------------------------- the pictures

def splash():
    width, height = SPLASH_SIZE
    c = Canvas(width, height)
    top_colour, bottom_colour = (18, 44, 84), (22, 110, 128)
    for y in range(height):
        t = y / (height - 1)
        colour = tuple(round(a + (b - a) * t) for a, b in zip(top_colour, bottom_colour))
        c.fill(0, y, width, y + 1, colour)
    # A quiet grid, like squared paper.
    for x in range(0, width, 20):
        for y in range(height):
            c.blend(x, y, (255, 255, 255), 0.06)
    for y in range(0, height, 20):
        for x in range(width):
            c.blend(x, y, (255, 255, 255), 0.06)
    # The integral sign, with a pale shadow behind it.
    c.stroke(integral_curve(44, 42, 90, 176), 6.5, (10, 26, 52))
    c.stroke(integral_curve(40, 38, 90, 176), 6.5, (255, 214, 102))
    wordmark = "QUORVANE"
    cell = 6
    left = 170
    draw_text(c, wordmark, left + 3, 78 + 3, cell, (10, 26, 52))
    right = draw_text(c, wordmark, left, 78, cell, (255, 255, 255))
    # An accent rule under the wordmark and a row of dots that closes the picture.
    c.fill(left, 134, right - cell, 138, (255, 214, 102))
    for i in range(12):
        c.disc(left + 4 + i * 24, 170, 3.2 if i % 3 == 0 else 2.2, (200, 228, 236))
    c.frame(0, 0, width, height, (10, 26, 52))
    return c


def icon():
    size = ICON_SIZE[0]
    c = Canvas(size, size, (255, 255, 255))
    teal = (22, 110, 128)
    # A rounded square: four discs at the corners joined by two rectangles.
    r = 9
    c.fill(r, 1, size - r, size - 1, teal)
    c.fill(1, r, size - 1, size - r, teal)
    for cx, cy in ((r + 0.5, r + 0.5), (size - r - 0.5, r + 0.5), (r + 0.5, size - r - 0.5),
                   (size - r - 0.5, size - r - 0.5)):
        c.disc(cx, cy, r - 0.5, teal)
    c.stroke(integral_curve(12, 8, 24, 32), 2.6, (255, 214, 102))
    return c


def header_left():
    """The program's mark in the bar: the integral sign on the splash colours. A click on it
    opens the page that tells where to get the program."""
    width, height = HEADER_LEFT_SIZE
    c = Canvas(width, height, (18, 44, 84))
    for x in range(width):
        t = x / (width - 1)
        colour = tuple(round(a + (b - a) * t) for a, b in zip((18, 44, 84), (22, 110, 128)))
        c.fill(x, 0, x + 1, height, colour)
    c.stroke(integral_curve(4, 1, 6, 10), 0.9, (255, 214, 102))
    for i in range(4):
        c.disc(16 + i * 6, 6, 1.6, (200, 228, 236))
    return c


def header_right():
    """The closing end of the bar: the same colours fading out to the page."""
    width, height = HEADER_RIGHT_SIZE
    c = Canvas(width, height)
    for x in range(width):
        t = x / (width - 1)
        colour = tuple(round(a + (b - a) * t) for a, b in zip((22, 110, 128), (200, 228, 236)))
        c.fill(x, 0, x + 1, height, colour)
    c.fill(0, height - 2, width, height - 1, (255, 214, 102))
    return c


NAVY, TEAL, GOLD, PALE, INK = (18, 44, 84), (22, 110, 128), (255, 214, 102), (200, 228, 236), (40, 44, 52)


def story_icon():
    """The program's icon at 32 pixels."""
    c = Canvas(32, 32)
    c.fill(3, 1, 29, 31, TEAL)
    c.fill(1, 3, 31, 29, TEAL)
    for cx, cy in ((3.5, 3.5), (28.5, 3.5), (3.5, 28.5), (28.5, 28.5)):
        c.disc(cx, cy, 3, TEAL)
    c.stroke(integral_curve(8, 5, 16, 22), 1.8, GOLD)
    return c


def desktop():
    """A desktop computer: a screen on a stand."""
    c = Canvas(48, 40)
    c.fill(6, 3, 42, 29, INK)
    c.fill(8, 5, 40, 27, PALE)
    c.stroke(integral_curve(20, 7, 8, 18), 1.2, TEAL)
    c.fill(21, 29, 27, 34, INK)
    c.fill(14, 34, 34, 37, INK)
    return c


def laptop():
    """A laptop: a screen over a keyboard."""
    c = Canvas(48, 40)
    c.fill(9, 5, 39, 27, INK)
    c.fill(11, 7, 37, 25, PALE)
    for i in range(3):
        c.fill(14, 11 + i * 5, 34 - i * 6, 13 + i * 5, TEAL)
    c.fill(3, 28, 45, 32, INK)
    c.fill(18, 29, 30, 30, (120, 126, 138))
    return c


def terminal():
    """A terminal window with a prompt."""
    c = Canvas(48, 40)
    c.fill(4, 4, 44, 36, INK)
    c.fill(4, 4, 44, 9, (120, 126, 138))
    for i, colour in enumerate(((230, 90, 80), GOLD, (110, 190, 120))):
        c.disc(8 + i * 5, 6.5, 1.6, colour)
    c.stroke([(9, 15), (14, 19), (9, 23)], 1.0, PALE)
    c.fill(17, 22, 26, 24, PALE)
    return c


def story_graph():
    """A plotted curve on axes: the graphs of the notebooks."""
    c = Canvas(64, 48)
    c.fill(0, 0, 64, 48, (244, 248, 250))
    c.fill(8, 4, 9, 42, INK)
    c.fill(4, 38, 60, 39, INK)
    points = [(9 + x, 38 - 30 * (0.5 + 0.45 * math.sin(x / 7.0))) for x in range(0, 50)]
    c.stroke(points, 1.3, TEAL)
    c.frame(0, 0, 64, 48, PALE)
    return c


def story_pencil():
    """A pencil over a notebook page: working in a copy."""
    c = Canvas(64, 48)
    c.fill(10, 4, 42, 44, (252, 252, 248))
    c.frame(10, 4, 42, 44, (150, 156, 168))
    for y in range(12, 40, 6):
        c.fill(14, y, 38, y + 1, PALE)
    c.stroke([(34, 40), (56, 10)], 3.0, GOLD)
    c.stroke([(31, 44), (34, 40)], 1.5, INK)
    return c


def story_arrow():
    c = Canvas(40, 24)
    c.fill(4, 10, 26, 14, TEAL)
    for i in range(10):
        c.fill(26, 2 + i, 28 + i, 22 - i, TEAL)
    return c


def banner():
    width, height = 460, 48
    c = Canvas(width, height)
    for x in range(width):
        t = x / (width - 1)
        colour = tuple(round(a + (b - a) * t) for a, b in zip(NAVY, TEAL))
        c.fill(x, 0, x + 1, height, colour)
    c.stroke(integral_curve(14, 6, 14, 36), 2.4, GOLD)
    right = draw_text(c, "QUORVANE", 48, 10, 4, (255, 255, 255))
    c.fill(48, 42, right - 4, 44, GOLD)
    return c


def number(n):
    c = Canvas(24, 24)
    c.disc(11.5, 11.5, 11, TEAL)
    bits = DIGITS[n]
    for i, bit in enumerate(bits):
        if bit == "1":
            x, y = 7 + (i % 3) * 3, 5 + (i // 3) * 3
            c.fill(x, y, x + 3, y + 3, (255, 255, 255))
    return c


def starter_pages():
    """A stack of notebook pages."""
    c = Canvas(48, 48)
    for i, shade in enumerate(((200, 206, 214), (222, 226, 232), (252, 252, 248))):
        left, top = 6 + i * 5, 4 + i * 5
        c.fill(left, top, left + 28, top + 34, shade)
        c.frame(left, top, left + 28, top + 34, (150, 156, 168))
    for y in range(22, 40, 5):
        c.fill(20, y, 40, y + 1, TEAL)
    return c


def about_picture():
    c = Canvas(64, 48)
    for y in range(48):
        t = y / 47
        colour = tuple(round(a + (b - a) * t) for a, b in zip(NAVY, TEAL))
        c.fill(0, y, 64, y + 1, colour)
    c.stroke(integral_curve(22, 5, 18, 38), 2.6, GOLD)
    return c


def acknowledgements():
    """The acknowledgements page: the program's banner over a short note of thanks."""
    width, height = ACKNOWLEDGEMENTS_SIZE
    c = Canvas(width, height, (252, 252, 248))
    band = 44
    for x in range(width):
        t = x / (width - 1)
        colour = tuple(round(a + (b - a) * t) for a, b in zip(NAVY, TEAL))
        c.fill(x, 0, x + 1, band, colour)
    c.stroke(integral_curve(14, 5, 13, 33), 2.3, GOLD)
    right = draw_text(c, "QUORVANE", 46, 8, 4, (255, 255, 255))
    c.fill(46, 38, right - 4, 40, GOLD)
    heading = "WITH THANKS TO"
    c.fill(0, band, width, band + 2, GOLD)
    left = 18
    end = draw_text(c, heading, left, band + 12, 2, NAVY)
    c.fill(left, band + 29, end - 2, band + 31, GOLD)
    lines = ["EVERYONE WHO BUILT THE", "X WINDOW SYSTEM AND MOTIF,",
             "THE FREE FONTS WE DRAW WITH,", "AND EVERY EARLY USER WHO",
             "SENT US A NOTEBOOK."]
    for i, line in enumerate(lines):
        draw_text(c, line, left, band + 40 + i * 24, 2, INK)
    # The integral motif again, small, closing the page at the right.
    c.stroke(integral_curve(width - 40, height - 50, 14, 44), 2.0, TEAL)
    c.frame(0, 0, width, height, NAVY)
    return c


STORY_ART = {STORY_ICON: story_icon, DESKTOP: desktop, LAPTOP: laptop, TERMINAL: terminal,
             STORY_GRAPH: story_graph, STORY_PENCIL: story_pencil, STORY_ARROW: story_arrow,
             BANNER: banner, NUMBER_ONE: lambda: number(1), NUMBER_TWO: lambda: number(2),
             NUMBER_THREE: lambda: number(3), STARTER_PAGES: starter_pages,
             ABOUT_PICTURE: about_picture, ACKNOWLEDGEMENTS: acknowledgements}


def placeholder(index, width, height):
    c = Canvas(width, height, (236, 238, 242))
    c.frame(0, 0, width, height, (150, 156, 168))
    digits = len(str(index)) * 4 - 1
    if digits + 4 <= width and height >= 9:
        draw_number(c, index, (width - digits) // 2, (height - 5) // 2, (90, 96, 110))
    return c


def placeholder_size(index):
    return PLACEHOLDER_SIZES[index % len(PLACEHOLDER_SIZES)]


# ---------------------------------------------------------------- packing

def pack(pictures):
    """Places the splash at (0, 0) and the others on shelves, tallest first, left to right.
    Answers {index: (x, y)}; raises when they do not fit."""
    places = {}
    free_top = 0
    if SPLASH in pictures:
        places[SPLASH] = (0, 0)
        splash_w, splash_h = pictures[SPLASH][:2]
    else:
        splash_w = splash_h = 0
    order = sorted((i for i in pictures if i != SPLASH),
                   key=lambda i: (-pictures[i][1], -pictures[i][0], i))
    x, shelf_top, shelf_height = splash_w, free_top, 0
    for index in order:
        w, h = pictures[index][:2]
        left_limit = splash_w if shelf_top < splash_h else 0
        if x + w > ATLAS_WIDTH:
            shelf_top += shelf_height
            shelf_height = 0
            x = splash_w if shelf_top < splash_h else 0
            left_limit = x
        # A shelf beside the splash must not reach below it into the next shelf's space.
        if shelf_top < splash_h < shelf_top + h:
            shelf_top, shelf_height, x = splash_h, 0, 0
            left_limit = 0
        x = max(x, left_limit)
        if shelf_top + h > ATLAS_HEIGHT:
            raise ValueError("the pictures do not fit in the atlas")
        places[index] = (x, shelf_top)
        x += w
        shelf_height = max(shelf_height, h)
    return places


def load_pictures(src):
    pictures = {}
    for path in sorted(Path(src).glob("*.png")):
        if not path.stem.isdigit():
            raise ValueError(f"{path.name}: pictures are named after their index")
        index = int(path.stem)
        if not COLOUR_FIRST <= index <= COLOUR_LAST:
            raise ValueError(f"{path.name}: no colour image has this index")
        pictures[index] = read_png(path)
    if pictures.get(SPLASH, (0, 0))[:2] != SPLASH_SIZE:
        raise ValueError(f"the splash picture must be {SPLASH_SIZE[0]} x {SPLASH_SIZE[1]}")
    return pictures


def compose(pictures, places):
    atlas = Canvas(ATLAS_WIDTH, ATLAS_HEIGHT, (255, 255, 255))
    for index, (w, h, rows) in pictures.items():
        x, y = places[index]
        for row in range(h):
            atlas.rows[y + row][3 * x:3 * (x + w)] = rows[row]
    return atlas


def byte_lines(data):
    return ",\n".join(", ".join(f"0x{b:02x}" for b in data[i:i + 16])
                      for i in range(0, len(data), 16))


def write_outputs(out, pictures, places, atlas_png):
    out = Path(out)
    out.mkdir(parents=True, exist_ok=True)
    # Each picture also as a PNG of its own, one after another, so that the program decodes
    # only the pictures it shows.
    own = b""
    spans = {}
    for i in sorted(pictures):
        w, h, picture_rows = pictures[i]
        data = png_bytes(w, h, picture_rows)
        spans[i] = (len(own), len(data))
        own += data
    (out / "image_atlas_data.cpp").write_text(
        "// Generated by tools/atlas_pack.py: the colour image atlas as a PNG, and each of its\n"
        "// pictures as a PNG of its own.\n"
        "#include \"gen/atlas_rects.h\"\n\nnamespace qv {\n\n"
        f"const unsigned char IMAGE_ATLAS_PNG[{len(atlas_png)}] = {{\n{byte_lines(atlas_png)}\n}};\n"
        f"const unsigned long IMAGE_ATLAS_PNG_SIZE = {len(atlas_png)};\n"
        f"const unsigned char ATLAS_PICTURES_PNG[{max(len(own), 1)}] = {{\n"
        f"{byte_lines(own) or '0x00'}\n}};\n\n}} // namespace qv\n")
    rows = "\n".join(f"    {{{i}, {pictures[i][0]}, {pictures[i][1]}, {places[i][0]}, "
                     f"{places[i][1]}, {spans[i][0]}, {spans[i][1]}}}," for i in sorted(pictures))
    (out / "atlas_rects.h").write_text(
        "// Generated by tools/atlas_pack.py: where each colour image lies in the atlas.\n"
        "#pragma once\n\n#include <array>\n#include <cstdint>\n\nnamespace qv {\n\n"
        f"constexpr int32_t IMAGE_ATLAS_WIDTH = {ATLAS_WIDTH};\n"
        f"constexpr int32_t IMAGE_ATLAS_HEIGHT = {ATLAS_HEIGHT};\n\n"
        "struct AtlasRect {\n    uint16_t index;\n    uint16_t width;\n    uint16_t height;\n"
        "    uint16_t x;\n    uint16_t y;\n"
        "    // The picture's own PNG in ATLAS_PICTURES_PNG.\n"
        "    uint32_t pngOffset;\n    uint32_t pngSize;\n};\n\n"
        f"constexpr std::array<AtlasRect, {len(pictures)}> ATLAS_RECTS = {{{{\n{rows}\n}}}};\n\n"
        "extern const unsigned char IMAGE_ATLAS_PNG[];\n"
        "extern const unsigned long IMAGE_ATLAS_PNG_SIZE;\n"
        "extern const unsigned char ATLAS_PICTURES_PNG[];\n\n} // namespace qv\n")
    (out / "atlas_rects.txt").write_text(
        "".join(f"{i} {pictures[i][0]} {pictures[i][1]} {places[i][0]} {places[i][1]}\n"
                for i in sorted(pictures)))


def command_pack(src, out):
    pictures = load_pictures(src)
    places = pack(pictures)
    atlas = compose(pictures, places)
    tmp = Path(out) / "image_atlas.png"
    Path(out).mkdir(parents=True, exist_ok=True)
    write_png(tmp, atlas.width, atlas.height, atlas.rows)
    write_outputs(out, pictures, places, tmp.read_bytes())


def command_placeholders(folder):
    folder = Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    for index in range(COLOUR_FIRST, COLOUR_LAST + 1):
        path = folder / f"{index:03d}.png"
        if path.exists() or index in (SPLASH, ICON, HEADER_LEFT, HEADER_RIGHT) \
                or index in STORY_ART:
            continue
        c = placeholder(index, *placeholder_size(index))
        write_png(path, c.width, c.height, c.rows)


def command_art(folder):
    folder = Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    for index, canvas in ((SPLASH, splash()), (ICON, icon()), (HEADER_LEFT, header_left()),
                          (HEADER_RIGHT, header_right())):
        write_png(folder / f"{index:03d}.png", canvas.width, canvas.height, canvas.rows)
    for index, draw in STORY_ART.items():
        canvas = draw()
        write_png(folder / f"{index:03d}.png", canvas.width, canvas.height, canvas.rows)


def main(argv):
    commands = {"pack": (command_pack, 2), "placeholders": (command_placeholders, 1),
                "art": (command_art, 1)}
    if len(argv) < 2 or argv[1] not in commands or len(argv) - 2 != commands[argv[1]][1]:
        sys.stderr.write(__doc__)
        return 2
    try:
        commands[argv[1]][0](*argv[2:])
    except (OSError, ValueError, zlib.error) as e:
        sys.stderr.write(f"atlas_pack: {e}\n")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

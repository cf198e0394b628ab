#!/usr/bin/env python3
"""Draws the palette's button pictures: a legend or a small drawing on a light face, at 24
and 48 pixels, as colour PNGs for the image atlas. The toggles get a second, dark picture
for their "on" state.

Each picture is written as ui/images/NNN.png, NNN being its index in the image table of the
manifest, so the atlas packer finds it. Run by hand when a legend changes and commit the
pictures; the build only packs them.

Commands:
  write UI_DIR [NAME ...]   draw the pictures named (every palette picture when none is
                            named); UI_DIR holds images.ui and images/
  list                      print each picture name with its size and legend
  manifest                  print the manifest lines of the pictures, in table order

Needs ImageMagick's `convert` and the DejaVu Sans font (the legends hold mathematical signs);
the interface generator supplies the table indices.
"""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import uigen  # noqa: E402

FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
FACE = "#eef0f4"
EDGE = "#8a8c94"
INK = "#101018"
ON_FACE = "#30405c"
ON_INK = "#ffffff"
SIZES = (24, 48)
# Point sizes of a legend at 24 pixels by its length; 48 pixels doubles them.
POINTS_BY_LENGTH = ((2, 12), (3, 9), (4, 8), (99, 6))
# Below this (at 24 pixels) a legend would not be legible: it is drawn at this size.
MIN_POINTS = 4

# Palette code -> legend. "matrix r c" draws an r by c matrix; "\n" breaks a legend in two.
LEGENDS = {
    0x4001: "( )", 0x4004: "|x|", 0x4202: "x\u207f", 0x4203: "x\u2099",
    0x4303: "\u207f\u221a", 0x4304: "\u221ax", 0x4600: "\u222b\u2090\u1d47",
    0x4608: "f|\u2090", 0x4721: "n!", 0x472A: "a\u00b7b", 0x472B: "a+b", 0x472F: "a/b",
    0x473C: "a<b", 0x473D: "a=b", 0x473E: "a>b", 0x4800: "\u222b dx", 0x4801: "{ if",
    0x4802: "a\u2265b", 0x4803: "a\u2260b", 0x4804: "a\u2264b", 0x4805: "a\u00d7b",
    0x4806: "a\u00b7b", 0x4808: "z\u0305", 0x4809: "\u2202/\u2202x", 0x480A: "\u03a3",
    0x480B: "\u03a0", 0x480C: "\u2212x", 0x480D: "a\u2212b", 0x480E: "lim",
    0x4810: "a..b", 0x4811: "lim\u207a", 0x4812: "lim\u207b", 0x4814: "d/dx",
    0x4815: "\u222b", 0x4816: "\u222b\u2090\u1d47\u2009", 0x5321: "\u210f", 0x5322: "\u221e",
    0x5323: "\u2205", 0x5325: "\u2202",
    0x6111: "undo", 0x6113: "cut", 0x6114: "copy", 0x6115: "paste", 0x6116: "clear",
    0x6203: "ruler", 0x6208: "auto\nsimp", 0x6209: "auto\ncase",
    0x6300: "in", 0x6301: "out", 0x6303: "first", 0x6304: "next", 0x6306: "rel",
    0x6643: "new\nrow", 0x6644: "rows\nof eq", 0x6645: "decl",
    0x6A01: "font", 0x6A02: "matrix", 0x6A03: "a\u2218b", 0x6A04: "\u03a3\u03a0",
    0x6A05: "lim", 0x6A06: "\u221a", 0x6A07: "d/dx", 0x6A1C: "\u222b\u2090\u1d47",
    0x6A1D: "\u222b",
    0x7001: "simp", 0x7002: "expand", 0x7003: "trans", 0x7004: "calc", 0x7005: "expand\n1",
    0x7006: "collect", 0x7007: "factor", 0x7009: "isolate", 0x700A: "move",
    0x700B: "commute", 0x700C: "taylor", 0x700D: "apply", 0x700E: "uncalc",
    0x700F: "by\nparts", 0x7010: "subst",
    0x7400: "2D", 0x7401: "points", 0x7402: "3D", 0x7403: "dens", 0x7406: "grid",
    0x7407: "axes", 0x7408: "polar", 0x7409: "zoom", 0x740A: "x(t)\ny(t)", 0x740B: "y=f",
    0x740D: "z=f", 0x740E: "rotate", 0x740F: "scale", 0x7410: "contour", 0x7447: "table",
    0x7448: "data", 0x7449: "vector", 0x7461: "anim",
    0x7502: "clarify", 0x7505: "group", 0x7507: "info", 0x750D: "work", 0x750E: "lock",
    0x7520: "table",
}
for _rows in range(1, 5):
    for _cols in range(1, 5):
        if (_rows, _cols) != (1, 1):
            LEGENDS[0x5200 + 16 * _rows + _cols] = "matrix %d %d" % (_rows, _cols)
# Toggles have a second picture for their "on" state.
TOGGLES = (0x6203, 0x6208, 0x6209)
# The tabs of the variables palette's kinds, by their own names.
KIND_TABS = (("Constant", "const"), ("Variable", "var"), ("MLinear", "M-lin"),
             ("DLinear", "D-lin"), ("Function", "f(x)"))
# The command and graph buttons the lessons show, at 48 pixels: picture name -> the palette
# code whose legend it wears (so the page looks like the button the user is to press), or a
# legend of its own for a button the palette shows through a sub-palette; True for a toggle
# shown in its "on" state.
LESSON_SIZE = 48
LESSON_BUTTONS = {
    "CalculateOEImage": (0x7004, False), "SimplifyOEImage": (0x7001, False),
    "CollectOEImage": (0x7006, False), "FactorOEImage": (0x7007, False),
    "ApplyOEImage": (0x700D, False),
    "AutoSimplifyOffButtonOEIm2D": (0x6208, False), "AutoSimplifyOnButtonOEImage": (0x6208, True),
    "LinearGraphButtonOEImage": (0x7400, False), "ScatGraphButtonOEImage": (0x7401, False),
    "SurfaceGraphButtonOEImage": (0x7402, False),
    "Scat3DGraphButtonOEImage": ("3D\npoints", False),
    "SpaceCurveGraphButtonOEIm2D": ("space\ncurve", False),
    "NewRuleButtonOEImage": (0x6644, False), "NewCaseTheoryButtonOEImage": (0x7505, False),
    "PlusRMinusButtonOEImage": ("+ \u2212\n= \u00f7", False),
    "SymbolWildcardOEImage": ("?x", False),
}
# The face of character keys, drawn under their character.
KEY_FACE = "PaletteKeyFaceOEImage"
KEY_FACE_SIZE = 48


def code_name(code, size, on=False):
    return "Pal%04X%s%sOEImage" % (code, "On" if on else "", "x48" if size == 48 else "")


def tab_name(kind, size):
    return "%sOrigin%sOEImage" % (kind, "48" if size == 48 else "")


def pictures():
    """Picture name -> (size, legend, on), in manifest order: each code at 24 then 48."""
    out = {}
    for code in sorted(LEGENDS):
        for on in (False, True) if code in TOGGLES else (False,):
            for size in SIZES:
                out[code_name(code, size, on)] = (size, LEGENDS[code], on)
    for kind, legend in KIND_TABS:
        for size in SIZES:
            out[tab_name(kind, size)] = (size, legend, False)
    for name, (code, on) in LESSON_BUTTONS.items():
        out[name] = (LESSON_SIZE, LEGENDS[code] if isinstance(code, int) else code, on)
    return out


def face(size, on):
    s = size - 1
    return ["-fill", ON_FACE if on else FACE, "-stroke", EDGE, "-strokewidth", "1",
            "-draw", "roundrectangle 0,0 %d,%d %d,%d" % (s, s, size // 8, size // 8)]


def matrix_cells(rows, cols, size, ink):
    scale = size // 24
    cell, gap = ((3, 1) if max(rows, cols) > 3 else (4, 1))
    cell, gap = cell * scale, gap * scale
    width, height = cols * cell + (cols - 1) * gap, rows * cell + (rows - 1) * gap
    left, top = (size - width) // 2, (size - height) // 2
    draw = ["-fill", ink, "-stroke", "none"]
    for r in range(rows):
        for c in range(cols):
            x, y = left + c * (cell + gap), top + r * (cell + gap)
            draw += ["-draw", "rectangle %d,%d %d,%d" % (x, y, x + cell - 1, y + cell - 1)]
    b = 2 * scale
    draw += ["-fill", "none", "-stroke", ink, "-strokewidth", str(scale),
             "-draw", "polyline %d,%d %d,%d %d,%d %d,%d" % (
                 left - b + scale, top - b, left - b, top - b, left - b, top + height + b - 1,
                 left - b + scale, top + height + b - 1),
             "-draw", "polyline %d,%d %d,%d %d,%d %d,%d" % (
                 left + width + b - 1 - scale, top - b, left + width + b - 1, top - b,
                 left + width + b - 1, top + height + b - 1, left + width + b - 1 - scale,
                 top + height + b - 1)]
    return draw


def legend_points(legend, size):
    """The point size of a legend: the table's by its length, made smaller until the legend
    fits inside the button's frame whole."""
    longest = max(len(line) for line in legend.split("\n"))
    lines = legend.count("\n") + 1
    points = POINTS_BY_LENGTH[-1][1]
    for length, by_length in POINTS_BY_LENGTH:
        if longest <= length:
            points = min(by_length, 8) if lines > 1 else by_length
            break
    points = points * size // 24
    room = size - 2 * legend_margin(size)
    while points > MIN_POINTS * size // 24:
        width, height = legend_extent(legend, points, size)
        if width <= room and height <= room:
            break
        points -= 1
    return points


def legend_margin(size):
    """The pixels kept clear inside each edge: the raised frame the palette draws over the
    picture, and a little air."""
    return size // 12 + 1


def legend_extent(legend, points, size):
    """The width and height in pixels of the legend drawn at `points`."""
    out = subprocess.run(["convert", "-font", FONT, "-pointsize", str(points),
                          "-interline-spacing", str(-size // 12), "label:" + legend,
                          "-trim", "-format", "%w %h", "info:"],
                         check=True, capture_output=True, text=True).stdout.split()
    return int(out[0]), int(out[1])


def draw(size, legend, on, path):
    ink = ON_INK if on else INK
    command = ["convert", "-size", "%dx%d" % (size, size), "xc:white"] + face(size, on)
    if legend.startswith("matrix "):
        _, rows, cols = legend.split()
        command += matrix_cells(int(rows), int(cols), size, ink)
    else:
        command += ["-fill", ink, "-stroke", "none", "-font", FONT,
                    "-pointsize", str(legend_points(legend, size)), "-gravity", "center",
                    "-interline-spacing", str(-size // 12), "-annotate", "+0+0", legend]
    # No dates or other metadata: a picture drawn again is the same file.
    command += ["-alpha", "off", "-depth", "8", "-type", "TrueColor", "-strip",
                "-define", "png:exclude-chunks=date,time", "PNG24:" + path]
    subprocess.run(command, check=True)


def draw_key_face(path):
    size = KEY_FACE_SIZE
    command = ["convert", "-size", "%dx%d" % (size, size), "xc:%s" % FACE,
               "-fill", "none", "-stroke", "#ffffff", "-strokewidth", "2",
               "-draw", "polyline 1,%d 1,1 %d,1" % (size - 2, size - 2),
               "-stroke", EDGE, "-draw", "polyline 1,%d %d,%d %d,1" % (
                   size - 2, size - 2, size - 2, size - 2),
               "-alpha", "off", "-depth", "8", "-type", "TrueColor", "-strip",
               "-define", "png:exclude-chunks=date,time", "PNG24:" + path]
    subprocess.run(command, check=True)


def picture_indices(ui_dir, names):
    manifest = uigen.Manifest()
    manifest.parse_file(os.path.join(ui_dir, "images.ui"))
    return {r.name: r.index for r in manifest.tables["images"]["records"]
            if r.kind == "cimage" and r.name in names}


def write(ui_dir, wanted):
    table = pictures()
    names = set(wanted) if wanted else set(table) | {KEY_FACE}
    unknown = sorted(names - set(table) - {KEY_FACE})
    if unknown:
        print("palette_pictures: no palette picture is called %s" % ", ".join(unknown),
              file=sys.stderr)
        return 1
    indices = picture_indices(ui_dir, names)
    missing = sorted(names - set(indices))
    if missing:
        print("palette_pictures: the manifest names no picture %s" % ", ".join(missing),
              file=sys.stderr)
        return 1
    for name, index in sorted(indices.items(), key=lambda item: item[1]):
        path = os.path.join(ui_dir, "images", "%03d.png" % index)
        if name == KEY_FACE:
            draw_key_face(path)
        else:
            size, legend, on = table[name]
            draw(size, legend, on, path)
    return 0


def main(argv):
    if len(argv) >= 2 and argv[0] == "write":
        return write(argv[1], argv[2:])
    if argv == ["list"]:
        for name, (size, legend, on) in pictures().items():
            print("%s %d%s %s" % (name, size, " on" if on else "", legend.replace("\n", " ")))
        return 0
    if argv == ["manifest"]:
        for name in pictures():
            print("cimage %s" % name)
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

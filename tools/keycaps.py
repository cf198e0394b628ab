#!/usr/bin/env python3
"""Draws keycap pictures: a key outline with its legend, as colour PNGs for the image atlas;
also the wider picture buttons of the plug-in pages, drawn the same way, and the plain
illustrations of the lesson pages (an arrow, the keyboard, the mouse).

Each keycap is written as ui/images/NNN.png, NNN being the picture's index in the image
table of the manifest, so the atlas packer finds it. Run by hand when a legend changes and
commit the pictures; the build only packs them.

Commands:
  write UI_DIR     draw every keycap the manifest names (UI_DIR holds images.ui and images/)
  list             print each picture name with its legend

Needs ImageMagick's `convert` and the DejaVu Sans font (the legends hold mathematical signs);
the interface generator supplies the table indices.
"""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import uigen  # noqa: E402

KEY_SIZE = (36, 28)
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
FONT_BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
FACE = "#f4f4f0"
EDGE = "#7a7a78"
SHADE = "#c8c8c2"
INK = "#101010"
# Legends longer than this many characters are set smaller so they fit the key.
SHORT_LEGEND = 3
POINT_SIZES = (13, 9)

# Picture name -> legend. A legend "matrix r c" draws an r by c matrix of cells instead.
LEGENDS = {
    "SquareRootOEImage": "\u221ax", "SubscriptOEImage": "x\u2099",
    "SuperscriptOEImage": "x\u207f", "GeneralRootOEImage": "\u207f\u221ax",
    "AbsoluteValueOEImage": "|x|", "NegateOEImage": "\u2212x", "ParenthesesOEImage": "( )",
    "IntegralOEImage": "\u222b\u2090\u1d47", "IntegralIndefOEImage": "\u222b",
    "ConditionalOEImage": "if", "LimitOpOEImage": "lim", "LimitOpPOEImage": "lim\u207a",
    "LimitOpNOEImage": "lim\u207b", "DotProdOEImage": "a\u00b7b", "CrossProdOEImage": "a\u00d7b",
    "PartialOEImage": "\u2202", "PartialDOEImage": "d/dx",
    "TanButtonOEImage": "tan", "CotButtonOEImage": "cot", "SecButtonOEImage": "sec",
    "ArcSinButtonOEImage": "arcsin", "ArcCosButtonOEImage": "arccos",
    "ArcTanButtonOEImage": "arctan", "LnButtonOEImage": "ln", "ExpButtonOEImage": "e\u02e3",
    "x10ButtonOEImage": "\u00d710\u207f", "LogButtonOEImage": "log", "CscButtonOEImage": "csc",
    "CosButtonOEImage": "cos", "SinButtonOEImage": "sin",
    "ThetaButtonOEImage": "\u03b8", "ImagButtonOEImage": "i", "PiButtonOEImage": "\u03c0",
    "InfButtonOEImage": "\u221e", "DegreeButtonOEImage": "\u00b0",
    "DecimalButtonOEImage": ".", "WildXButtonOEImage": "?x", "WildYButtonOEImage": "?y",
    "PlusOEImage": "+", "MinusOEImage": "\u2212", "TimesOEImage": "\u00d7",
    "DivideOEImage": "\u00f7", "GreaterThanOEImage": ">", "LessThanOEImage": "<",
    "GreaterEqualsOEImage": "\u2265", "LessEqualsOEImage": "\u2264", "EqualsOEImage": "=",
    "NotEqualsOEImage": "\u2260", "FactorialOEImage": "n!", "AdjointOEImage": "A\u2020",
    "RangeOEImage": "a..b", "MkWorkingStmtButtonOEImage": "work",
    "SelectAllOEImage": "all", "SelectFirstOEImage": "first", "SelectNextOEImage": "next",
    "SelectOutOEImage": "out", "SelectInOEImage": "in", "ClarifyButtonOEImage": "redo",
    "KeyboardTabOEImage": "tab", "KeyboardSemiColonOEImage": ";", "KeyboardCommaOEImage": ",",
}
for _digit in "0123456789":
    LEGENDS["Keyboard%sOEImage" % _digit] = _digit
for _letter in "XYZABCD":
    LEGENDS["Keyboard%sOEImage" % _letter] = _letter.lower()
# The keys the lessons show. "S" names the shifted sign of a key (S9 is the parenthesis over 9);
# the system key is named after a maker and gets a neutral legend.
LESSON_KEYS = {
    "KeyboardAltOEImage": "alt", "KeyboardAppleOEImage": "meta", "KeyboardBackSlashOEImage": "\\",
    "KeyboardControlOEImage": "ctrl", "KeyboardDotOEImage": ".", "KeyboardEnterOEImage": "enter",
    "KeyboardEqualOEImage": "=", "KeyboardMinusOEImage": "\u2212", "KeyboardQuoteOEImage": "'",
    "KeyboardReturnOEImage": "return", "KeyboardShiftOEImage": "shift",
    "KeyboardSlashOEImage": "/", "KeyboardS0OEImage": ")", "KeyboardS6OEImage": "^",
    "KeyboardS8OEImage": "*", "KeyboardS9OEImage": "(", "KeyboardSEqualOEImage": "+",
    "KeyboardSMinusOEImage": "_", "KeyboardSSlashOEImage": "?",
}
for _letter in "EFGHIKLMNOPQRSTV":
    LESSON_KEYS["Keyboard%sOEImage" % _letter] = _letter.lower()
LEGENDS.update(LESSON_KEYS)
# The picture buttons of the plug-in file page: a wider key with two lines.
WIDE_SIZE = (132, 44)
WIDE_LEGENDS = {
    "OpenWithQVMOEImage": "Open in the\nnotebook program",
    "SaveNotebookOEImage": "Save a copy\nof this notebook",
}
LEGENDS.update(WIDE_LEGENDS)
for _rows, _cols in ((1, 2), (1, 3), (1, 4), (2, 2), (2, 3), (2, 4), (3, 1), (3, 2), (3, 3),
                     (4, 1), (4, 2), (4, 3), (4, 4)):
    LEGENDS["Matrix%dx%dOEImage" % (_rows, _cols)] = "matrix %d %d" % (_rows, _cols)


def key_outline(size):
    w, h = size
    return ["-fill", SHADE, "-stroke", EDGE, "-draw", "roundrectangle 0,0 %d,%d 4,4" % (w - 1, h - 1),
            "-fill", FACE, "-stroke", "none",
            "-draw", "roundrectangle 2,1 %d,%d 3,3" % (w - 3, h - 4)]


def matrix_cells(rows, cols):
    """Small squares in brackets, r by c."""
    w, h = KEY_SIZE
    # Four rows or columns take smaller cells, so the brackets stay inside the key.
    cell, gap = (4, 2) if max(rows, cols) <= 3 else (3, 1)
    width, height = cols * cell + (cols - 1) * gap, rows * cell + (rows - 1) * gap
    left, top = (w - width) // 2, (h - 3 - height) // 2
    draw = ["-fill", INK, "-stroke", "none"]
    for r in range(rows):
        for c in range(cols):
            x, y = left + c * (cell + gap), top + r * (cell + gap)
            draw += ["-draw", "rectangle %d,%d %d,%d" % (x, y, x + cell - 1, y + cell - 1)]
    draw += ["-fill", "none", "-stroke", INK, "-strokewidth", "1",
             "-draw", "polyline %d,%d %d,%d %d,%d %d,%d" % (left - 2, top - 2, left - 4, top - 2,
                                                         left - 4, top + height + 1, left - 2,
                                                         top + height + 1),
             "-draw", "polyline %d,%d %d,%d %d,%d %d,%d" % (left + width + 1, top - 2,
                                                         left + width + 3, top - 2,
                                                         left + width + 3, top + height + 1,
                                                         left + width + 1, top + height + 1)]
    return draw


def legend_text(legend):
    size = POINT_SIZES[0] if len(legend) <= SHORT_LEGEND or "\n" in legend else POINT_SIZES[1]
    return ["-fill", INK, "-stroke", "none", "-font", FONT, "-pointsize", str(size),
            # -annotate reads a backslash as an escape, so a backslash legend is doubled
            "-gravity", "center", "-annotate", "+0-1", legend.replace("\\", "\\\\")]


def draw_key(legend, path, size=KEY_SIZE):
    w, h = size
    command = ["convert", "-size", "%dx%d" % (w, h), "xc:white"] + key_outline(size)
    if legend.startswith("matrix "):
        _, rows, cols = legend.split()
        command += matrix_cells(int(rows), int(cols))
    else:
        command += legend_text(legend)
    # No dates or other metadata: a picture drawn again is the same file.
    command += ["-alpha", "off", "-depth", "8", "-type", "TrueColor", "-strip",
                "-define", "png:exclude-chunks=date,time", "PNG24:" + path]
    subprocess.run(command, check=True)


# Illustrations of the lesson pages, drawn with the keys' colours: name -> (size, drawing).
def right_arrow(size):
    w, h = size
    mid = h // 2
    return ["-fill", INK, "-stroke", "none",
            "-draw", "rectangle 3,%d %d,%d" % (mid - 2, w - 12, mid + 2),
            "-draw", "polygon %d,%d %d,%d %d,%d" % (w - 13, mid - 8, w - 3, mid, w - 13, mid + 8)]


def keyboard(size):
    """A keyboard seen from above: four rows of keys and a space bar."""
    w, h = size
    draw = ["-fill", SHADE, "-stroke", EDGE, "-draw", "roundrectangle 0,0 %d,%d 6,6" % (w - 1, h - 1),
            "-fill", FACE, "-stroke", EDGE]
    key, gap, top = 12, 2, 6
    for row in range(4):
        left = 6 + row * 4
        y = top + row * (key + gap)
        while left + key <= w - 6:
            draw += ["-draw", "rectangle %d,%d %d,%d" % (left, y, left + key - 1, y + key - 1)]
            left += key + gap
    y = top + 4 * (key + gap)
    draw += ["-draw", "rectangle %d,%d %d,%d" % (w // 4, y, 3 * w // 4, y + key - 1)]
    return draw


def mouse(size):
    """A mouse from above: the body and the line between its buttons."""
    w, h = size
    return ["-fill", FACE, "-stroke", EDGE, "-strokewidth", "2",
            "-draw", "roundrectangle 2,2 %d,%d 16,16" % (w - 3, h - 3),
            "-draw", "line 2,%d %d,%d" % (h * 2 // 5, w - 3, h * 2 // 5),
            "-draw", "line %d,2 %d,%d" % (w // 2, w // 2, h * 2 // 5),
            "-fill", SHADE, "-stroke", "none",
            "-draw", "rectangle 4,4 %d,%d" % (w // 2 - 2, h * 2 // 5 - 2)]


def maker_logo(size):
    """The maker's mark: a W of two strokes in a rounded square, and the maker's name."""
    w, h = size
    side = h - 4
    return ["-fill", "#164a80", "-stroke", "none",
            "-draw", "roundrectangle 2,2 %d,%d 8,8" % (side + 1, side + 1),
            "-fill", "none", "-stroke", "#ffd666", "-strokewidth", "4",
            "-draw", "polyline 10,14 %d,%d %d,22 %d,%d %d,14" % (
                side * 3 // 10 + 2, side - 8, side // 2 + 2, side * 7 // 10 + 2, side - 8, side - 6),
            "-fill", "#164a80", "-stroke", "none", "-font", FONT_BOLD, "-pointsize", "22",
            "-gravity", "west", "-annotate", "+%d+0" % (side + 10), "Wendrake"]


def plugin_icon(size):
    """The web plug-in's icon: a globe with the program's integral sign before it."""
    w, h = size
    return ["-fill", "#dcebf2", "-stroke", "#166e80", "-strokewidth", "1.5",
            "-draw", "circle %d,%d %d,2" % (w // 2, h // 2, w // 2),
            "-fill", "none",
            "-draw", "ellipse %d,%d %d,%d 0,360" % (w // 2, h // 2, w // 5, h // 2 - 2),
            "-draw", "line 2,%d %d,%d" % (h // 2, w - 3, h // 2),
            "-fill", "#102c54", "-stroke", "none", "-font", FONT, "-pointsize", str(h * 3 // 4),
            "-gravity", "center", "-annotate", "+0+0", "\u222b"]


ILLUSTRATIONS = {
    "WendrakeLogoBigOEImage": ((196, 52), maker_logo),
    "QVPsmalliconOEImage": ((32, 32), plugin_icon),
    "RightArrowOEImage": ((36, 28), right_arrow),
    "TheKeyboardOEImage": ((160, 82), keyboard),
    "TheMouseOEImage": ((40, 56), mouse),
}


def draw_drawing(size, drawing, path):
    """A white canvas of that size with the drawing's convert arguments, as a PNG."""
    command = ["convert", "-size", "%dx%d" % size, "xc:white"] + drawing(size)
    command += ["-alpha", "off", "-depth", "8", "-type", "TrueColor", "-strip",
                "-define", "png:exclude-chunks=date,time", "PNG24:" + path]
    subprocess.run(command, check=True)


def draw_illustration(name, path):
    size, drawing = ILLUSTRATIONS[name]
    draw_drawing(size, drawing, path)


def colour_indices(ui_dir, names):
    """The image table index of each colour picture of `names` the manifest holds."""
    manifest = uigen.Manifest()
    manifest.parse_file(os.path.join(ui_dir, "images.ui"))
    return {r.name: r.index for r in manifest.tables["images"]["records"]
            if r.kind == "cimage" and r.name in names}


def picture_indices(ui_dir):
    return colour_indices(ui_dir, set(LEGENDS) | set(ILLUSTRATIONS))


def write(ui_dir):
    indices = picture_indices(ui_dir)
    missing = sorted((set(LEGENDS) | set(ILLUSTRATIONS)) - set(indices))
    if missing:
        print("keycaps: the manifest names no picture %s" % ", ".join(missing), file=sys.stderr)
        return 1
    for name, index in sorted(indices.items(), key=lambda item: item[1]):
        if name in ILLUSTRATIONS:
            draw_illustration(name, os.path.join(ui_dir, "images", "%03d.png" % index))
            continue
        size = WIDE_SIZE if name in WIDE_LEGENDS else KEY_SIZE
        draw_key(LEGENDS[name], os.path.join(ui_dir, "images", "%03d.png" % index), size)
    return 0


def main(argv):
    if len(argv) == 2 and argv[0] == "write":
        return write(argv[1])
    if argv == ["list"]:
        for name, legend in LEGENDS.items():
            print("%s %s" % (name, legend))
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

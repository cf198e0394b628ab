#!/usr/bin/env python3
"""Draws the pictures of the plug-in's help pages: the picture buttons of the help page, the
illustrations of the pages about the plug-in, the notebook program and interaction, neutral
pictograms for the systems and browsers those pages name, and the monochrome pictures (the
property marks, the resolution mark, the guide to Greek letters).

Colour pictures are written as ui/images/NNN.png, NNN being the picture's index in the image
table of the manifest, so the atlas packer finds it; monochrome ones as ui/images/mono/NAME.xbm,
which the interface generator compiles in. Run by hand when a drawing changes and commit the
pictures; the build only packs them.

Commands:
  write UI_DIR     draw every picture below (UI_DIR holds images.ui and images/)
  list             print each picture name with its size

Needs ImageMagick's `convert` and the DejaVu Sans font; the interface generator supplies the
table indices.
"""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import keycaps  # noqa: E402
import row_icons  # noqa: E402

FONT = keycaps.FONT
INK = "#101010"
PAPER = "#ffffff"
FRAME = "#7a7a78"
CHROME = "#d8dce4"
SELECT = "#b4d2ff"
CURVE = "#1f5fbf"
SURFACE = "#3f8f5f"
# The header bar's button colours, as the bar draws them.
BAR_COLOURS = ("#7c2f1a", "#647683", "#abad6f", "#bfbfbf")

# The help page's picture buttons: wide keys with a two-line legend.
BUTTONS = {
    "WhatIsThisOEImage": "What is this\nplug-in?",
    "AboutQVMOEImage": "About the\nnotebook program",
    "WhatIsQVMOEImage": "The authoring\nprogram",
    "HowToInteractOEImage": "How to work\nwith the page",
}


def text(x, y, words, size=11, colour=INK):
    return ["-fill", colour, "-stroke", "none", "-font", FONT, "-pointsize", str(size),
            "-gravity", "northwest", "-annotate", "+%d+%d" % (x, y), words]


def rect(x0, y0, x1, y1, fill=PAPER, stroke=FRAME):
    return ["-fill", fill, "-stroke", stroke, "-strokewidth", "1",
            "-draw", "rectangle %d,%d %d,%d" % (x0, y0, x1, y1)]


def line(x0, y0, x1, y1, colour=INK, width=1):
    return ["-fill", "none", "-stroke", colour, "-strokewidth", str(width),
            "-draw", "line %d,%d %d,%d" % (x0, y0, x1, y1)]


def browser(w, h):
    """A browser window: frame, title strip and address field; the page is white below."""
    return (rect(0, 0, w - 1, h - 1, CHROME) + rect(4, 4, w - 5, 12, PAPER)
            + rect(4, 16, w - 5, h - 5, PAPER))


def header_bar(x, y, width):
    """The header bar over an embedded notebook: four coloured buttons."""
    draw = []
    step = width // 4
    for i, colour in enumerate(BAR_COLOURS):
        draw += rect(x + i * step, y, x + (i + 1) * step - 2, y + 5, colour, colour)
    return draw


def pointer(x, y):
    """The mouse pointer, tip at (x, y)."""
    return ["-fill", PAPER, "-stroke", INK, "-strokewidth", "1",
            "-draw", "polygon %d,%d %d,%d %d,%d %d,%d %d,%d %d,%d %d,%d"
            % (x, y, x, y + 14, x + 4, y + 10, x + 7, y + 16, x + 9, y + 15, x + 6, y + 9,
               x + 10, y + 9)]


def plot_axes(x0, y0, x1, y1):
    return line(x0, y1, x1, y1, FRAME) + line(x0, y0, x0, y1, FRAME)


def sine(x0, x1, mid, amplitude, colour=CURVE):
    import math
    points = []
    for i in range(41):
        x = x0 + (x1 - x0) * i / 40
        points.append("%d,%d" % (x, mid - amplitude * math.sin(2 * math.pi * i / 40)))
    return ["-fill", "none", "-stroke", colour, "-strokewidth", "2",
            "-draw", "polyline " + " ".join(points)]


def page_with_notebook(size):
    """The help page's first illustration: a web page showing a notebook under its bar."""
    w, h = size
    return (browser(w, h) + text(8, 19, "A web page", 8, FRAME) + rect(8, 32, w - 9, h - 9)
            + header_bar(9, 33, w - 18) + text(14, 42, "y = x\u00b2 \u2212 1", 12)
            + text(14, 60, "y(3) = 8", 12))


def context_menu(size):
    """The help page's second illustration: a notebook's menu opened by the right button."""
    w, h = size
    draw = rect(0, 0, w - 1, h - 1) + text(8, 8, "x + 1 = 3", 12)
    draw += rect(46, 22, w - 8, h - 8, "#f0f0f0") + text(52, 26, "Clarify", 9)
    draw += text(52, 40, "Save As...", 9) + text(52, 54, "Open in", 9) + text(52, 66, "About", 9)
    return draw + pointer(40, 18)


def selected_expression(size):
    """Interaction 1: a part of an expression selected with the mouse."""
    w, h = size
    return (rect(0, 0, w - 1, h - 1) + rect(58, 30, 92, 54, SELECT, SELECT)
            + text(14, 32, "x\u00b2 + 2x + 1", 16) + pointer(84, 48)
            + text(10, 66, "click to select a part", 9, FRAME))


def typing_over(size):
    """Interaction 2: typing into the selection replaces it."""
    w, h = size
    return (rect(0, 0, w - 1, h - 1) + text(14, 32, "x\u00b2 + 3y + 1", 16)
            + line(91, 32, 91, 52, INK, 2) + text(10, 66, "then type over it", 9, FRAME))


def graph_in_page(size):
    """Interaction 3 and the authoring-program page: a graph of a curve."""
    w, h = size
    return (rect(0, 0, w - 1, h - 1) + plot_axes(12, 10, w - 10, h - 12)
            + sine(14, w - 12, (h - 12 + 10) // 2, (h - 30) // 2))


def surface_drag(size):
    """A 3-D surface as a mesh, with the arrow of a drag that turns it."""
    w, h = size
    draw = rect(0, 0, w - 1, h - 1)
    for i in range(6):
        draw += line(20 + i * 12, 20 + i * 4, 10 + i * 12, 60 + i * 4, SURFACE)
        draw += line(20, 20 + i * 8, 80, 40 + i * 8 - 20 + 20, SURFACE)
    draw += ["-fill", "none", "-stroke", INK, "-strokewidth", "2",
             "-draw", "arc %d,%d %d,%d 200,340" % (w - 44, 14, w - 8, 50)]
    draw += ["-fill", INK, "-stroke", "none",
             "-draw", "polygon %d,%d %d,%d %d,%d" % (w - 14, 16, w - 6, 24, w - 16, 26)]
    return draw


def plane_drag(size):
    """A 2-D graph with the four arrows of a drag that moves it."""
    w, h = size
    cx, cy = w - 26, 26
    draw = graph_in_page(size)
    for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
        draw += line(cx, cy, cx + 14 * dx, cy + 14 * dy, INK, 2)
        tip = (cx + 16 * dx, cy + 16 * dy)
        side = (dy * 4, dx * 4)
        draw += ["-fill", INK, "-stroke", "none", "-draw", "polygon %d,%d %d,%d %d,%d" % (
            tip[0], tip[1], cx + 11 * dx + side[0], cy + 11 * dy + side[1],
            cx + 11 * dx - side[0], cy + 11 * dy - side[1])]
    return draw


def terminal(size):
    """A neutral pictogram for a command-line system: a terminal window with a prompt."""
    w, h = size
    return (rect(2, 2, w - 3, h - 3, "#202428", FRAME) + rect(2, 2, w - 3, 8, CHROME, FRAME)
            + text(7, 13, "$ _", 13, "#e8e8e8"))


def globe(size):
    """A neutral pictogram for one browser: a globe."""
    w, h = size
    cx, cy, r = w // 2, h // 2, min(w, h) // 2 - 3
    return ["-fill", "#cfe3f7", "-stroke", CURVE, "-strokewidth", "2",
            "-draw", "circle %d,%d %d,%d" % (cx, cy, cx + r, cy),
            "-fill", "none", "-strokewidth", "1",
            "-draw", "ellipse %d,%d %d,%d 0,360" % (cx, cy, r // 2, r),
            "-draw", "line %d,%d %d,%d" % (cx - r, cy, cx + r, cy),
            "-draw", "line %d,%d %d,%d" % (cx, cy - r, cx, cy + r)]


def compass(size):
    """A neutral pictogram for another browser: a compass."""
    w, h = size
    cx, cy, r = w // 2, h // 2, min(w, h) // 2 - 3
    return ["-fill", "#f4f0e0", "-stroke", FRAME, "-strokewidth", "2",
            "-draw", "circle %d,%d %d,%d" % (cx, cy, cx + r, cy),
            "-fill", "#c03030", "-stroke", "none",
            "-draw", "polygon %d,%d %d,%d %d,%d" % (cx, cy - r + 3, cx + 4, cy, cx - 4, cy),
            "-fill", INK,
            "-draw", "polygon %d,%d %d,%d %d,%d" % (cx, cy + r - 3, cx + 4, cy, cx - 4, cy)]


def plugin_in_page(size):
    """The plug-in page, first picture: a notebook shown inside a web page."""
    w, h = size
    return (browser(w, h) + rect(10, 22, w - 11, h - 10) + header_bar(11, 23, w - 22)
            + text(16, 34, "\u222b x dx = x\u00b2/2", 12) + text(16, 54, "notebook in a page", 8,
                                                                 FRAME))


def download(size):
    """The plug-in page, second picture: the plug-in comes down into the computer."""
    w, h = size
    cx = w // 2
    return (rect(cx - 40, h - 26, cx + 40, h - 8, CHROME) + rect(cx - 30, h - 22, cx + 30, h - 14)
            + ["-fill", CURVE, "-stroke", "none",
               "-draw", "rectangle %d,%d %d,%d" % (cx - 7, 6, cx + 7, h - 48),
               "-draw", "polygon %d,%d %d,%d %d,%d" % (cx - 18, h - 48, cx + 18, h - 48, cx,
                                                       h - 30)])


def live_notebook(size):
    """The plug-in page, third picture: the embedded notebook works out a result."""
    w, h = size
    return (rect(0, 0, w - 1, h - 1) + header_bar(1, 1, w - 2) + text(10, 14, "f(x) = x\u00b2 + 1",
                                                                        12)
            + text(10, 34, "f(2) = 5", 12) + text(10, 56, "change it: the page recomputes", 8,
                                                  FRAME))


# name -> (size, drawing)
ILLUSTRATIONS = {
    "QVPHelpPageOEImage": ((160, 90), page_with_notebook),
    "QVPHelpMenuOEImage": ((160, 90), context_menu),
    "Interact1PictOEImage": ((160, 80), selected_expression),
    "Interact2PictOEImage": ((160, 80), typing_over),
    "Interact3PictOEImage": ((160, 80), graph_in_page),
    "Drag3DPictOEImage": ((120, 80), surface_drag),
    "Drag2DPictOEImage": ((120, 80), plane_drag),
    "UnixLogoOEImage": ((48, 40), terminal),
    "IEiconOEImage": ((48, 40), globe),
    "NSiconOEImage": ((48, 40), compass),
    "AboutQVP1OEImage": ((160, 90), plugin_in_page),
    "AboutQVP2OEImage": ((160, 90), download),
    "AboutQVP3OEImage": ((160, 90), live_notebook),
}

# Monochrome pictures drawn on the row icons' 8-unit grid: name -> (size, shapes).
G = row_icons
GRID_PICTURES = {
    # A given property: the assumption's wedge, hollow.
    "AssumeProp32": (32, G.path((1.5, 0.5), (6.5, 4.0), (1.5, 7.5), (1.5, 0.5))),
    # A concluded property: the conclusion's arrow, hollow.
    "ConcludeProp32": (32, G.path((0.5, 3.0), (4.0, 3.0), (4.0, 1.0), (7.0, 4.0), (4.0, 7.0),
                                  (4.0, 5.0), (0.5, 5.0), (0.5, 3.0))),
    # The mark of a question that informs before it asks (replacing a file): an i in a ring.
    "InfoImage": (32, [G.ring(4.0, 4.0, 3.5, 3.5), G.disc(4.0, 2.1, 0.6),
                       G.seg(4.0, 3.5, 4.0, 5.9)]),
}
# The guide to Greek letters: each letter typed after an apostrophe and what it gives.
GREEK = [("a", "\u03b1"), ("b", "\u03b2"), ("g", "\u03b3"), ("d", "\u03b4"), ("e", "\u03b5"),
         ("z", "\u03b6"), ("h", "\u03b7"), ("q", "\u03b8"), ("i", "\u03b9"), ("k", "\u03ba"),
         ("l", "\u03bb"), ("m", "\u03bc"), ("n", "\u03bd"), ("x", "\u03be"), ("p", "\u03c0"),
         ("r", "\u03c1"), ("s", "\u03c3"), ("t", "\u03c4"), ("u", "\u03c5"), ("f", "\u03c6"),
         ("c", "\u03c7"), ("y", "\u03c8"), ("w", "\u03c9"), ("G", "\u0393"), ("D", "\u0394"),
         ("Q", "\u0398"), ("L", "\u039b"), ("P", "\u03a0"), ("S", "\u03a3"), ("F", "\u03a6"),
         ("W", "\u03a9")]
GREEK_SIZE = (496, 72)
GREEK_COLUMNS = 11


def guide_to_greek():
    """Rows of 0/1 pixels: the apostrophe keys and their letters, in columns."""
    w, h = GREEK_SIZE
    draw = []
    for i, (key, letter) in enumerate(GREEK):
        col, row = i % GREEK_COLUMNS, i // GREEK_COLUMNS
        draw += text(4 + col * 45, 2 + row * 24, "'%s %s" % (key, letter), 14, "black")
    command = ["convert", "-size", "%dx%d" % (w, h), "xc:white"] + draw + [
        "-threshold", "60%", "-compress", "none", "pbm:-"]
    out = subprocess.run(command, check=True, capture_output=True, text=True).stdout.split()
    # A plain PBM: "P1", width, height, then one digit per pixel, 1 for black.
    width, height = int(out[1]), int(out[2])
    bits = "".join(out[3:])
    return [[int(bits[y * width + x]) for x in range(width)] for y in range(height)]


def mono_pictures():
    """name (without OEImage) -> rows of pixels."""
    pictures = {}
    for name, (size, shapes) in GRID_PICTURES.items():
        row_icons.FAMILIES[name] = shapes
        pictures[name] = row_icons.render(name, size)
    pictures["GuideToGreek"] = guide_to_greek()
    return pictures


def write(ui_dir):
    indices = keycaps.colour_indices(ui_dir, set(BUTTONS) | set(ILLUSTRATIONS))
    missing = sorted((set(BUTTONS) | set(ILLUSTRATIONS)) - set(indices))
    if missing:
        print("plugin_pictures: the manifest names no picture %s" % ", ".join(missing),
              file=sys.stderr)
        return 1
    for name, index in sorted(indices.items(), key=lambda item: item[1]):
        path = os.path.join(ui_dir, "images", "%03d.png" % index)
        if name in BUTTONS:
            keycaps.draw_key(BUTTONS[name], path, keycaps.WIDE_SIZE)
        else:
            keycaps.draw_drawing(*ILLUSTRATIONS[name], path)
    for name, rows in mono_pictures().items():
        with open(os.path.join(ui_dir, "images", "mono", name + ".xbm"), "w",
                  encoding="ascii") as f:
            f.write(row_icons.xbm_text(name, rows))
    return 0


def main(argv):
    if len(argv) == 2 and argv[0] == "write":
        return write(argv[1])
    if argv == ["list"]:
        for name in BUTTONS:
            print("%s %dx%d" % ((name,) + keycaps.WIDE_SIZE))
        for name, (size, _) in ILLUSTRATIONS.items():
            print("%s %dx%d" % ((name,) + size))
        for name, (size, _) in GRID_PICTURES.items():
            print("%sOEImage %dx%d mono" % (name, size, size))
        print("GuideToGreekOEImage %dx%d mono" % GREEK_SIZE)
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

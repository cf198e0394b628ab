#!/usr/bin/env python3
"""Draws the row icons: one monochrome picture per icon family and cell size (8, 16 and 32
pixels), written as X bitmaps that the interface generator compiles into the program.

Each family is drawn once, on a grid of 8 by 8 units whose pixel centres lie at k + 0.5;
a unit is size / 8 pixels and strokes are one unit wide, so every size comes out crisp.

Commands:
  write DIR      write DIR/<Family><size>.xbm for every family and size
  check DIR      exit 1 when a file in DIR differs from what `write` would make
  show FAMILY    print the three sizes of one family as text

Standard library only.
"""

import math
import sys
from pathlib import Path

SIZES = (8, 16, 32)
GRID = 8
# Samples per pixel side when deciding whether a pixel is inked.
SUPERSAMPLE = 4


# ---------------------------------------------------------------- shapes on the 8-unit grid

def seg(x0, y0, x1, y1):
    return ("seg", x0, y0, x1, y1)


def poly(*points):
    """A filled polygon, points as (x, y) pairs."""
    return ("poly", points)


def ring(cx, cy, rx, ry):
    """An ellipse outline one unit wide."""
    return ("ring", cx, cy, rx, ry)


def disc(cx, cy, r):
    return ("disc", cx, cy, r)


def box(x0, y0, x1, y1):
    """The outline of a rectangle through four segments."""
    return [seg(x0, y0, x1, y0), seg(x1, y0, x1, y1), seg(x1, y1, x0, y1), seg(x0, y1, x0, y0)]


def path(*points):
    return [seg(a[0], a[1], b[0], b[1]) for a, b in zip(points, points[1:])]


def wave(x0, x1, cy, amplitude, steps=12):
    points = []
    for i in range(steps + 1):
        x = x0 + (x1 - x0) * i / steps
        points.append((x, cy - amplitude * math.sin(2 * math.pi * (x - x0) / (x1 - x0))))
    return path(*points)


def flatten(items):
    out = []
    for item in items:
        if isinstance(item, list):
            out.extend(flatten(item))
        else:
            out.append(item)
    return out


# Coordinates are pixel centres of the 8 by 8 grid: 0.5 is the first column, 7.5 the last.
FAMILIES = {
    # A given statement: a solid wedge pointing at the expression.
    "AssumeStmt": [poly((1.5, 0.5), (6.5, 4.0), (1.5, 7.5))],
    # A conclusion: an arrow into the expression.
    "ConcludeStmt": [seg(0.5, 3.5, 5.0, 3.5), seg(0.5, 4.5, 5.0, 4.5),
                     poly((4.0, 0.5), (7.5, 4.0), (4.0, 7.5))],
    # Working statements: the same two shapes, hollow.
    "TableProp": path((1.5, 0.5), (6.5, 4.0), (1.5, 7.5), (1.5, 0.5)),
    "TableStmt": [path((0.5, 2.5), (3.5, 2.5), (3.5, 0.5), (7.5, 4.0), (3.5, 7.5), (3.5, 5.5),
                       (0.5, 5.5), (0.5, 2.5))],
    # A page break: a dashed cut across a sheet.
    "PageBreak": [seg(1.5, 0.5, 1.5, 2.5), seg(6.5, 0.5, 6.5, 2.5), seg(1.5, 5.5, 1.5, 7.5),
                  seg(6.5, 5.5, 6.5, 7.5), seg(0.5, 4.0, 1.5, 4.0), seg(3.0, 4.0, 4.5, 4.0),
                  seg(6.0, 4.0, 7.5, 4.0)],
    # A sub-theory: a frame holding a smaller one.
    "Theory": [box(0.5, 0.5, 7.5, 7.5), box(3.5, 3.5, 5.5, 5.5)],
    # A comment: lines of text.
    "Comment": [seg(0.5, 1.5, 7.5, 1.5), seg(0.5, 4.0, 7.5, 4.0), seg(0.5, 6.5, 4.5, 6.5)],
    # A vector field: arrows in a row, each pointing the same way.
    "FieldP": [seg(0.5, 7.5, 3.5, 4.5), poly((1.5, 4.0), (4.0, 4.0), (4.0, 6.5)),
               seg(4.0, 4.0, 7.0, 1.0), poly((5.0, 0.5), (7.5, 0.5), (7.5, 3.0))],
    # Scattered points.
    "ScatPlot": [disc(1.5, 5.5, 1.1), disc(3.5, 1.5, 1.1), disc(5.5, 5.0, 1.1), disc(6.5, 1.5, 1.1)],
    # Contour lines: rings around a peak.
    "ContourPlot": [ring(4.0, 4.0, 3.5, 3.5), disc(4.0, 4.0, 1.0)],
    # A grid.
    "GridPlot": [seg(0.5, 1.5, 7.5, 1.5), seg(0.5, 4.0, 7.5, 4.0), seg(0.5, 6.5, 7.5, 6.5),
                 seg(1.5, 0.5, 1.5, 7.5), seg(4.0, 0.5, 4.0, 7.5), seg(6.5, 0.5, 6.5, 7.5)],
    # Axes with ticks.
    "AxisPlot": [seg(1.5, 0.5, 1.5, 6.5), seg(0.5, 6.5, 7.5, 6.5), seg(0.5, 2.5, 1.5, 2.5),
                 seg(4.5, 6.5, 4.5, 7.5)],
    # A curve.
    "CurvePlot": [wave(0.5, 7.5, 4.0, 3.0)],
    # A rule: maps one side to the other.
    "RuleProp": [seg(0.5, 1.5, 0.5, 6.5), seg(0.5, 4.0, 6.0, 4.0),
                 poly((5.0, 1.5), (7.5, 4.0), (5.0, 6.5))],
    # An independent variable: the perpendicular sign.
    "IndepDecl": [seg(4.0, 0.5, 4.0, 7.5), seg(0.5, 7.5, 7.5, 7.5)],
    # A declaration: a name tag.
    "NameDecl": [path((0.5, 1.5), (5.0, 1.5), (7.5, 4.0), (5.0, 6.5), (0.5, 6.5), (0.5, 1.5)),
                 disc(5.0, 4.0, 0.6)],
    # A surface: a sheet seen at an angle, with its mesh.
    "SurfacePlot": [path((0.5, 5.5), (3.0, 7.5), (7.5, 4.5), (5.0, 0.5), (0.5, 5.5)),
                    seg(1.75, 6.5, 6.25, 2.5), seg(2.75, 3.0, 5.25, 6.0)],
    # A title tag: a flag on a stem.
    "TagPlot": [seg(1.5, 0.5, 1.5, 7.5), poly((1.5, 0.5), (7.5, 2.5), (1.5, 4.5))],
}


# ---------------------------------------------------------------- rasterising

def distance_to_segment(px, py, x0, y0, x1, y1):
    dx, dy = x1 - x0, y1 - y0
    length2 = dx * dx + dy * dy
    t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((px - x0) * dx + (py - y0) * dy) / length2))
    cx, cy = x0 + t * dx, y0 + t * dy
    return math.hypot(px - cx, py - cy)


def inside_polygon(px, py, points):
    inside = False
    for (x0, y0), (x1, y1) in zip(points, points[1:] + points[:1]):
        if (y0 > py) != (y1 > py):
            x = x0 + (py - y0) * (x1 - x0) / (y1 - y0)
            if px < x:
                inside = not inside
    return inside


def inked(shape, ux, uy):
    """Whether the point (ux, uy), in grid units, lies on the shape."""
    kind = shape[0]
    if kind == "seg":
        return distance_to_segment(ux, uy, *shape[1:]) <= 0.5
    if kind == "poly":
        return inside_polygon(ux, uy, list(shape[1]))
    if kind == "disc":
        _, cx, cy, r = shape
        return math.hypot(ux - cx, uy - cy) <= r
    if kind == "ring":
        _, cx, cy, rx, ry = shape
        outer = ((ux - cx) / (rx + 0.5)) ** 2 + ((uy - cy) / (ry + 0.5)) ** 2 <= 1
        inner = ((ux - cx) / max(rx - 0.5, 0.01)) ** 2 + ((uy - cy) / max(ry - 0.5, 0.01)) ** 2 < 1
        return outer and not inner
    raise ValueError("unknown shape %s" % kind)


def render(family, size):
    """Rows of 0/1 pixels."""
    shapes = flatten(FAMILIES[family])
    unit = size / GRID
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            hits = 0
            for sy in range(SUPERSAMPLE):
                for sx in range(SUPERSAMPLE):
                    ux = (x + (sx + 0.5) / SUPERSAMPLE) / unit
                    uy = (y + (sy + 0.5) / SUPERSAMPLE) / unit
                    if any(inked(s, ux, uy) for s in shapes):
                        hits += 1
            row.append(1 if 2 * hits >= SUPERSAMPLE * SUPERSAMPLE else 0)
        rows.append(row)
    return rows


# ---------------------------------------------------------------- X bitmap files

def xbm_text(name, rows):
    """X bitmap source: rows padded to whole bytes, the first pixel in the low bit."""
    width, height = len(rows[0]), len(rows)
    data = []
    for row in rows:
        for start in range(0, width, 8):
            byte = 0
            for bit, pixel in enumerate(row[start:start + 8]):
                byte |= pixel << bit
            data.append(byte)
    lines = ["#define %s_width %d" % (name, width), "#define %s_height %d" % (name, height),
             "static unsigned char %s_bits[] = {" % name]
    for start in range(0, len(data), 12):
        chunk = ", ".join("0x%02x" % b for b in data[start:start + 12])
        lines.append("   " + chunk + ("," if start + 12 < len(data) else "};"))
    return "\n".join(lines) + "\n"


def outputs(families=None, draw=None):
    """(file name, X bitmap text) of every family at every size."""
    for family in families if families is not None else FAMILIES:
        for size in SIZES:
            name = "%s%d" % (family, size)
            yield name + ".xbm", xbm_text(name, (draw or render)(family, size))


def run(argv, tool, doc, families=None, draw=None):
    """The write/check/show commands of an icon tool drawn on this grid."""
    families = families if families is not None else FAMILIES
    draw = draw or render
    if len(argv) == 2 and argv[0] == "write":
        Path(argv[1]).mkdir(parents=True, exist_ok=True)
        for file_name, text in outputs(families, draw):
            Path(argv[1], file_name).write_text(text, encoding="ascii")
        return 0
    if len(argv) == 2 and argv[0] == "check":
        stale = [f for f, text in outputs(families, draw)
                 if not Path(argv[1], f).exists() or Path(argv[1], f).read_text() != text]
        for f in stale:
            print("%s: %s is not what the drawing makes" % (tool, f), file=sys.stderr)
        return 1 if stale else 0
    if len(argv) == 2 and argv[0] == "show" and argv[1] in families:
        for size in SIZES:
            for row in draw(argv[1], size):
                print("".join("#" if p else "." for p in row))
            print()
        return 0
    print(doc, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(run(sys.argv[1:], "row_icons", __doc__))

#!/usr/bin/env python3
"""Draws the pictures of a graph frame's own controls: the four buttons of the control column
(knife, rocket for zoom, resolution, details, with the highlighted knife and details), the
corner icons (properties of 2-D and 3-D graphs, resize box, the six orientation boxes) and the
calculator shown while an animation frame is computed. One monochrome picture per family and
cell size (8, 16 and 32 pixels), drawn on the 8-unit grid of row_icons.py and written as X
bitmaps that the interface generator compiles into the program.

Commands:
  write DIR      write DIR/<Family><size>.xbm for every family and size
  check DIR      exit 1 when a file in DIR differs from what `write` would make
  show FAMILY    print the three sizes of one family as text

Standard library only.
"""

import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

import row_icons  # noqa: E402
from row_icons import box, disc, path, poly, seg  # noqa: E402

SIZES = row_icons.SIZES


def tripod(x_end, y_end):
    """Three axes from the lower-left origin; the x and y ends name the orientation."""
    origin = (2.5, 5.5)
    return [seg(origin[0], origin[1], 2.5, 0.5), poly((1.5, 1.5), (2.5, 0.0), (3.5, 1.5)),
            seg(origin[0], origin[1], x_end[0], x_end[1]),
            seg(origin[0], origin[1], y_end[0], y_end[1]), disc(x_end[0], x_end[1], 0.9)]


BASE = {
    # The knife: a blade across the frame, its edge cutting down to the left.
    "Knife": [poly((7.8, 0.2), (2.5, 4.2), (3.8, 5.5)), seg(3.0, 5.0, 0.5, 7.5),
              seg(2.5, 4.5, 0.5, 6.5)],
    # Zoom out: a rocket lifting off.
    "Rocket": [poly((4.0, 0.0), (5.5, 2.5), (5.5, 5.5), (2.5, 5.5), (2.5, 2.5)),
               poly((2.5, 4.0), (0.5, 6.5), (2.5, 6.0)), poly((5.5, 4.0), (7.5, 6.5), (5.5, 6.0)),
               seg(4.0, 6.0, 4.0, 7.5)],
    # Resolution: more points above, fewer below.
    "Resolution": [poly((4.0, 0.0), (7.5, 3.5), (0.5, 3.5)),
                   path((0.5, 4.5), (7.5, 4.5), (4.0, 8.0), (0.5, 4.5))],
    # Details: the lines under the frame.
    "Details": [box(0.5, 0.5, 7.5, 3.5), seg(0.5, 5.0, 7.5, 5.0), seg(0.5, 7.0, 5.5, 7.0)],
    # The properties of a plane graph: a curve over axes.
    "GraphProp": [seg(1.0, 0.5, 1.0, 7.0), seg(0.5, 7.0, 7.5, 7.0),
                  path((1.0, 6.0), (3.0, 2.5), (5.0, 4.5), (7.5, 1.0))],
    # The properties of a solid graph: a box in perspective.
    "G3DProp": [box(0.5, 2.5, 5.5, 7.5), path((0.5, 2.5), (2.5, 0.5), (7.5, 0.5), (7.5, 5.5),
                                              (5.5, 7.5)), seg(5.5, 2.5, 7.5, 0.5)],
    # The resize box: a small frame in the corner of a larger one.
    "Resize": [box(0.5, 0.5, 7.5, 7.5), box(0.5, 0.5, 4.5, 4.5)],
    # The calculator of a frame being computed.
    "Calculator": [box(1.0, 0.5, 7.0, 7.5), box(2.0, 1.5, 6.0, 2.5), disc(2.5, 4.25, 0.55),
                   disc(4.0, 4.25, 0.55), disc(5.5, 4.25, 0.55), disc(2.5, 6.0, 0.55),
                   disc(4.0, 6.0, 0.55), disc(5.5, 6.0, 0.55)],
    # The six orientations of the axes: the x axis turned to the right, towards the viewer or
    # away, and the y axis the other two ways.
    "Orient1": tripod((7.5, 5.5), (5.0, 3.0)),
    "Orient2": tripod((5.0, 3.0), (7.5, 5.5)),
    "Orient3": tripod((7.5, 5.5), (0.5, 7.5)),
    "Orient4": tripod((0.5, 7.5), (7.5, 5.5)),
    "Orient5": tripod((5.0, 7.5), (7.5, 3.0)),
    "Orient6": tripod((7.5, 3.0), (5.0, 7.5)),
}
# The armed knife and the details shown: the same pictures, inverted.
INVERTED = {"HiKnife": "Knife", "HiDetails": "Details"}
FAMILIES = list(BASE) + list(INVERTED)


def render(family, size):
    """Rows of 0/1 pixels."""
    if family in INVERTED:
        return [[1 - p for p in row] for row in render(INVERTED[family], size)]
    row_icons.FAMILIES[family] = BASE[family]
    return row_icons.render(family, size)


if __name__ == "__main__":
    sys.exit(row_icons.run(sys.argv[1:], "graph_icons", __doc__, FAMILIES, render))

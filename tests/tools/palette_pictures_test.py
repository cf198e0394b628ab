#!/usr/bin/env python3
"""The palette's button pictures show their legends whole: no stroke of a legend reaches the
margin that the palette's raised frame and the picture's own edge take, at 24 and 48 pixels."""

import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..")
sys.path.insert(0, os.path.join(ROOT, "tools"))

import atlas_pack  # noqa: E402
import palette_pictures  # noqa: E402
import uigen  # noqa: E402

UI = os.path.join(ROOT, "ui")


def luminance(rows, x, y):
    r, g, b = rows[y][3 * x:3 * x + 3]
    return (299 * r + 587 * g + 114 * b) // 1000


def ink_in_margin(rows, size, on):
    """The first pixel of legend ink inside the margin, or None. Ink is dark on the light
    face and light on the dark face of a toggle that is on; the face's edge is neither."""
    margin = palette_pictures.legend_margin(size)
    # The white behind the face's rounded corners is no ink.
    corner = size // 8 + 1
    for y in range(size):
        for x in range(size):
            if margin <= x < size - margin and margin <= y < size - margin:
                continue
            if min(x, size - 1 - x) < corner and min(y, size - 1 - y) < corner:
                continue
            lum = luminance(rows, x, y)
            if (lum > 200) if on else (lum < 80):
                return (x, y)
    return None


class PalettePictures(unittest.TestCase):
    def test_every_legend_lies_inside_its_button(self):
        manifest = uigen.Manifest()
        manifest.parse_file(os.path.join(UI, "images.ui"))
        indices = {r.name: r.index for r in manifest.tables["images"]["records"] if r.name}
        checked = 0
        for name, (size, legend, on) in palette_pictures.pictures().items():
            if legend.startswith("matrix "):
                continue
            with self.subTest(name=name, legend=legend):
                path = os.path.join(UI, "images", "%03d.png" % indices[name])
                width, height, rows = atlas_pack.read_png(path)
                self.assertEqual((width, height), (size, size))
                self.assertIsNone(ink_in_margin(rows, size, on))
                checked += 1
        self.assertGreater(checked, 200)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])

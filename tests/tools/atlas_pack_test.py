#!/usr/bin/env python3
"""Tests of the image atlas packer: placement, the PNG reader and writer, and refusals."""

import contextlib
import io
import os
import shutil
import struct
import sys
import tempfile
import unittest
import zlib
from pathlib import Path

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent.parent
sys.path.insert(0, str(ROOT / "tools"))

import atlas_pack  # noqa: E402


def rects(folder):
    out = {}
    for line in (Path(folder) / "atlas_rects.txt").read_text().splitlines():
        index, w, h, x, y = map(int, line.split())
        out[index] = (w, h, x, y)
    return out


class Packing(unittest.TestCase):
    def setUp(self):
        self.out = tempfile.mkdtemp(prefix="atlas-test-")
        self.addCleanup(shutil.rmtree, self.out)

    def pictures(self, sizes, splash=True):
        folder = tempfile.mkdtemp(prefix="atlas-src-", dir=self.out)
        if splash:
            sizes = dict(sizes)
            sizes[atlas_pack.SPLASH] = atlas_pack.SPLASH_SIZE
        for index, (w, h) in sizes.items():
            canvas = atlas_pack.Canvas(w, h, (index % 256, 7, 9))
            atlas_pack.write_png(Path(folder) / f"{index:03d}.png", w, h, canvas.rows)
        return folder

    def test_every_interface_picture_fits_without_overlap(self):
        self.assertEqual(atlas_pack.main(["x", "pack", str(ROOT / "ui" / "images"), self.out]), 0)
        placed = rects(self.out)
        self.assertEqual(len(placed), atlas_pack.COLOUR_LAST)
        self.assertEqual(placed[atlas_pack.SPLASH], (500, 258, 0, 0))
        self.assertEqual(placed[atlas_pack.ICON][:2], atlas_pack.ICON_SIZE)
        boxes = sorted(placed.values(), key=lambda r: (r[3], r[2]))
        for w, h, x, y in boxes:
            self.assertLessEqual(x + w, atlas_pack.ATLAS_WIDTH)
            self.assertLessEqual(y + h, atlas_pack.ATLAS_HEIGHT)
        for i, (w, h, x, y) in enumerate(boxes):
            for w2, h2, x2, y2 in boxes[i + 1:]:
                if y2 >= y + h:
                    break
                overlap = x < x2 + w2 and x2 < x + w and y < y2 + h2 and y2 < y + h
                self.assertFalse(overlap, f"{(w, h, x, y)} overlaps {(w2, h2, x2, y2)}")

    def test_atlas_holds_each_picture_at_its_rectangle(self):
        src = self.pictures({2: (16, 16), 3: (40, 24), 9: (64, 48)})
        self.assertEqual(atlas_pack.main(["x", "pack", src, self.out]), 0)
        width, height, rows = atlas_pack.read_png(Path(self.out) / "image_atlas.png")
        self.assertEqual((width, height), (atlas_pack.ATLAS_WIDTH, atlas_pack.ATLAS_HEIGHT))
        for index, (w, h, x, y) in rects(self.out).items():
            self.assertEqual(bytes(rows[y][3 * x:3 * x + 3]), bytes((index % 256, 7, 9)))
            self.assertEqual(bytes(rows[y + h - 1][3 * (x + w - 1):3 * (x + w)]),
                             bytes((index % 256, 7, 9)))
        header = (Path(self.out) / "atlas_rects.h").read_text()
        self.assertIn("{9, 64, 48,", header)

    def refused(self, src):
        """The packer's complaint about src, empty when it packed."""
        err = io.StringIO()
        with contextlib.redirect_stderr(err):
            status = atlas_pack.main(["x", "pack", src, self.out])
        return err.getvalue() if status == 1 else ""

    def test_refuses_what_it_cannot_place(self):
        cases = {
            "a name that is no index": ("splash.png", "named after their index"),
            "an index past the colour images": ("602.png", "no colour image has this index"),
        }
        for name, (file, reason) in cases.items():
            with self.subTest(name):
                src = self.pictures({})
                canvas = atlas_pack.Canvas(4, 4)
                atlas_pack.write_png(Path(src) / file, 4, 4, canvas.rows)
                self.assertIn(reason, self.refused(src))
        wrong_splash = self.pictures({}, splash=False)
        canvas = atlas_pack.Canvas(10, 10)
        atlas_pack.write_png(Path(wrong_splash) / "001.png", 10, 10, canvas.rows)
        self.assertIn("splash picture must be 500 x 258", self.refused(wrong_splash))
        too_many = self.pictures({i: (600, 600) for i in range(2, 12)})
        self.assertIn("do not fit", self.refused(too_many))


class PngFiles(unittest.TestCase):
    def test_reads_every_filter_and_drops_alpha(self):
        width, height = 5, 5
        pixels = [bytes((x * 40 + y, y * 50, (x * y * 13) % 256, 200)) for y in range(height)
                  for x in range(width)]
        rows = [b"".join(pixels[y * width:(y + 1) * width]) for y in range(height)]
        raw = b""
        prev = bytes(len(rows[0]))
        for y, row in enumerate(rows):
            kind = y  # none, sub, up, average, Paeth
            raw += bytes((kind,)) + self.filtered(kind, row, prev, 4)
            prev = row
        folder = tempfile.mkdtemp(prefix="png-test-")
        self.addCleanup(shutil.rmtree, folder)
        path = Path(folder) / "rgba.png"
        path.write_bytes(self.png(width, height, 6, raw))
        w, h, back = atlas_pack.read_png(path)
        self.assertEqual((w, h), (width, height))
        for y in range(height):
            expected = b"".join(p[:3] for p in pixels[y * width:(y + 1) * width])
            self.assertEqual(bytes(back[y]), expected, f"row {y}")

    def test_write_then_read_is_identity(self):
        canvas = atlas_pack.placeholder(42, 28, 28)
        folder = tempfile.mkdtemp(prefix="png-test-")
        self.addCleanup(shutil.rmtree, folder)
        atlas_pack.write_png(Path(folder) / "p.png", 28, 28, canvas.rows)
        w, h, rows = atlas_pack.read_png(Path(folder) / "p.png")
        self.assertEqual((w, h), (28, 28))
        self.assertEqual([bytes(r) for r in rows], [bytes(r) for r in canvas.rows])

    @staticmethod
    def filtered(kind, row, prev, bpp):
        out = bytearray()
        for i, value in enumerate(row):
            left = row[i - bpp] if i >= bpp else 0
            up = prev[i]
            corner = prev[i - bpp] if i >= bpp else 0
            predictor = [0, left, up, (left + up) // 2,
                         atlas_pack.paeth(left, up, corner)][kind]
            out.append((value - predictor) & 0xFF)
        return bytes(out)

    @staticmethod
    def png(width, height, colour_type, raw):
        def chunk(kind, body):
            return (struct.pack(">I", len(body)) + kind + body
                    + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))
        header = struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0)
        return (atlas_pack.PNG_SIGNATURE + chunk(b"IHDR", header)
                + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


if __name__ == "__main__":
    if len(sys.argv) > 1 and not sys.argv[1].startswith("-"):
        suite = unittest.defaultTestLoader.loadTestsFromName(sys.argv[1], sys.modules[__name__])
        result = unittest.TextTestRunner(stream=open(os.devnull, "w")).run(suite)
        for _, trace in result.failures + result.errors:
            sys.stderr.write(trace)
        sys.exit(0 if result.wasSuccessful() else 1)
    unittest.main()

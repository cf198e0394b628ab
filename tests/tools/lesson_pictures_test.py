#!/usr/bin/env python3
"""The pictures of the lesson pages: each one the image table holds is a real drawing, neither
a uniform fill nor the numbered placeholder it replaced. Writes a contact sheet of them to
lesson-pictures.png in the output folder (argument 1, default: the current folder)."""

import os
import re
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..")
sys.path.insert(0, os.path.join(ROOT, "tools"))

import atlas_pack  # noqa: E402
import uigen  # noqa: E402

UI = os.path.join(ROOT, "ui")
OUTPUT = "."


def lesson_pages():
    """The lesson pages of the page table, in its order."""
    with open(os.path.join(UI, "dialogs.ui"), encoding="utf-8") as f:
        return [uigen.LessonPage.parse(uigen.split_fields(line.strip(), number), number)
                for number, line in enumerate(f, 1) if line.startswith("page ")]


def pictures_in_item_order(page):
    """The pictures of a page's numbered items, in the order the page lays them out."""
    return [picture for _, picture in sorted((n, p) for n, p in page.slots if isinstance(n, int))]


def lesson_pictures():
    """Every picture the page lines name, in first-shown order."""
    names = []
    for page in lesson_pages():
        for _, picture in page.slots:
            if picture is not None and picture not in names:
                names.append(picture)
    return names


def image_indices():
    manifest = uigen.Manifest()
    manifest.parse_file(os.path.join(UI, "images.ui"))
    return {r.name: r for r in manifest.tables["images"]["records"] if r.name}


def picture_fault(index, width, height, rows):
    """Why a picture is not a real drawing; None when it is."""
    if len({bytes(r[i:i + 3]) for r in rows for i in range(0, len(r), 3)}) < 2:
        return "a uniform fill"
    if [bytes(r) for r in rows] == [bytes(r) for r in atlas_pack.placeholder(index, width,
                                                                            height).rows]:
        return "the numbered placeholder"
    return None


class LessonPictures(unittest.TestCase):
    def test_each_lesson_picture_in_the_table_is_drawn(self):
        records = image_indices()
        names = lesson_pictures()
        self.assertEqual(len(names), 163)
        sheet = []
        for name in names:
            record = records.get(name)
            if record is None or record.kind != "cimage" or record.reserved:
                continue
            path = os.path.join(UI, "images", "%03d.png" % record.index)
            with self.subTest(name):
                self.assertTrue(os.path.exists(path), path)
                width, height, rows = atlas_pack.read_png(path)
                self.assertIsNone(picture_fault(record.index, width, height, rows))
                sheet.append((width, height, rows))
        self.assertGreater(len(sheet), 0)
        write_sheet(sheet, os.path.join(OUTPUT, "lesson-pictures.png"))

    def test_the_states_of_a_step_read_in_the_order_the_lesson_makes_them(self):
        # A page lays its pictures out in item order, left to right; the captured states of a
        # solving lesson are numbered as it makes them, and an arrow leads to each later one.
        checked = 0
        for page in lesson_pages():
            order = pictures_in_item_order(page)
            states = [(i, int(m.group(2))) for i, m in
                      enumerate(re.fullmatch(r"(D[0-9]+Pict)([0-9]+)OEImage", p or "")
                                for p in order) if m]
            if len(states) < 2:
                continue
            checked += 1
            with self.subTest(page.name):
                numbers = [n for _, n in states]
                self.assertEqual(numbers, sorted(numbers))
                for i, _ in states[1:]:
                    self.assertEqual(order[i - 1], "RightArrowOEImage")
        self.assertEqual(checked, 5)

    def test_the_typing_lessons_pages_show_before_after_and_up_close(self):
        # Lesson A1's pictures (and the first ones of the lessons that start the same way) are
        # the notebook before a step, after it, and the statement up close: taken in that order,
        # they must stand in that order on every page that shows them.
        with open(os.path.join(HERE, "capture_lessons.cpp"), encoding="utf-8") as f:
            taken = [m.group(1) + "OEImage" for m in re.finditer(r"QV_PICTURE\((E1\d\w*)\)",
                                                                  f.read())]
        checked = 0
        for page in lesson_pages():
            shown = [picture for picture in pictures_in_item_order(page) if picture in taken]
            if not shown:
                continue
            checked += 1
            with self.subTest(page.name):
                self.assertEqual(len(shown), 3)
                self.assertEqual(shown, sorted(shown, key=taken.index))
        self.assertEqual(checked, 12)

    def test_captured_rows_begin_below_a_clear_margin(self):
        # A picture of a notebook's rows is cropped with a margin above its first statement;
        # what the rows above draw (a declaration's popup box reaches down a little) must not
        # stand in it as a stray line. The window and palette shots are whole windows.
        records = image_indices()
        checked = 0
        with open(os.path.join(HERE, "capture_lessons.cpp"), encoding="utf-8") as f:
            for line in f:
                m = re.search(r"QV_PICTURE\((\w+)\)", line)
                if m is None or line.startswith("#define") or "Look::WINDOW" in line \
                        or "shotPalette" in line:
                    continue
                record = records[m.group(1) + "OEImage"]
                path = os.path.join(UI, "images", "%03d.png" % record.index)
                _, _, rows = atlas_pack.read_png(path)
                with self.subTest(m.group(1)):
                    self.assertEqual(set(rows[0]), {255})
                checked += 1
        self.assertGreater(checked, 60)

    def test_refuses_a_uniform_fill_and_a_placeholder(self):
        grey = [bytearray(b"\x80\x80\x80" * 36) for _ in range(28)]
        self.assertEqual(picture_fault(70, 36, 28, grey), "a uniform fill")
        self.assertEqual(picture_fault(70, 36, 28, atlas_pack.placeholder(70, 36, 28).rows),
                         "the numbered placeholder")
        # Another index's placeholder is a drawing as far as this picture goes.
        self.assertIsNone(picture_fault(71, 36, 28, atlas_pack.placeholder(70, 36, 28).rows))


def write_sheet(pictures, path, width=640, gap=8):
    """Lays the pictures out in rows on a grey sheet."""
    places, x, y, row = [], gap, gap, 0
    for w, h, rows in pictures:
        if x + w + gap > width:
            x, y, row = gap, y + row + gap, 0
        places.append((x, y, w, h, rows))
        x, row = x + w + gap, max(row, h)
    sheet = atlas_pack.Canvas(width, y + row + gap, (200, 200, 200))
    for x, y, w, h, rows in places:
        for j in range(h):
            sheet.rows[y + j][3 * x:3 * (x + w)] = rows[j]
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    atlas_pack.write_png(path, sheet.width, sheet.height, sheet.rows)


if __name__ == "__main__":
    if len(sys.argv) > 1 and not sys.argv[1].startswith("-") and "." not in sys.argv[1]:
        OUTPUT = sys.argv.pop(1)
    unittest.main()

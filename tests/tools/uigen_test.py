#!/usr/bin/env python3
"""Tests of the interface generator: what it refuses and what it writes."""

import io
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))

import uigen  # noqa: E402

# A complete small description: one string, one dialog with a label and a button.
STRINGS = "table strings 2 string=2\nstring HelloString\nstring ByeString rid=0x10002\n"
ITEMS = ("table items 2 label=1 button=1\n"
         "label HelloLabel parent=HelloDialog\n"
         "button HelloOK parent=HelloDialog cb=HelloOKCB pending\n")
REST = ("table images 0\n"
        "table popups 0\n"
        "table menus 0\n"
        "table dialogs 1 dialog=1\n"
        "procedure xRegisterWidget integer\n"
        "procedure xDestroyWidget integer\n"
        "dialog HelloDialog rid=0x110001\n")
TEXTS = "HelloString = Hello\nByeString = Bye\nHelloLabel = Hi\nHelloOK = OK\n"


def uil_object(uil, name):
    """The text of one object of a UIL module."""
    start = uil.index("object %s :" % name)
    return uil[start:uil.index("\n};\n", start)]


class Generator(unittest.TestCase):
    def run_generator(self, strings=STRINGS, items=ITEMS, rest=REST, texts=TEXTS, files=None):
        folder = tempfile.mkdtemp(prefix="uigen-test-")
        self.addCleanup(shutil.rmtree, folder)
        for name, text in (files or {}).items():
            os.makedirs(os.path.dirname(os.path.join(folder, name)), exist_ok=True)
            with open(os.path.join(folder, name), "w", encoding="ascii") as f:
                f.write(text)
        paths = []
        for name, text in (("strings.ui", strings), ("items.ui", items), ("rest.ui", rest)):
            path = os.path.join(folder, name)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
            paths.append(path)
        texts_path = os.path.join(folder, "en.txt")
        with open(texts_path, "w", encoding="utf-8") as f:
            f.write(texts)
        out = os.path.join(folder, "out")
        result = subprocess.run([sys.executable, os.path.join(HERE, "..", "..", "tools",
                                                              "uigen.py"),
                                 "--manifest", *paths, "--texts", texts_path, "--out", out],
                                capture_output=True, text=True, check=False)
        return result, out

    # A 9 by 2 bitmap: two bytes a row, the first pixel in the low bit.
    BITMAP = ("#define dot_width 9\n#define dot_height 2\n"
              "static unsigned char dot_bits[] = {\n   0x01, 0x01, 0xff, 0x00};\n")

    def with_image(self, line):
        return REST.replace("table images 0\n", "table images 1 mimage=1\n" + line + "\n")

    def test_compiles_a_monochrome_bitmap(self):
        result, out = self.run_generator(rest=self.with_image("mimage DotOEImage bits=mono/dot.xbm"),
                                         files={"images/mono/dot.xbm": self.BITMAP})
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(os.path.join(out, "res_tables.cpp"), encoding="utf-8") as f:
            tables = f.read()
        self.assertIn("bits_DotOEImage[] = {0x01, 0x01, 0xff, 0x00};", tables)
        self.assertIn("image_DotOEImage{9, 2, 0, 0, bits_DotOEImage};", tables)

    def test_refuses_a_bitmap_that_disagrees(self):
        cases = [
            ("mimage DotOEImage size=8x2 bits=mono/dot.xbm", self.BITMAP, "its bitmap is 9x2"),
            ("mimage DotOEImage bits=mono/dot.xbm", self.BITMAP.replace(", 0x00}", "}"),
             "needs 4 bytes, not 3"),
            ("mimage DotOEImage bits=mono/dot.xbm", "dot", "not an X bitmap"),
        ]
        for line, bitmap, message in cases:
            with self.subTest(message):
                self.assert_refused(message, rest=self.with_image(line),
                                    files={"images/mono/dot.xbm": bitmap})

    def assert_refused(self, message, **parts):
        result, _ = self.run_generator(**parts)
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn(message, result.stderr)

    def test_accepts_a_complete_description(self):
        result, out = self.run_generator()
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(os.path.join(out, "rids.h"), encoding="utf-8") as f:
            rids = f.read()
        self.assertIn("constexpr int32_t rid_ByeString = 0x10002;", rids)
        self.assertIn("constexpr int32_t rid_HelloDialog = 0x110001;", rids)
        with open(os.path.join(out, "en.uil"), encoding="utf-8") as f:
            uil = f.read()
        # A pending callback stays in the file, and its button starts insensitive.
        self.assertIn("XmNactivateCallback = procedure HelloOKCB();", uil)
        self.assertIn("XmNsensitive = false;", uil)
        self.assertIn("XmNdestroyCallback = procedure xDestroyWidget(rid_HelloDialog);", uil)
        with open(os.path.join(out, "uid_callbacks.cpp"), encoding="utf-8") as f:
            self.assertNotIn('"HelloOKCB"', f.read())

    MENUS = ("table images 0\n"
             "table popups 0\n"
             "table menus 6 menubar=1 cascade=2 pulldown=2 menuitem=1\n"
             "menubar TheBar\n"
             "cascade FileMenu parent=TheBar\n"
             "pulldown %s parent=FileMenu\n"
             "cascade MoreMenu parent=%s\n"
             "pulldown MoreMenu_pd parent=MoreMenu\n"
             "menuitem MoreItem parent=MoreMenu_pd\n"
             "table dialogs 1 dialog=1\n"
             "procedure xRegisterWidget integer\n"
             "procedure xDestroyWidget integer\n"
             "dialog HelloDialog rid=0x110001\n")
    MENU_TEXTS = TEXTS + "FileMenu = File\nMoreMenu = More\nMoreItem = Item\n"

    def test_leaves_a_bar_cascades_pulldown_to_be_fetched_by_name(self):
        result, out = self.run_generator(rest=self.MENUS % ("FileMenu_pd", "FileMenu_pd"),
                                         texts=self.MENU_TEXTS)
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(os.path.join(out, "en.uil"), encoding="utf-8") as f:
            uil = f.read()
        # The bar's cascade names no pulldown; a cascade inside a pulldown keeps its own.
        self.assertNotIn("XmPulldownMenu FileMenu_pd;", uil)
        self.assertIn("object FileMenu_pd : XmPulldownMenu {", uil)
        self.assertIn("XmPulldownMenu MoreMenu_pd;", uil)

    def test_makes_an_inert_item_insensitive_and_names_it_for_the_program(self):
        rest = (self.MENUS % ("FileMenu_pd", "FileMenu_pd")).replace(
            "menuitem MoreItem parent=MoreMenu_pd", "menuitem MoreItem parent=MoreMenu_pd inert")
        result, out = self.run_generator(rest=rest, texts=self.MENU_TEXTS)
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(os.path.join(out, "en.uil"), encoding="utf-8") as f:
            uil = f.read()
        self.assertIn("XmNsensitive = false;", uil_object(uil, "MoreItem"))
        # Its callback is registered: the item is wired, only disabled.
        with open(os.path.join(out, "uid_callbacks.cpp"), encoding="utf-8") as f:
            self.assertIn('"MoreItemCB"', f.read())
        with open(os.path.join(out, "res_tables.cpp"), encoding="utf-8") as f:
            tables = f.read()
        with open(os.path.join(out, "rids.h"), encoding="utf-8") as f:
            rid = re.search(r"rid_MoreItem = (0x[0-9A-F]+);", f.read()).group(1)
        inert = tables[tables.index("bool xMenuItemInert"):]
        self.assertIn("case %s:" % rid, inert[:inert.index("}\n")])

    def test_an_item_without_the_mark_is_not_inert(self):
        result, out = self.run_generator(rest=self.MENUS % ("FileMenu_pd", "FileMenu_pd"),
                                         texts=self.MENU_TEXTS)
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(os.path.join(out, "en.uil"), encoding="utf-8") as f:
            self.assertNotIn("XmNsensitive", uil_object(f.read(), "MoreItem"))
        with open(os.path.join(out, "res_tables.cpp"), encoding="utf-8") as f:
            tables = f.read()
        self.assertNotIn("case 0x", tables[tables.index("bool xMenuItemInert"):])

    def test_refuses_an_inert_mark_outside_a_ready_menu_item(self):
        for rest in ((self.MENUS % ("FileMenu_pd", "FileMenu_pd")).replace(
                         "MoreItem parent=MoreMenu_pd", "MoreItem parent=MoreMenu_pd inert pending"),
                     (self.MENUS % ("FileMenu_pd", "FileMenu_pd")).replace(
                         "cascade MoreMenu parent=FileMenu_pd",
                         "cascade MoreMenu parent=FileMenu_pd inert")):
            with self.subTest(rest=rest):
                self.assert_refused("only a menu item that is not pending can be inert",
                                    rest=rest, texts=self.MENU_TEXTS)

    def test_refuses_a_bar_cascades_pulldown_named_otherwise(self):
        self.assert_refused("must be named FileMenu_pd",
                            rest=self.MENUS % ("FilePulldown", "FilePulldown"),
                            texts=self.MENU_TEXTS)

    def test_refuses_a_duplicate_name(self):
        self.assert_refused("duplicate name 'HelloString'",
                            strings="table strings 2 string=2\nstring HelloString\n"
                                    "string HelloString\n")

    def test_refuses_a_name_over_31_characters(self):
        long_name = "L" * 32
        self.assert_refused("longer than 31 characters",
                            strings="table strings 2 string=2\nstring %s\nstring ByeString\n"
                                    % long_name,
                            texts=TEXTS + "%s = x\n" % long_name)

    def test_accepts_a_name_of_31_characters(self):
        name = "L" * 31
        result, _ = self.run_generator(
            strings="table strings 2 string=2\nstring %s\nstring ByeString\n" % name,
            texts=TEXTS.replace("HelloString", uigen.cut_name(name)))
        self.assertEqual(result.returncode, 0, result.stderr)

    def test_cuts_names_of_28_to_31_characters(self):
        result, out = self.run_generator(
            strings="table strings 2 string=2\nstring StarterNotebookPurchaseButton\n"
                    "string ByeString\n",
            texts=TEXTS.replace("HelloString", "StarterNotebookPurchaseBuC5"))
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(os.path.join(out, "rids.h"), encoding="utf-8") as f:
            self.assertIn("rid_StarterNotebookPurchaseBuC5 = 0x10001;", f.read())

    def test_refuses_two_records_pinned_to_one_rid(self):
        self.assert_refused("pinned to both",
                            strings="table strings 2 string=2\nstring HelloString rid=0x10001\n"
                                    "string ByeString rid=0x10001\n")

    def test_refuses_a_record_that_misses_its_pinned_rid(self):
        self.assert_refused("lands at 0x10001",
                            strings="table strings 2 string=2\nstring HelloString rid=0x10002\n"
                                    "string ByeString\n")

    def test_refuses_a_table_count_mismatch(self):
        self.assert_refused("holds 2 records, not 3",
                            strings=STRINGS.replace("strings 2 string=2", "strings 3 string=2"))

    def test_refuses_a_type_count_mismatch(self):
        self.assert_refused("holds 1 label records, not 2",
                            items=ITEMS.replace("label=1 button=1", "label=2 button=1")
                            .replace("table items 2", "table items 2"))

    def test_refuses_a_string_without_text(self):
        self.assert_refused("no text for string ByeString",
                            texts=TEXTS.replace("ByeString = Bye\n", ""))

    def test_refuses_a_text_over_255_characters(self):
        self.assert_refused("longer than 255 characters",
                            texts=TEXTS.replace("= Bye", "= " + "b" * 256))


class LessonPages(unittest.TestCase):
    """Page lines expand to the page's dialog, labels, buttons and user items."""

    ITEMS = ("table items 15 label=5 button=5 useritem=5\n"
             "label HelloLabel parent=HelloDialog\n"
             "button HelloOK parent=HelloDialog cb=HelloOKCB\n"
             "pageitems\n")
    IMAGES = "table images 1 cimage=1\ncimage DotOEImage size=30x20\n"
    DIALOGS = ("table dialogs 3 dialog=3\n"
               "procedure xRegisterWidget integer\n"
               "procedure xDestroyWidget integer\n"
               "dialog HelloDialog rid=0x110001\n")
    PAGES = ("page P11 rid=0x110002 labels=1,7 stop=3_5022acf4 "
             "slots=4:DotOEImage,5:GoneOEImage,P11myExpr\n"
             "page R11 labels=1,R11note stop=10 slots=11:DotOEImage,12:DotOEImage\n")

    def generate(self, pages=PAGES, items=ITEMS, texts=TEXTS):
        rest = ("%stable popups 0\ntable menus 0\n%s%s"
                % (self.IMAGES, self.DIALOGS, pages))
        return Generator.run_generator(self, items=items, rest=rest, texts=texts)

    def read(self, out, name):
        with open(os.path.join(out, name), encoding="utf-8") as f:
            return f.read()

    def test_expands_a_page_into_its_dialog_items_and_callbacks(self):
        result, out = self.generate()
        self.assertEqual(result.returncode, 0, result.stderr)
        # The pages' constants are kept apart from the rest.
        self.assertNotIn("P11", self.read(out, "rids.h"))
        rids = self.read(out, "lesson_rids.h")
        self.assertIn("rid_P11Dialog = 0x110002;", rids)
        self.assertIn("rid_R11Dialog = 0x110003;", rids)
        tag = "%x" % zlib.crc32(b"P11/1")
        for name in ("P11dlgItem_1_" + tag, "P11dlgItem_3_5022acf4", "P11okbutton",
                     "P11myExpr", "R11dlgItem_10", "R11dlgItem_11", "R11note"):
            self.assertIn("rid_%s = " % name, rids)
        uil = self.read(out, "en.uil")
        self.assertIn("XmNactivateCallback = procedure P11okbuttonCB();", uil)
        self.assertIn("XmNactivateCallback = procedure P11dlgItem_3_5022acf4CB();", uil)
        # A picture item takes its picture's size.
        self.assertRegex(uil, r"object P11dlgItem_4_\w+ : XmDrawingArea \{\n    arguments \{\n"
                              r"(.*\n){2}        XmNwidth = 30;\n        XmNheight = 20;")
        table = self.read(out, "lesson_pages.cpp")
        # Slots in page order: a picture of the image table, one not made yet, the expression.
        slots = re.search(r"slots_P11\[\] = \{\n(.*?)\n\};", table, re.S).group(1).split("\n")
        self.assertEqual(len(slots), 3)
        self.assertIn('rid_DotOEImage, "DotOEImage", LessonItemKind::PICTURE', slots[0])
        self.assertIn(' 0, "GoneOEImage", LessonItemKind::PICTURE', slots[1])
        self.assertIn("{rid_P11myExpr, 0, nullptr, LessonItemKind::EXPRESSION}", slots[2])
        self.assertIn('{"P11", rid_P11Dialog, rid_P11okbutton, rid_P11dlgItem_3_5022acf4, '
                      "labels_P11, slots_P11}", table)
        # The R page has no tags; a page without a stop button gets no stop callback.
        self.assertIn("labels_R11[] = {rid_R11dlgItem_1, rid_R11note};", table)
        self.assertIn("void R11dlgItem_10CB(", table)
        self.assertIn("int32_t RunR11Dialog(LessonPageRecord& record) {", table)
        callbacks = self.read(out, "uid_callbacks.cpp")
        self.assertIn('{"P11okbuttonCB"', callbacks)
        self.assertIn('{"R11dlgItem_10CB"', callbacks)

    def test_lays_out_labels_pictures_and_buttons_without_overlap(self):
        result, out = self.generate()
        self.assertEqual(result.returncode, 0, result.stderr)
        uil = self.read(out, "en.uil")
        boxes = {}
        for name, body in re.findall(r"object (P11\w+) : \w+ \{\n(.*?)\n\};", uil, re.S):
            values = dict(re.findall(r"XmN(x|y|width|height) = (\d+);", body))
            boxes[name] = tuple(int(values.get(k, 0)) for k in ("x", "y", "width", "height"))
        dialog = boxes.pop("P11Dialog")
        self.assertEqual(len(boxes), 7)
        for name, (x, y, w, h) in boxes.items():
            self.assertTrue(0 < x and x + w <= dialog[2] and 0 < y and y + h <= dialog[3], name)
        names = sorted(boxes)
        for i, a in enumerate(names):
            for b in names[i + 1:]:
                ax, ay, aw, ah = boxes[a]
                bx, by, bw, bh = boxes[b]
                self.assertTrue(ax + aw <= bx or bx + bw <= ax or ay + ah <= by or by + bh <= ay,
                                "%s overlaps %s" % (a, b))

    def test_refuses_faulty_pages(self):
        cases = [
            ("page P11 labels=1,3 stop=3 slots=4:DotOEImage\n", "uses item 3 twice"),
            ("page P11 labels=1 slots=4\n", "slot 4 names no picture"),
            ("page P11 stop=3\n", "has no label"),
            ("page P11 labels=1 stop=x3\n", "stop=x3 is no item number"),
            ("page P11 labels=1 slots=%s\n"
             % ",".join("%d:DotOEImage" % n for n in range(2, 48)), "more than 45"),
            ("page P11 labels=1 colour=red\n", "unknown page field 'colour'"),
        ]
        for line, message in cases:
            with self.subTest(message):
                result, _ = self.generate(pages=line)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn(message, result.stderr)

    def test_refuses_pages_without_a_pageitems_line(self):
        result, _ = self.generate(items=self.ITEMS.replace("pageitems\n", ""))
        self.assertEqual(result.returncode, 1)
        self.assertIn("page P11 comes before the pageitems line", result.stderr)


class Names(unittest.TestCase):
    CASES = [
        ("StarterNotebookPurchaseButton", "StarterNotebookPurchaseBuC5"),
        ("xPrinterSetupdlgItem_3_5a9f547b", "xPrinterSetupdlgItem_3_5aA1"),
        ("A" * 27, "A" * 27),
        # 28 characters: the last three become two hex digits of their sum (3 x 66 = 0xC6).
        ("A" * 25 + "BBB", "A" * 25 + "C6"),
        # A tail summing to a multiple of 256 still gets two digits.
        ("A" * 25 + "\x80" * 4, "A" * 25 + "00"),
    ]

    def test_cuts_long_names_to_27_characters(self):
        for name, cut in self.CASES:
            with self.subTest(name=name):
                self.assertEqual(uigen.cut_name(name), cut)


class UilText(unittest.TestCase):
    def test_writes_latin1_as_decimal_escapes(self):
        self.assertEqual(uigen.uil_escape("l'H\u00f4pital"), "l\\39\\H\\244\\pital")

    def test_splits_long_texts_within_the_line_limit(self):
        text = "\u00e9" * 200
        literal = uigen.uil_string(text, "        ")
        for line in literal.split("\n"):
            self.assertLessEqual(len(line), 132)
        joined = "".join(piece.strip().strip("&").strip().strip("'")
                         for piece in literal.split("\n"))
        self.assertEqual(joined, "\\233\\" * 200)

    def test_refuses_characters_outside_latin1(self):
        with self.assertRaises(uigen.ManifestError):
            uigen.uil_escape("\u2264")

    def test_writes_accelerators_and_their_shown_text(self):
        self.assertEqual(uigen.accelerator("Ctrl+Shift+S"), ("Ctrl Shift<Key>s", "Ctrl+Shift+S"))
        self.assertEqual(uigen.accelerator("Ctrl+equal"), ("Ctrl<Key>equal", "Ctrl+="))

    def test_marks_the_mnemonic(self):
        self.assertEqual(uigen.split_mnemonic("Save &As..."), ("Save As...", "A"))
        self.assertEqual(uigen.split_mnemonic("Cut && Paste"), ("Cut & Paste", None))


def main(names):
    """Runs the named tests (all without names); prints only when one fails."""
    loader = unittest.TestLoader()
    module = sys.modules[__name__]
    suite = (loader.loadTestsFromNames(names, module) if names
             else loader.loadTestsFromModule(module))
    stream = io.StringIO()
    result = unittest.TextTestRunner(stream=stream, verbosity=0).run(suite)
    if not result.wasSuccessful():
        sys.stderr.write(stream.getvalue())
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

#!/usr/bin/env python3
"""Generates the interface file sources and the program's resource tables.

One description (the manifest files under ui/ and the texts of one language) yields:
  <lang>.uil        the UIL module that `uil` compiles into langs/<lang>.uid
  rids.uil          the rid constants for UIL
  rids.h            the rid constants and table counts for C++
  res_tables.cpp    the resource tables with their handler pointers and popup tables
  uid_callbacks.cpp the callback names registered with Mrm, bound to their functions
  en_texts.cpp      (with --texts-cpp) the string texts compiled in, for headless tests
  manifest_info.cpp (with --info-cpp) what the interface test fetches and may see pending

Manifest lines (one record a line, in table order; '#' starts a comment):
  table <name> <count> <type>=<count> ...     starts a table and states its counts
  procedure <Name> [integer] [pending]        declares a procedure the file names
  <type> <Name> [key=value ...] [flag ...]    one record
                                              (a menu item flagged 'inert' has no action yet:
                                              it is made insensitive and stays so)
  reserve <type> <count> | reserve <type> to=<rid>
                                              rows kept for later, making no widget
  page <P> [rid=<rid>] [rids=common] labels=<n>,... [stop=<n>[_<tag>]] [slots=<entry>,...]
                                              one lesson page (in the dialogs table)
  pageitems                                   the items of every page (in the items table)

A lesson page P expands to the dialog <P>Dialog, its labels, the go-on button <P>okbutton,
the stop button and its user items, laid out from the pictures' sizes. A slot entry is
<n>:<picture> for a picture item, <item name>:<picture> for a named picture item, or the name
of the page's expression item. Items are named <P>dlgItem_<n>_<tag>, the tag derived from the
page and number unless quoted (items of the R pages carry none). The page table, its runners
and the go-on and stop callbacks are written to lesson_pages.cpp and lesson_pages_gen.h.
The rid constants of the pages' items and dialogs, and of records marked rids=lesson, are
written to lesson_rids.h rather than rids.h; rids=common keeps a page's dialog in rids.h.

The pulldown of each cascade in a window menu bar (class XmMenuBar) is named <cascade>_pd and
is an object of its own, not a control of its cascade: the bar shows without it, and the
program fetches it once the window is up.
A monochrome image names its X bitmap with bits=<file>, a path under images/ beside the
manifest file; the bitmap gives the image its size and is compiled into the tables.

Texts: one 'Name = text' a line. In menu labels '&' marks the mnemonic ('&&' is '&').
Non-ASCII texts are UTF-8 in the file and written to UIL as Latin-1 escapes.

Standard library only.
"""

import argparse
import os
import re
import sys
import zlib

# type keyword -> (code, table, default widget class or None when it makes no widget)
TYPES = {
    "string": (1, "strings", None),
    "label": (2, "items", "XmLabel"),
    "etext": (3, "items", "XmTextField"),
    "button": (4, "items", "XmPushButton"),
    "checkb": (5, "items", "XmToggleButton"),
    "radiob": (6, "items", "XmToggleButton"),
    "mimage": (8, "images", None),
    "useritem": (9, "items", "XmDrawingArea"),
    "list": (10, "items", "XmDrawingArea"),
    "popup": (11, "popups", "XmPopupMenu"),
    "popupitem": (12, "popups", "XmPushButton"),
    "cascade": (13, "menus", "XmCascadeButton"),
    "menuitem": (14, "menus", "XmToggleButton"),
    "pulldown": (15, "menus", "XmPulldownMenu"),
    "menubar": (16, "menus", "XmMenuBar"),
    "dialog": (17, "dialogs", "XmFormDialog"),
    "optionmenu": (18, "items", "XmOptionMenu"),
    "optionitem": (19, "items", "XmPushButton"),
    "cimage": (21, "images", None),
    # a widget of the interface file with no record (separators, parts of compound dialogs)
    "widget": (0, None, None),
}
TABLE_ORDER = ["strings", "items", "images", "popups", "menus", "dialogs"]
# The table each type code indexes; type 7 has no records but shares the items table.
TABLE_OF_CODE = {code: table for code, table, _ in TYPES.values() if table}
TABLE_OF_CODE[7] = "items"

UIL_NAME_MAX = 31
UIL_LINE_MAX = 120
STRING_FIRST_RID = 0x10001
MAX_TEXT = 255


class ManifestError(Exception):
    pass


class Record:
    def __init__(self, kind, name, attrs, flags, where):
        self.kind = kind
        self.name = name
        self.attrs = attrs
        self.flags = flags
        self.where = where
        self.code = TYPES[kind][0] if kind in TYPES else 0
        self.table = TYPES[kind][1] if kind in TYPES else None
        self.index = 0
        self.children = []
        # the folder of the manifest file the record came from
        self.base = ""

    @property
    def rid(self):
        return (self.code << 16) | self.index

    @property
    def reserved(self):
        return self.name is None or "reserved" in self.flags

    @property
    def widget_class(self):
        default = "XmSeparator" if self.kind == "widget" else TYPES[self.kind][2]
        return self.attrs.get("class", default)

    @property
    def makes_widget(self):
        if self.kind == "widget":
            return True
        return not self.reserved and self.widget_class is not None


def cut_name(name):
    """Cuts a name longer than 27 characters to 25 plus two hex digits of its tail's sum."""
    if len(name) <= 27:
        return name
    tail = name[25:]
    return name[:25] + "%02X" % (sum(ord(c) for c in tail) % 256)


def parse_int(text, where):
    try:
        return int(text, 0)
    except ValueError:
        raise ManifestError("%s: not a number: %s" % (where, text))


def split_fields(line, where):
    fields = []
    pos = 0
    token = re.compile(r'\s*([A-Za-z0-9_.]+=)?("(?:[^"\\]|\\.)*"|\S+)')
    while pos < len(line):
        m = token.match(line, pos)
        if not m or not m.group(0).strip():
            break
        key, value = m.group(1), m.group(2)
        if value.startswith('"'):
            value = value[1:-1].replace('\\"', '"').replace("\\\\", "\\")
        fields.append((key[:-1] if key else None, value))
        pos = m.end()
    return fields


# A lesson page holds at most this many user items (the program's record has as many slots).
LESSON_SLOTS_MAX = 45
# Lesson page layout: content width, margins, gaps, button size.
PAGE_WIDTH = 460
PAGE_MARGIN = 12
PAGE_GAP = 8
PAGE_BUTTON = (96, 30)
# Labels: an average character width and a line height of the dialog font, in pixels.
LABEL_CHAR_WIDTH = 7
LABEL_LINE_HEIGHT = 17
# An expression item shows a small example notebook: a rule row and two statements under it
# take the page's width and three rows' height.
EXPRESSION_ITEM_SIZE = (PAGE_WIDTH, 84)


class LessonPage:
    """One lesson page: its labels, stop button and user items in slot order."""

    def __init__(self, name, where):
        self.name = name
        self.where = where
        self.rid = None
        # the header of the dialog's rid constant (its items' are always in lesson_rids.h)
        self.rids = "lesson"
        self.labels = []  # item numbers or names
        self.stop = None  # (number, tag or None)
        self.slots = []  # (item number or name, picture or None for the expression item)
        self.items = []  # the item records, once expanded
        self.dialog_record = None

    @property
    def dialog(self):
        return self.name + "Dialog"

    @property
    def okbutton(self):
        return self.name + "okbutton"

    @staticmethod
    def parse(fields, where):
        if len(fields) < 2 or not re.fullmatch(r"[A-Z][0-9]+", fields[1][1]):
            raise ManifestError("%s: a page needs a name such as A11" % where)
        page = LessonPage(fields[1][1], where)
        for key, value in fields[2:]:
            if key == "rid":
                page.rid = value
            elif key == "rids":
                if value not in ("common", "lesson"):
                    raise ManifestError("%s: rids=%s is neither common nor lesson" % (where, value))
                page.rids = value
            elif key == "labels":
                page.labels = [v for v in value.split(",") if v]
            elif key == "stop":
                m = re.fullmatch(r"([0-9]+)(?:_([0-9a-fA-F]{1,8}))?", value)
                if not m:
                    raise ManifestError("%s: stop=%s is no item number" % (where, value))
                page.stop = (int(m.group(1)), m.group(2))
            elif key == "slots":
                for entry in value.split(","):
                    item, colon, picture = entry.partition(":")
                    if not colon:
                        if not item.endswith("myExpr"):
                            raise ManifestError("%s: slot %s names no picture" % (where, entry))
                        page.slots.append((item, None))
                    else:
                        page.slots.append((int(item) if item.isdigit() else item, picture))
            else:
                raise ManifestError("%s: unknown page field '%s'" % (where, key or value))
        if not page.labels:
            raise ManifestError("%s: page %s has no label" % (where, page.name))
        if len(page.slots) > LESSON_SLOTS_MAX:
            raise ManifestError("%s: page %s has %d user items, more than %d"
                                % (where, page.name, len(page.slots), LESSON_SLOTS_MAX))
        numbers = [int(v) for v in page.labels if v.isdigit()]
        numbers += [n for n, _ in page.slots if isinstance(n, int)]
        if page.stop:
            numbers.append(page.stop[0])
        repeated = sorted({n for n in numbers if numbers.count(n) > 1})
        if repeated:
            raise ManifestError("%s: page %s uses item %d twice" % (where, page.name, repeated[0]))
        return page

    def item_name(self, item, tag=None):
        if not isinstance(item, int) and not item.isdigit():
            return item
        if self.name.startswith("R"):
            return "%sdlgItem_%s" % (self.name, item)
        if tag is None:
            # No program reads these tags; they only have to be fixed and distinct.
            tag = "%x" % zlib.crc32(("%s/%s" % (self.name, item)).encode("ascii"))
        return "%sdlgItem_%s_%s" % (self.name, item, tag)

    def number(self, item):
        """The item's place in the page's item list; named items go after the numbered."""
        if isinstance(item, int):
            return item
        return int(item) if item.isdigit() else 1000

    def item_lines(self):
        """(type, name, attributes) of every item, in item-number order."""
        out = []
        for label in self.labels:
            out.append((self.number(label), "label", self.item_name(label),
                        {"parent": self.dialog, "arg.alignment": "XmALIGNMENT_BEGINNING",
                         "arg.recomputeSize": "false"}))
        for item, picture in self.slots:
            handler = "LessonPictureHandler" if picture else "LessonExprItemHandler"
            attrs = {"parent": self.dialog, "handler": handler}
            if picture:
                attrs["picture"] = picture
            out.append((self.number(item), "useritem", self.item_name(item), attrs))
        out.sort(key=lambda e: e[0])
        lines = [(kind, name, attrs) for _, kind, name, attrs in out]
        lines.append(("button", self.okbutton,
                      {"parent": self.dialog, "cb": self.okbutton + "CB"}))
        if self.stop:
            name = self.item_name(self.stop[0], self.stop[1])
            lines.append(("button", name, {"parent": self.dialog, "cb": name + "CB"}))
        return lines

    def stop_name(self):
        return self.item_name(self.stop[0], self.stop[1]) if self.stop else None


def guess_picture_size(name):
    """The size a picture item takes while its picture is not in the image table yet."""
    if name.startswith("Keyboard"):
        return (36, 28)
    if name.endswith("16OEImage"):
        return (16, 16)
    if "Pict" in name or "Screen" in name:
        return (220, 120)
    if name in ("TheKeyboardOEImage", "ThePaletteOEImage"):
        return (160, 96)
    if name == "TheMouseOEImage":
        return (40, 56)
    return (48, 32)


def label_height(text, width):
    """The height a wrapped label needs for its text."""
    per_line = max(1, (width - 8) // LABEL_CHAR_WIDTH)
    lines, used = 1, 0
    for word in text.split():
        need = len(word) + (1 if used else 0)
        if used and used + need > per_line:
            lines, used = lines + 1, len(word)
        else:
            used += need
    return lines * LABEL_LINE_HEIGHT + 8


def layout_pages(manifest, texts):
    """Places every page's items: labels across the page, runs of pictures flowing in rows
    below them, in item order, and the buttons at the bottom right."""
    images = {r.name: r for r in manifest.tables["images"]["records"] if r.name}
    for page in manifest.pages:
        y = PAGE_MARGIN
        x, row_height = PAGE_MARGIN, 0
        for record in page.items:
            if record.kind == "button":
                continue
            if record.kind == "label":
                if row_height:
                    y += row_height + PAGE_GAP
                    x, row_height = PAGE_MARGIN, 0
                h = label_height(texts.get(record.name, ""), PAGE_WIDTH)
                record.attrs.update(x=str(PAGE_MARGIN), y=str(y), w=str(PAGE_WIDTH), h=str(h))
                y += h + PAGE_GAP
                continue
            picture = record.attrs.get("picture")
            if picture is None:
                w, h = EXPRESSION_ITEM_SIZE
            elif picture in images and "size" in images[picture].attrs:
                w, h = (int(v) for v in images[picture].attrs["size"].split("x"))
            else:
                w, h = guess_picture_size(picture)
            if x > PAGE_MARGIN and x + w > PAGE_MARGIN + PAGE_WIDTH:
                y += row_height + PAGE_GAP
                x, row_height = PAGE_MARGIN, 0
            record.attrs.update(x=str(x), y=str(y), w=str(w), h=str(h))
            x += w + PAGE_GAP
            row_height = max(row_height, h)
        if row_height:
            y += row_height + PAGE_GAP
        bw, bh = PAGE_BUTTON
        right = PAGE_MARGIN + PAGE_WIDTH
        buttons = [r for r in page.items if r.kind == "button"]
        for i, record in enumerate(buttons):
            record.attrs.update(x=str(right - (i + 1) * bw - i * PAGE_GAP), y=str(y + 4),
                                w=str(bw), h=str(bh))
        page.dialog_record.attrs.update(w=str(right + PAGE_MARGIN),
                                        h=str(y + 4 + bh + PAGE_MARGIN))


class Manifest:
    def __init__(self):
        self.tables = {}  # name -> dict(count, per_type, records)
        self.procedures = {}  # name -> dict(integer, pending)
        self.records = []
        self.by_name = {}
        self.pins = {}
        self.current = None
        self.base = ""
        self.pages = []
        self.pages_expanded = False

    def parse_file(self, path):
        self.base = os.path.dirname(os.path.abspath(path))
        with open(path, encoding="utf-8") as f:
            for number, raw in enumerate(f, 1):
                line = self._strip_comment_quoted(raw)
                if line:
                    self.parse_line(line, "%s:%d" % (path, number))

    @staticmethod
    def _strip_comment_quoted(raw):
        out, quoted = [], False
        for c in raw:
            if c == '"':
                quoted = not quoted
            if c == "#" and not quoted:
                break
            out.append(c)
        return "".join(out).strip()

    def parse_line(self, line, where):
        fields = split_fields(line, where)
        head = fields[0][1]
        if head == "table":
            self._table(fields, where)
        elif head == "procedure":
            self._procedure(fields, where)
        elif head == "reserve":
            self._reserve(fields, where)
        elif head == "page":
            self._page_dialog(fields, where)
        elif head == "pageitems":
            self._page_items(where)
        elif head in TYPES:
            self._record(head, fields, where)
        else:
            raise ManifestError("%s: unknown line kind '%s'" % (where, head))

    def _table(self, fields, where):
        if len(fields) < 3:
            raise ManifestError("%s: table needs a name and a count" % where)
        name = fields[1][1]
        if name not in TABLE_ORDER or name in self.tables:
            raise ManifestError("%s: unknown or repeated table '%s'" % (where, name))
        per_type = {}
        for key, value in fields[3:]:
            if key not in TYPES or TYPES[key][1] != name:
                raise ManifestError("%s: '%s' is no type of table %s" % (where, key, name))
            per_type[key] = parse_int(value, where)
        self.tables[name] = {"count": parse_int(fields[2][1], where), "per_type": per_type,
                             "records": [], "where": where}
        self.current = name

    def _procedure(self, fields, where):
        name = fields[1][1]
        flags = {value for key, value in fields[2:] if key is None}
        if name in self.procedures:
            raise ManifestError("%s: procedure '%s' declared twice" % (where, name))
        self.procedures[name] = {"integer": "integer" in flags, "pending": "pending" in flags}

    def _check_kind(self, kind, where):
        if kind == "widget":
            return
        if self.current is None or TYPES[kind][1] != self.current:
            raise ManifestError("%s: a %s record outside its table" % (where, kind))

    def _append(self, record):
        if record.table is None:
            if "rid" in record.attrs:
                raise ManifestError("%s: a widget without a record has no rid" % record.where)
            self.records.append(record)
            return
        table = self.tables[record.table]
        table["records"].append(record)
        record.index = len(table["records"])
        pin = record.attrs.get("rid")
        if pin is not None:
            self._check_pin(record, parse_int(pin, record.where))
        self.records.append(record)

    def _check_pin(self, record, pin):
        owner = self.pins.get(pin)
        if owner is not None:
            raise ManifestError("%s: rid 0x%X is pinned to both %s and %s"
                                % (record.where, pin, owner, record.name or "a reserved row"))
        self.pins[pin] = record.name or "a reserved row"
        if pin != record.rid:
            raise ManifestError("%s: %s is pinned to rid 0x%X but lands at 0x%X"
                                % (record.where, record.name, pin, record.rid))

    def _reserve(self, fields, where):
        if len(fields) < 3 or fields[1][1] not in TYPES:
            raise ManifestError("%s: reserve needs a type and a count or to=<rid>" % where)
        kind = fields[1][1]
        self._check_kind(kind, where)
        key, value = fields[2]
        if key is None and value == "rest":
            table = self.tables[self.current]
            have = sum(1 for r in table["records"] if r.kind == kind)
            count = table["per_type"].get(kind, 0) - have
        else:
            count = parse_int(value, where)
        if key == "to":
            count = (count & 0xFFFF) - len(self.tables[self.current]["records"]) - 1
            if count < 0:
                raise ManifestError("%s: reserve to 0x%X lies behind the table's end"
                                    % (where, parse_int(value, where)))
        for _ in range(count):
            self._append(Record(kind, None, {}, set(), where))

    def prescan_pages(self, paths):
        """Reads the page lines first: their items go to the items table, read before the
        dialogs table that holds the pages."""
        for path in paths:
            with open(path, encoding="utf-8") as f:
                for number, raw in enumerate(f, 1):
                    line = self._strip_comment_quoted(raw)
                    if line.startswith("page "):
                        where = "%s:%d" % (path, number)
                        page = LessonPage.parse(split_fields(line, where), where)
                        if any(p.name == page.name for p in self.pages):
                            raise ManifestError("%s: page %s given twice" % (where, page.name))
                        self.pages.append(page)

    def _page_items(self, where):
        if self.pages_expanded:
            raise ManifestError("%s: pageitems given twice" % where)
        self.pages_expanded = True
        for page in self.pages:
            for kind, name, attrs in page.item_lines():
                attrs = dict(attrs, rids="lesson")
                fields = [(None, kind), (None, name)] + [(k, v) for k, v in attrs.items()]
                self._record(kind, fields, where)
                page.items.append(self.by_name[cut_name(name)])

    def _page_dialog(self, fields, where):
        name = fields[1][1] if len(fields) > 1 else ""
        page = next((p for p in self.pages if p.name == name), None)
        if page is None or not self.pages_expanded:
            raise ManifestError("%s: page %s comes before the pageitems line" % (where, name))
        attrs = [("rid", page.rid)] if page.rid else []
        attrs.append(("rids", page.rids))
        self._record("dialog", [(None, "dialog"), (None, page.dialog)] + attrs, where)
        page.dialog_record = self.by_name[page.dialog]

    def _record(self, kind, fields, where):
        self._check_kind(kind, where)
        if len(fields) < 2 or fields[1][0] is not None:
            raise ManifestError("%s: a record needs a name" % where)
        name = fields[1][1]
        if len(name) > UIL_NAME_MAX:
            raise ManifestError("%s: name '%s' is longer than %d characters"
                                % (where, name, UIL_NAME_MAX))
        if not re.fullmatch(r"[A-Za-z_][A-Za-z0-9_]*", name):
            raise ManifestError("%s: '%s' is not a valid name" % (where, name))
        # The interface vocabulary keeps names to 27 characters.
        name = cut_name(name)
        if name in self.by_name:
            raise ManifestError("%s: duplicate name '%s' (first at %s)"
                                % (where, name, self.by_name[name].where))
        attrs = {k: v for k, v in fields[2:] if k is not None}
        flags = {v for k, v in fields[2:] if k is None}
        if "inert" in flags and (kind != "menuitem" or "pending" in flags):
            raise ManifestError("%s: only a menu item that is not pending can be inert" % where)
        record = Record(kind, name, attrs, flags, where)
        record.base = self.base
        self.by_name[name] = record
        self._append(record)

    def finish(self):
        for page in self.pages:
            if page.dialog_record is None:
                raise ManifestError("%s: page %s has no page line in the dialogs table"
                                    % (page.where, page.name))
        for name in TABLE_ORDER:
            if name not in self.tables:
                raise ManifestError("table %s is missing" % name)
            self._check_counts(name, self.tables[name])
        for record in self.records:
            if record.reserved:
                continue
            parent = record.attrs.get("parent")
            if parent is not None:
                if parent not in self.by_name:
                    raise ManifestError("%s: unknown parent '%s'" % (record.where, parent))
                self.by_name[parent].children.append(record)
        for record in self.records:
            record.children.sort(key=lambda c: "last" in c.flags)
            if self.fetched_later(record) and record.name != record.attrs["parent"] + "_pd":
                raise ManifestError("%s: the pulldown of menu bar cascade %s must be named %s_pd"
                                    % (record.where, record.attrs["parent"],
                                       record.attrs["parent"]))
        self._bind_callbacks()

    def fetched_later(self, record):
        """A pulldown of a cascade in a window's menu bar: the bar shows without it, and the
        program fetches it by name once the window is up."""
        if record.kind != "pulldown" or record.reserved:
            return False
        cascade = self.by_name.get(record.attrs.get("parent"))
        if cascade is None or cascade.kind != "cascade":
            return False
        bar = self.by_name.get(cascade.attrs.get("parent"))
        return bar is not None and bar.kind == "menubar" and bar.widget_class == "XmMenuBar"

    def _check_counts(self, name, table):
        records = table["records"]
        if len(records) != table["count"]:
            raise ManifestError("%s: table %s holds %d records, not %d"
                                % (table["where"], name, len(records), table["count"]))
        for kind, expected in table["per_type"].items():
            got = sum(1 for r in records if r.kind == kind)
            if got != expected:
                raise ManifestError("%s: table %s holds %d %s records, not %d"
                                    % (table["where"], name, got, kind, expected))

    def _bind_callbacks(self):
        """Collects every procedure the UIL names: declared ones and <item>CB of menu items."""
        for record in self.records:
            if not record.makes_widget:
                continue
            for proc in record_procedures(record):
                if proc not in self.procedures:
                    self.procedures[proc] = {"integer": False,
                                             "pending": "pending" in record.flags}
                elif "pending" in record.flags and record.kind == "menuitem":
                    self.procedures[proc]["pending"] = True

    def pending(self, proc):
        return self.procedures.get(proc, {}).get("pending", False)


def parse_call(text):
    m = re.fullmatch(r"([A-Za-z_][A-Za-z0-9_]*)(?:\((-?\w*)\))?", text)
    if not m:
        raise ManifestError("bad procedure call '%s'" % text)
    return m.group(1), m.group(2)


def record_callbacks(record):
    """(reason, procedure, argument) of every callback a record's widget carries."""
    out = []
    if record.kind == "menuitem":
        out.append(("XmNvalueChangedCallback", record.attrs.get("cb", cut_name(record.name) + "CB"),
                    None))
    elif "cb" in record.attrs:
        reason = {"etext": "XmNvalueChangedCallback", "checkb": "XmNvalueChangedCallback",
                  "radiob": "XmNvalueChangedCallback"}.get(record.kind, "XmNactivateCallback")
        proc, arg = parse_call(record.attrs["cb"])
        out.append((reason, proc, arg))
    if record.kind == "popupitem" and "cb" not in record.attrs:
        out.append(("XmNactivateCallback", "xPopupClickedCB", "rid_" + record.name))
    for key, value in record.attrs.items():
        if key.startswith("on."):
            proc, arg = parse_call(value)
            out.append(("XmN%sCallback" % key[3:], proc, arg))
    return out


def record_procedures(record):
    return [proc for _, proc, _ in record_callbacks(record)]


def uil_escape(text):
    out = []
    for ch in text:
        code = ord(ch)
        if code > 255:
            raise ManifestError("character U+%04X has no Latin-1 form" % code)
        if ch == "'" or ch == "\\" or code < 32 or code > 126:
            out.append("\\%d\\" % code)
        else:
            out.append(ch)
    return "".join(out)


def uil_string(text, indent):
    """A UIL string literal, split with '&' so that no line exceeds the compiler's limit."""
    escaped = uil_escape(text)
    pieces, width = [], UIL_LINE_MAX - len(indent) - 8
    while len(escaped) > width:
        cut = width
        # never split inside an escape such as \232\
        last = escaped.rfind("\\", 0, cut)
        if last != -1 and escaped.count("\\", 0, last) % 2 == 0:
            cut = last
        pieces.append(escaped[:cut])
        escaped = escaped[cut:]
    pieces.append(escaped)
    return (" &\n" + indent).join("'%s'" % p for p in pieces)


def read_texts(path):
    texts, order = {}, []
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            line = raw.rstrip("\n")
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            if " = " not in line and not line.rstrip().endswith(" ="):
                raise ManifestError("%s:%d: expected 'Name = text'" % (path, number))
            name, _, text = line.partition(" =")
            name, text = name.strip(), text[1:] if text.startswith(" ") else text
            if name in texts:
                raise ManifestError("%s:%d: text for '%s' given twice" % (path, number, name))
            texts[name] = text
            order.append(name)
    return texts, order


def check_texts(manifest, texts, path):
    for record in manifest.records:
        if record.kind == "string" and not record.reserved and record.name not in texts:
            raise ManifestError("%s: no text for string %s" % (path, record.name))
    for name, text in texts.items():
        if name not in manifest.by_name:
            raise ManifestError("%s: text for unknown record '%s'" % (path, name))
        if len(text) > MAX_TEXT:
            raise ManifestError("%s: text of %s is longer than %d characters"
                                % (path, name, MAX_TEXT))


def split_mnemonic(text):
    label, mnemonic, i = [], None, 0
    while i < len(text):
        if text[i] == "&" and i + 1 < len(text):
            if text[i + 1] == "&":
                label.append("&")
            elif mnemonic is None:
                mnemonic = text[i + 1]
                label.append(text[i + 1])
            i += 2
            continue
        label.append(text[i])
        i += 1
    return "".join(label), mnemonic


# Keys whose keysym name is not the character a menu shows.
SHOWN_KEYS = {"equal": "=", "minus": "-", "plus": "+", "slash": "/", "period": "."}


def accelerator(spec):
    """'Ctrl+Shift+S' -> ('Ctrl Shift<Key>s', 'Ctrl+Shift+S'); 'Ctrl+equal' shows 'Ctrl+='."""
    parts = spec.split("+")
    key = parts[-1]
    mods = " ".join(parts[:-1])
    keysym = key.lower() if len(key) == 1 else key
    shown = "+".join(parts[:-1] + [SHOWN_KEYS.get(key, key)])
    return "%s<Key>%s" % (mods, keysym), shown


class UilWriter:
    def __init__(self, manifest, texts, lang):
        self.m = manifest
        self.texts = texts
        self.lang = lang
        self.lines = []

    def emit(self, text=""):
        self.lines.append(text)

    def write(self):
        self.emit("! Generated from ui/; do not edit.")
        self.emit("module quorvane")
        self.emit("    version = 'v1.0'")
        self.emit("    names = case_sensitive")
        self.emit("include file 'rids.uil';")
        self.emit("procedure")
        for name in sorted(self.m.procedures):
            arg = "integer" if self.m.procedures[name]["integer"] else ""
            self.emit("    %s(%s);" % (name, arg))
        self.emit("value")
        for record in self.m.records:
            if record.kind == "string" and not record.reserved:
                self.emit("    %s : exported" % record.name)
                self.emit("        %s;" % uil_string(self.texts[record.name], "        "))
        for record in self.m.records:
            if record.makes_widget:
                self.object(record)
        self.emit("end module;")
        return "\n".join(self.lines) + "\n"

    def arguments(self, record):
        args = []
        text = self.texts.get(record.name)
        label_kinds = ("label", "button", "checkb", "radiob", "popupitem", "cascade",
                       "menuitem", "optionitem", "optionmenu")
        if text is not None and record.kind in label_kinds:
            label, mnemonic = split_mnemonic(text)
            args.append(("XmNlabelString", "\n            " + uil_string(label, "            ")))
            if mnemonic and record.kind in ("cascade", "menuitem", "popupitem", "button",
                                            "checkb"):
                args.append(("XmNmnemonic", "keysym(%s)" % uil_string(mnemonic, "")))
        if text is not None and record.kind == "widget":
            resource = "XmNtitleString" if record.widget_class == "XmScale" else "XmNlabelString"
            args.append((resource, uil_string(text, "            ")))
        if text is not None and record.kind == "dialog":
            args.append(("XmNdialogTitle", uil_string(text, "            ")))
        if text is not None and record.kind == "etext":
            args.append(("XmNvalue", uil_string(text, "            ")))
        if "accel" in record.attrs:
            translation, shown = accelerator(record.attrs["accel"])
            args.append(("XmNaccelerator", uil_string(translation, "")))
            args.append(("XmNacceleratorText", uil_string(shown, "")))
        if record.kind == "menuitem":
            args.append(("XmNindicatorOn", "true" if "check" in record.flags else "false"))
            args.append(("XmNvisibleWhenOff", "false"))
        if record.kind == "checkb" and record.attrs.get("parent", "").endswith("_pd"):
            args.append(("XmNvisibleWhenOff", "false"))
        if record.kind == "dialog":
            args.append(("XmNautoUnmanage", "false"))
            args.append(("XmNnoResize", "true"))
        for key, resource in (("x", "XmNx"), ("y", "XmNy"), ("w", "XmNwidth"),
                              ("h", "XmNheight")):
            if key in record.attrs:
                args.append((resource, str(parse_int(record.attrs[key], record.where))))
        for key, value in record.attrs.items():
            if key.startswith("arg."):
                args.append(("XmN" + key[4:], value))
        if self.any_pending(record) or "inert" in record.flags:
            args.append(("XmNsensitive", "false"))
        return args

    def any_pending(self, record):
        return any(self.m.pending(proc) for _, proc, _ in record_callbacks(record)
                   if proc not in ("xRegisterWidget", "xDestroyWidget"))

    def callbacks(self, record):
        create = []
        if record.table is not None:
            create.append("xRegisterWidget(rid_%s)" % record.name)
        out = []
        for reason, proc, arg in record_callbacks(record):
            call = "%s(%s)" % (proc, arg if arg is not None else "")
            if reason == "XmNcreateCallback":
                # An unregistered creation callback makes the whole fetch fail, so a pending
                # one is left out until its code exists.
                if not self.m.pending(proc):
                    create.append(call)
            else:
                out.append((reason, call))
        if record.kind == "dialog":
            out.append(("XmNdestroyCallback", "xDestroyWidget(rid_%s)" % record.name))
        result = []
        if len(create) == 1:
            result.append(("MrmNcreateCallback", "procedure " + create[0]))
        elif create:
            result.append(("MrmNcreateCallback",
                           "procedures {\n" + "".join("                %s;\n" % c for c in create)
                           + "            }"))
        for reason, call in out:
            result.append((reason, "procedure " + call))
        return result

    def object(self, record):
        self.emit("object %s : %s {" % (record.name, record.widget_class))
        args = self.arguments(record)
        if args:
            self.emit("    arguments {")
            for name, value in args:
                self.emit("        %s = %s;" % (name, value))
            self.emit("    };")
        children = [c for c in record.children
                    if c.makes_widget and not self.m.fetched_later(c)]
        if record.kind == "optionmenu":
            # An option menu shows its entries through a pulldown menu of its own.
            self.emit("    controls {")
            self.emit("        XmPulldownMenu %s_pd;" % record.name)
            self.emit("    };")
            children = []
        if children:
            self.emit("    controls {")
            for child in children:
                self.emit("        %s %s;" % (child.widget_class, child.name))
            self.emit("    };")
        callbacks = self.callbacks(record)
        if callbacks:
            self.emit("    callbacks {")
            for reason, call in callbacks:
                self.emit("        %s = %s;" % (reason, call))
            self.emit("    };")
        self.emit("};")
        if record.kind == "optionmenu":
            entries = [c for c in record.children if c.makes_widget]
            self.emit("object %s_pd : XmPulldownMenu {" % record.name)
            if entries:
                self.emit("    controls {")
                for entry in entries:
                    self.emit("        %s %s;" % (entry.widget_class, entry.name))
                self.emit("    };")
            self.emit("};")


def write_if_changed(path, text):
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    except OSError:
        pass
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(tmp, path)


def rids_uil(manifest):
    lines = ["! Generated from ui/; do not edit.", "value"]
    for record in manifest.records:
        if record.makes_widget and record.table is not None:
            lines.append("    rid_%s : %d;" % (record.name, record.rid))
    return "\n".join(lines) + "\n"


def rids_h(manifest):
    lines = ["#pragma once", "", "// Generated from ui/; do not edit.", "",
             "#include <cstdint>", "", "namespace qv {", ""]
    for name in TABLE_ORDER:
        table = manifest.tables[name]
        lines.append("constexpr int32_t RES_COUNT_%s = %d;" % (name.upper(), table["count"]))
        for kind, count in sorted(table["per_type"].items()):
            lines.append("constexpr int32_t RES_COUNT_%s_%s = %d;"
                         % (name.upper(), kind.upper(), count))
    lines.append("")
    for record in manifest.records:
        if record.name is not None and record.table is not None and not in_lesson_rids(record):
            lines.append("constexpr int32_t rid_%s = 0x%X;" % (record.name, record.rid))
    lines += ["", "} // namespace qv"]
    return "\n".join(lines) + "\n"


def in_lesson_rids(record):
    """The lesson pages' own records (and the pictures only they show) have their constants
    in lesson_rids.h, so that a change to the pages rebuilds only what uses them."""
    return record.attrs.get("rids", "common") == "lesson"


def lesson_rids_h(manifest):
    lines = ["#pragma once", "", "// Generated from ui/; do not edit.", "",
             "#include <cstdint>", "", "namespace qv {", ""]
    for record in manifest.records:
        if record.name is not None and record.table is not None and in_lesson_rids(record):
            lines.append("constexpr int32_t rid_%s = 0x%X;" % (record.name, record.rid))
    lines += ["", "} // namespace qv"]
    return "\n".join(lines) + "\n"


def c_string(text):
    out = []
    for ch in text.encode("latin-1"):
        if ch in (0x22, 0x5C):
            out.append("\\" + chr(ch))
        elif 32 <= ch < 127 and ch != 0x3F:
            out.append(chr(ch))
        else:
            out.append("\\%03o" % ch)
    return '"' + "".join(out) + '"'


def read_atlas(path):
    """'index width height x y' a line, as the atlas packer writes it."""
    rects = {}
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            fields = line.split()
            if not fields:
                continue
            if len(fields) != 5:
                raise ManifestError("%s:%d: expected 'index width height x y'" % (path, number))
            index, w, h, x, y = (int(v) for v in fields)
            rects[index] = (w, h, x, y)
    return rects


def apply_atlas(manifest, rects):
    """Gives every colour image the size and place the atlas has for its index."""
    for record in manifest.tables["images"]["records"]:
        if record.kind != "cimage" or record.index not in rects:
            continue
        w, h, x, y = rects[record.index]
        if "size" in record.attrs and record.attrs["size"] != "%dx%d" % (w, h):
            raise ManifestError("%s: %s is %s, but its picture in the atlas is %dx%d"
                                % (record.where, record.name, record.attrs["size"], w, h))
        record.attrs["size"] = "%dx%d" % (w, h)
        record.attrs["at"] = "%d,%d" % (x, y)


def read_xbm(path):
    """(width, height, bytes) of an X bitmap: rows padded to whole bytes, low bit first."""
    with open(path, encoding="ascii") as f:
        text = f.read()
    sizes = dict(re.findall(r"#define\s+\w*?_(width|height)\s+(\d+)", text))
    body = re.search(r"\{([^}]*)\}", text)
    if "width" not in sizes or "height" not in sizes or body is None:
        raise ManifestError("%s: not an X bitmap" % path)
    width, height = int(sizes["width"]), int(sizes["height"])
    try:
        data = [int(v, 16) for v in body.group(1).replace(",", " ").split()]
    except ValueError:
        raise ManifestError("%s: bitmap data is not hexadecimal" % path)
    if width <= 0 or height <= 0 or len(data) != (width + 7) // 8 * height \
            or any(v > 0xFF for v in data):
        raise ManifestError("%s: %dx%d needs %d bytes, not %d"
                            % (path, width, height, (width + 7) // 8 * height, len(data)))
    return width, height, data


def apply_bits(manifest):
    """Reads the bitmap of every monochrome image that names one; sizes must agree."""
    for record in manifest.tables["images"]["records"]:
        if record.kind != "mimage" or "bits" not in record.attrs:
            continue
        w, h, data = read_xbm(os.path.join(record.base, "images", record.attrs["bits"]))
        if "size" in record.attrs and record.attrs["size"] != "%dx%d" % (w, h):
            raise ManifestError("%s: %s is %s, but its bitmap is %dx%d"
                                % (record.where, record.name, record.attrs["size"], w, h))
        record.attrs["size"] = "%dx%d" % (w, h)
        record.bits = data


def image_symbol(record):
    return "image_%s" % (record.name or "%d" % record.index)


def res_tables_cpp(manifest):
    lines = ["// Generated from ui/; do not edit.", "", '#include "x11/menus.h"',
             '#include "x11/resources.h"', "",
             "namespace qv {", "",
             ]
    handlers = sorted({r.attrs["handler"] for r in manifest.records
                       if "handler" in r.attrs and "pending" not in r.flags
                       and not r.reserved})
    for handler in handlers:
        lines.append("void %s(int32_t message);" % handler)
    lines.append("")
    lines.append("namespace {")
    lines.append("")
    for record in manifest.records:
        if record.kind in ("popup", "optionmenu") and not record.reserved:
            entries = [c for c in manifest.records
                       if c.attrs.get("parent") == record.name and "value" in c.attrs]
            values = [str(len(entries)), "0"]
            for entry in entries:
                values += [str(parse_int(entry.attrs["value"], entry.where)),
                           "0x%X" % entry.rid]
            lines.append("constexpr int32_t popupTab_%s[] = {%s};"
                         % (record.name, ", ".join(values)))
        if record.kind in ("mimage", "cimage") and "size" in record.attrs:
            w, h = (parse_int(v, record.where) for v in record.attrs["size"].split("x"))
            x, y = (parse_int(v, record.where) for v in record.attrs.get("at", "0,0").split(","))
            bits = getattr(record, "bits", None)
            if bits is not None:
                lines.append("constexpr unsigned char bits_%s[] = {%s};"
                             % (record.name, ", ".join("0x%02x" % b for b in bits)))
            lines.append("constexpr ImageInfo %s{%d, %d, %d, %d, %s};"
                         % (image_symbol(record), w, h, x, y,
                            "bits_" + record.name if bits is not None else "nullptr"))
    lines += ["", "} // namespace", ""]
    lines += inert_items(manifest)
    for name in TABLE_ORDER:
        table = manifest.tables[name]
        lines.append("ResRecord _res_%s[%d] = {" % (name, table["count"] + 1))
        lines.append("    {%d, nullptr, nullptr, {}}," % table["count"])
        for record in table["records"]:
            lines.append("    {%d, %s, nullptr, %s}," % (record.code, c_string(record.name)
                                                      if record.name else "nullptr",
                                                      extra(record)))
        lines.append("};")
        lines.append("")
    lines.append("ResRecord* const _resTables[RES_TYPE_LAST + 1] = {")
    for code in range(0, 22):
        table = TABLE_OF_CODE.get(code)
        lines.append("    %s, // %d" % ("_res_" + table if table else "nullptr", code))
    lines += ["};", "", "} // namespace qv"]
    return "\n".join(lines) + "\n"


def inert_items(manifest):
    """The menu items without an action, which nothing may make sensitive."""
    rids = sorted(r.rid for r in manifest.records if "inert" in r.flags and not r.reserved)
    lines = ["bool xMenuItemInert(int32_t rid) {"]
    if rids:
        lines += ["    switch (rid) {"]
        lines += ["    case 0x%X:" % rid for rid in rids]
        lines += ["        return true;", "    default:", "        return false;", "    }"]
    else:
        lines += ["    (void)rid;", "    return false;"]
    return lines + ["}", ""]


def extra(record):
    if record.kind in ("mimage", "cimage") and "size" in record.attrs:
        return "{.image = &%s}" % image_symbol(record)
    if record.reserved:
        return "{}"
    if record.kind in ("useritem", "list") and "handler" in record.attrs \
            and "pending" not in record.flags:
        return "{.handler = &%s}" % record.attrs["handler"]
    if record.kind in ("popup", "optionmenu"):
        return "{.popupTab = popupTab_%s}" % record.name
    return "{}"


X_LAYER = ("xRegisterWidget", "xDestroyWidget", "xPopupClickedCB", "xHelpMenuMapCB",
           "xAboutButtonCB", "xContextHelpCB", "xColorSelectionCB")


def uid_callbacks_cpp(manifest):
    names = sorted(p for p, info in manifest.procedures.items()
                   if not info["pending"] and p not in X_LAYER)
    lines = ["// Generated from ui/; do not edit.", "", '#include "menus/callback_table.h"',
             "", "#include <array>", "", "#include <X11/Intrinsic.h>", "", "namespace qv {", ""]
    for name in names:
        lines.append("void %s(Widget, XtPointer, XtPointer);" % name)
    lines += ["", "namespace {", "",
              "const std::array<UidCallbackEntry, %d> entries = {{" % len(names)]
    for name in names:
        lines.append('    {"%s", reinterpret_cast<UidProcedure>(&%s)},' % (name, name))
    lines += ["}};", "", "} // namespace", "",
              "std::span<const UidCallbackEntry> xUidCallbackTable() {",
              "    return entries;", "}", "", "} // namespace qv"]
    return "\n".join(lines) + "\n"


def en_texts_cpp(manifest, texts):
    lines = ["// Generated from ui/; do not edit.", "", '#include "support/compiled_texts.h"',
             "", "#include <array>", "", "namespace qv::test {", "", "namespace {", "",
             "const std::array<CompiledText, %d> texts = {{" % manifest.tables["strings"]["count"]]
    for record in manifest.tables["strings"]["records"]:
        text = texts.get(record.name, "") if record.name else ""
        lines.append("    {0x%X, %s, %s}," % (record.rid, c_string(record.name or ""),
                                             c_string(text)))
    lines += ["}};", "", "} // namespace", "",
              "std::span<const CompiledText> xCompiledEnglishTexts() {", "    return texts;",
              "}", "", "} // namespace qv::test"]
    return "\n".join(lines) + "\n"


def info_cpp(manifest):
    fetch = [r for r in manifest.records
             if r.makes_widget and r.kind in ("dialog", "popup", "menubar")
             and r.attrs.get("parent") is None]
    widgets = [r for r in manifest.records if r.makes_widget and r.table is not None]
    pending = sorted(p for p, info in manifest.procedures.items() if info["pending"])
    lines = ["// Generated from ui/; do not edit.", "", '#include "support/manifest_info.h"',
             "", "#include <array>", "", "namespace qv::test {", "", "namespace {", "",
             "const std::array<ManifestObject, %d> topObjects = {{" % len(fetch)]
    lines += ['    {"%s", 0x%X},' % (r.name, r.rid) for r in fetch]
    lines += ["}};", "const std::array<ManifestObject, %d> widgetObjects = {{" % len(widgets)]
    lines += ['    {"%s", 0x%X},' % (r.name, r.rid) for r in widgets]
    lines += ["}};", "const std::array<const char*, %d> pendingNames = {{" % len(pending)]
    lines += ['    "%s",' % p for p in pending]
    lines += ["}};", "", "} // namespace", "",
              "std::span<const ManifestObject> xManifestTopObjects() {",
              "    return topObjects;", "}", "",
              "std::span<const ManifestObject> xManifestWidgets() {",
              "    return widgetObjects;", "}", "",
              "std::span<const char* const> xManifestPendingProcedures() {",
              "    return pendingNames;", "}", "", "} // namespace qv::test"]
    return "\n".join(lines) + "\n"


def lesson_pages_h(manifest):
    lines = ["#pragma once", "", "// Generated from ui/; do not edit.", "",
             '#include "lessons/lesson_pages.h"', "", "struct _WidgetRec;", "",
             "namespace qv {", "",
             "// The page runners: 1 when the go-on button ended the page, 0 otherwise."]
    lines += ["int32_t Run%sDialog(LessonPageRecord& record);" % p.name for p in manifest.pages]
    lines += ["", "// The go-on (1) and stop (0) buttons of the pages."]
    for page in manifest.pages:
        lines.append("void %sCB(_WidgetRec*, void*, void*);" % page.okbutton)
        if page.stop:
            lines.append("void %sCB(_WidgetRec*, void*, void*);" % page.stop_name())
    lines += ["", "} // namespace qv"]
    return "\n".join(lines) + "\n"


def lesson_pages_cpp(manifest):
    images = {r.name for r in manifest.tables["images"]["records"]
              if r.name and not r.reserved}
    lines = ["// Generated from ui/; do not edit.", "", '#include "gen/lesson_pages_gen.h"', "",
             '#include "dialogs/button_callbacks.h"', '#include "x11/runner_seam.h"',
             '#include "gen/lesson_rids.h"', '#include "gen/rids.h"', "", "namespace qv {",
             "namespace {", ""]
    for page in manifest.pages:
        labels = [r for r in page.items if r.kind == "label"]
        lines.append("constexpr int32_t labels_%s[] = {%s};"
                     % (page.name, ", ".join("rid_" + r.name for r in labels)))
        by_name = {r.name: r for r in page.items}
        entries = []
        for item, picture in page.slots:
            record = by_name[cut_name(page.item_name(item))]
            if picture is None:
                entries.append("{rid_%s, 0, nullptr, LessonItemKind::EXPRESSION}" % record.name)
            else:
                rid = "rid_" + picture if picture in images else "0"
                entries.append('{rid_%s, %s, "%s", LessonItemKind::PICTURE}'
                               % (record.name, rid, picture))
        if entries:
            lines.append("constexpr LessonSlot slots_%s[] = {" % page.name)
            lines += ["    %s," % e for e in entries]
            lines.append("};")
    lines += ["", "constexpr LessonPage pages[] = {"]
    for page in manifest.pages:
        stop = "rid_" + cut_name(page.stop_name()) if page.stop else "0"
        slots = "slots_%s" % page.name if page.slots else "{}"
        lines.append('    {"%s", rid_%s, rid_%s, %s, labels_%s, %s},'
                     % (page.name, page.dialog, page.okbutton, stop, page.name, slots))
    lines += ["};", "", "} // namespace", "",
              "std::span<const LessonPage> xLessonPages() {", "    return pages;", "}", ""]
    for index, page in enumerate(manifest.pages):
        lines += ["int32_t Run%sDialog(LessonPageRecord& record) {" % page.name,
                  '    return xRunDialogRunner("Run%sDialog", &record, [](void* data) {'
                  % page.name,
                  "        return ShowLessonPage(pages[%d], *static_cast<LessonPageRecord*>(data));"
                  % index,
                  "    });", "}"]
    for page in manifest.pages:
        lines += ["void %sCB(_WidgetRec*, void*, void*) {" % page.okbutton,
                  "    xSetDialogResult(1);", "}"]
        if page.stop:
            lines += ["void %sCB(_WidgetRec*, void*, void*) {" % page.stop_name(),
                      "    xSetDialogResult(0);", "}"]
    lines += ["", "} // namespace qv"]
    return "\n".join(lines) + "\n"


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--manifest", nargs="+", required=True, help="manifest files in order")
    parser.add_argument("--texts", required=True, help="texts of the language")
    parser.add_argument("--lang", default="en")
    parser.add_argument("--out", required=True, help="folder for the generated files")
    parser.add_argument("--atlas", help="the atlas packer's rectangles (index w h x y)")
    parser.add_argument("--texts-cpp", action="store_true")
    parser.add_argument("--info-cpp", action="store_true")
    parser.add_argument("--check", action="store_true", help="check only, write nothing")
    args = parser.parse_args(argv)
    try:
        manifest = Manifest()
        manifest.prescan_pages(args.manifest)
        for path in args.manifest:
            manifest.parse_file(path)
        manifest.finish()
        if args.atlas:
            apply_atlas(manifest, read_atlas(args.atlas))
        apply_bits(manifest)
        texts, _ = read_texts(args.texts)
        check_texts(manifest, texts, args.texts)
        layout_pages(manifest, texts)
        uil = UilWriter(manifest, texts, args.lang).write()
    except (ManifestError, OSError) as e:
        print("uigen: %s" % e, file=sys.stderr)
        return 1
    if args.check:
        return 0
    os.makedirs(args.out, exist_ok=True)
    out = lambda name: os.path.join(args.out, name)
    write_if_changed(out("%s.uil" % args.lang), uil)
    write_if_changed(out("rids.uil"), rids_uil(manifest))
    write_if_changed(out("rids.h"), rids_h(manifest))
    write_if_changed(out("lesson_rids.h"), lesson_rids_h(manifest))
    write_if_changed(out("res_tables.cpp"), res_tables_cpp(manifest))
    write_if_changed(out("uid_callbacks.cpp"), uid_callbacks_cpp(manifest))
    write_if_changed(out("lesson_pages_gen.h"), lesson_pages_h(manifest))
    write_if_changed(out("lesson_pages.cpp"), lesson_pages_cpp(manifest))
    if args.texts_cpp:
        write_if_changed(out("%s_texts.cpp" % args.lang), en_texts_cpp(manifest, texts))
    if args.info_cpp:
        write_if_changed(out("manifest_info.cpp"), info_cpp(manifest))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

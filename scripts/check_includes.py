#!/usr/bin/env python3
"""Checks that every project include points to its own layer or a lower one.

Layers, lowest first, as the architecture fixes them. A file of app/ belongs to the bottom
(the error stack, the assertion log and the small process services every layer uses) unless
it is one of the top files that start and run the program. Comments are not read, so an
include written after one counts and one commented out does not. Exits 1 and lists each
include that points upward and is not in ALLOWED below, and each listed file or header of
ALLOWED that no longer takes part in such an include.
"""
import argparse
import fnmatch
import pathlib
import re
import sys

from source_text import code_only

LAYERS = ["base", "framework", "x11", "editor", "math", "inttable", "numeric", "notebook",
          "display", "dialogs", "graph", "commands", "dispatch", "menus", "lessons", "plugin", "app"]
APP_TOP = set()

# Upward edges the design needs: (including files, included headers, reason). Files and
# headers are named one by one ("|" or a list separates them), so a new back edge is a
# deliberate line here. Headers are never a pattern; the including files are one only for
# the folders in SOURCE_FOLDER_PATTERNS, whose entries name their few headers.
ALLOWED = [
    ("framework/*",
     ["x11/forward.h",
      "x11/native_port.h",
      "x11/window_port.h",
      "x11/region.h",
      "x11/menus.h",
      "x11/graphics.h"],
     "a pane is a native port: panes and windows hand drawing, regions, menus and the display's "
     "pixel format to their X half"),
    ("editor/edit_commands.cpp|editor/edit_undo.cpp",
     "display/comment_edit.h|display/comment_commands.h",
     "the edited comment row is told of changes, shows the caret and hosts the editor's undo"),
    ("editor/nudge.cpp",
     "display/comment_edit.h",
     "a nudge drag ends by showing the edited comment's caret"),
    ("editor/unmark.cpp",
     "display/comment_edit.h",
     "an unmark ends by showing the edited comment's caret"),
    ("editor/insert_template.cpp",
     "display/comment_templates.h",
     "limits and variable names are built from the notebook's math objects and declarations"),
    ("editor/asian_words.cpp",
     "display/comment_edit.h",
     "typed multibyte text is revealed in the edited comment"),
    ("editor/edit_commands.cpp|editor/mouse.cpp",
     "display/palette_window.h",
     "the palette's style cell follows the selection after each command and mouse selection"),
    ("math/comment_rows.cpp",
     "display/comment_edit.h",
     "a disposed comment row stops being edited before its tree goes"),
    ("x11/font_table.cpp",
     "editor/text_style.h",
     "fonts are chosen for the editor's text styles"),
    ("editor/style_dialog.cpp",
     "commands/pref_dialogs.h",
     "the font, size and style command asks through its dialog"),
    ("editor/undeclared_name.cpp",
     "display/comment_edit.h",
     "whether a comment word names a declared variable is the notebook's answer"),
    ("notebook/file_writer.cpp",
     "display/symbol_chars.h",
     "a name's symbol characters are written as the keys that type them"),
    ("display/layout_rows.cpp|display/draw_rows.cpp|display/worded_rows.cpp",
     "graph/graph_rows.h",
     "graph and value-table rows are measured and drawn by graph code, and rows inside a graph "
     "wrap at its frame"),
    ("math/store.cpp",
     "notebook/graph_objects.h",
     "a copied graph marks its cached points to be computed again, and graph rows compare the "
     "settings they keep"),
    ("display/row_controls.cpp",
     "graph/graph_gestures.h|graph/graph_rows.h",
     "a press on a graph's frame or its own fields goes to the graph's controls"),
    ("display/row_controls.cpp",
     "graph/graph_image.h|graph/grid_resample.h",
     "a plot row's changed option draws its graph again, and a contour's resolution steps its "
     "grid"),
    ("display/right_click.cpp",
     "graph/graph_rows.h",
     "a right click on a graph takes its own fields, and its top-left cell shows the menu"),
    ("display/pointer_hints.cpp",
     "graph/graph_click.h",
     "over a graph the pointer and its help follow the frame's controls and plot area"),
    ("display/layout_rows.cpp|display/draw_rows.cpp",
     "graph/table_view.h",
     "value-table rows are measured and drawn by the table code"),
    ("display/click.cpp|display/right_click.cpp",
     "graph/table_edit.h",
     "a press (left or right) on a value table picks its cell, and keys typed into the cell "
     "editor go to it"),
    ("display/comment_paste.cpp",
     "graph/table_transfer.h",
     "pasted columns of numbers become a value table"),
    (["math/conclusions.cpp",
     "math/declarations.cpp",
     "math/isolate.cpp",
     "math/knowledge.cpp",
     "math/manip_driver.cpp",
     "math/rederive.cpp",
     "math/rule_rows.cpp",
     "math/theory.cpp",
     "math/wrap_core.cpp",
     "math/apply.cpp"],
     "display/invalidate.h",
     "a command marks the rows it changed for layout and redraw"),
    (["math/apply.cpp",
     "math/declarations.cpp",
     "math/isolate.cpp",
     "math/knowledge.cpp",
     "math/manip_driver.cpp",
     "math/rederive.cpp",
     "math/rule_rows.cpp",
     "math/theory.cpp"],
     "display/highlight.h",
     "a command hides the selection highlight while it changes rows"),
    ("math/apply.cpp",
     "display/command_codes.h",
     "the macro commands and Apply name the selection moves and commands they send"),
    (["math/apply.cpp",
     "commands/manip_macros.cpp",
     "commands/newton_macro.cpp",
     "commands/rationalize.cpp",
     "commands/reduce_root.cpp"],
     "dispatch/dispatch.h",
     "the macro commands and Apply send their steps through the dispatcher"),
    ("math/error_obj.cpp",
     "display/draw.h|display/layout.h|display/port_scope.h",
     "the object an error names is laid out and drawn inside the alert"),
    ("math/apply.cpp",
     "display/operator_insert.h",
     "Apply types the operators of a recorded step as the keys would"),
    ("math/store.cpp",
     "display/pix_hash.h",
     "a freed row's cached picture is dropped"),
    ("math/store.cpp",
     "graph/animation.h",
     "a disposed graph stops turning and leaves no animation pointing at it"),
    (["notebook/file_reader.cpp",
     "notebook/notebook.cpp",
     "notebook/outline.cpp",
     "notebook/undo.cpp"],
     "display/invalidate.h",
     "a changed notebook marks its rows for layout and redraw"),
    (["notebook/notebook.cpp",
     "notebook/outline.cpp",
     "notebook/selection.cpp",
     "notebook/undo.cpp"],
     "display/highlight.h",
     "the selection highlight is hidden while rows change"),
    ("notebook/notebook.cpp",
     "display/notebook_fonts.h",
     "a notebook installs its fonts for the display"),
    ("notebook/notebook.cpp|notebook/selection.cpp",
     "display/comment_edit.h",
     "comments are edited by the display's text editing"),
    ("notebook/notebook.cpp",
     "display/comment_rows.h",
     "a notebook lays out its comment rows again when asked to refresh them"),
    ("notebook/file_reader.cpp",
     "display/styled_text.h",
     "a comment in the older raw form is rebuilt from its text and style runs"),
    ("notebook/outline.cpp",
     "display/indent_slide.h",
     "a collapsed sum that shows another term slides the old one out of view"),
    ("display/text_edit.cpp",
     "graph/table_edit.h",
     "deleting the whole text of a value table's cell editor empties the cell or its line"),
    ("display/page_breaks.cpp",
     "graph/graph_rows.h",
     "a framed graph keeps its frame, animation controls and title together on a page"),
]

SOURCE_FOLDER_PATTERNS = {"framework/*", "x11/*"}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z0-9_]+)/([a-z0-9_]+)\.h"', re.M)


def layer_of(folder, stem):
    if folder in ("menus", "lessons"):
        return "menus"
    return folder


def alternatives(field):
    return field.split("|") if isinstance(field, str) else list(field)


def matching(name, field):
    """The alternative of field that name matches, or None."""
    for pattern in alternatives(field):
        if fnmatch.fnmatchcase(name, pattern):
            return pattern
    return None


def allowed_entry(source, header):
    """(entry index, source alternative, header alternative) of the edge, or None."""
    for index, (sources, headers, _) in enumerate(ALLOWED):
        source_match = matching(source, sources)
        header_match = matching(header, headers)
        if source_match is not None and header_match is not None:
            return index, source_match, header_match
    return None


def entry_problems():
    """Entries that allow more than named files and headers."""
    problems = []
    for sources, headers, reason in ALLOWED:
        for header in alternatives(headers):
            if any(c in header for c in "*?["):
                problems.append(f"allowed edge names headers by a pattern: {header}")
        for source in alternatives(sources):
            if any(c in source for c in "*?[") and source not in SOURCE_FOLDER_PATTERNS:
                problems.append(f"allowed edge names files by a pattern: {source}")
        if not reason:
            problems.append(f"allowed edge without a reason: {sources} -> {headers}")
    return problems


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", type=pathlib.Path,
                        default=pathlib.Path(__file__).resolve().parent.parent,
                        help="the source tree to check (the one holding this script by default)")
    root = parser.parse_args(argv).root / "src"
    used = set()
    problems = entry_problems()
    for path in sorted(root.rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        relative = path.relative_to(root).as_posix()
        folder = relative.split("/")[0]
        here = layer_of(folder, path.stem)
        text = code_only(path.read_text(errors="replace"), keep_strings=True)
        for match in INCLUDE.finditer(text):
            there = layer_of(match.group(1), match.group(2))
            if there not in LAYERS or here not in LAYERS:
                continue
            if LAYERS.index(there) <= LAYERS.index(here):
                continue
            header = f"{match.group(1)}/{match.group(2)}.h"
            entry = allowed_entry(relative, header)
            if entry is not None:
                index, source_match, header_match = entry
                used.add((index, "source", source_match))
                used.add((index, "header", header_match))
                continue
            problems.append(f"{relative}: includes {header} ({here} -> {there})")
    for index, (sources, headers, _) in enumerate(ALLOWED):
        for side, field in (("source", sources), ("header", headers)):
            for name in alternatives(field):
                if (index, side, name) not in used:
                    problems.append(f"allowed edge no longer used, remove {name} from: "
                                    f"{'|'.join(alternatives(sources))} -> "
                                    f"{'|'.join(alternatives(headers))}")
    for line in problems:
        print(line)
    if problems:
        print(f"include check: {len(problems)} problem(s)")
        return 1
    print("include check: no include points to a higher layer outside the allowed edges")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

#!/usr/bin/env python3
"""Checks that every project include points to its own layer or a lower one.

Layers, lowest first, as the architecture fixes them. A file of app/ belongs to the bottom
(the error stack, the assertion log and the small process services every layer uses) unless
it is one of the top files that start and run the program. Exits 1 and lists each include
that points upward and is not in ALLOWED below.
"""
import fnmatch
import pathlib
import re
import sys

LAYERS = ["app-base", "framework", "x11", "editor", "math", "inttable", "numeric", "notebook",
          "display", "graph", "dialogs", "plugin", "app-top"]
APP_TOP = {"main", "start_up", "run_loop", "browser_launcher"}

# Upward edges the design needs: (including files, included headers, reason), as shell
# patterns; "|" separates alternatives. Anything else that points upward fails the check,
# so a new back edge is a deliberate line here.
ALLOWED = [
    ("app/error_stack.cpp", "framework/string_resources.h",
     "an error's message is a string resource of the interface file"),
    ("app/process_services.*", "x11/graphics.h",
     "the abort poll reads the display's key queue"),
    ("app/process_services.h", "framework/seam.h",
     "the abort poll's key source is a runtime provider that tests replace"),
    ("app/crash_handler.cpp", "app/browser_launcher.h",
     "the crash page is opened in the browser"),
    ("framework/*",
     "x11/forward.h|x11/native_port.h|x11/window_port.h|x11/region.h|x11/menus.h|x11/graphics.h",
     "a pane is a native port: panes and windows hand drawing, regions, menus and the "
     "display's pixel format to their X half"),
    ("x11/*",
     "dialogs/app_dialogs.h|dialogs/runner_seam.h|dialogs/language_dialog.h|"
     "dialogs/callback_table.h",
     "alerts, the file and language dialogs run through the runners' declarations, and the "
     "interface file registers the callback table"),
    ("x11/dialog.cpp", "graph/animation.h", "a modal dialog first stops a running animation"),
    ("x11/font_table.cpp", "editor/text_style.h", "fonts are chosen for the editor's text styles"),
    ("x11/expr_pixmap.*", "editor/forward.h|editor/expr.h|editor/layout.h",
     "an editor tree is rendered into a picture for copying and for palette buttons"),
    ("notebook/file_writer.cpp", "display/symbol_chars.h",
     "a name's symbol characters are written as the keys that type them"),
    ("x11/help.cpp", "app/browser_launcher.h", "web help opens in the browser"),
    ("math/*", "display/*",
     "the engine marks rows for redraw and highlights them through display's entry points"),
    ("math/*", "dialogs/*", "the engine asks its questions through the runners' declarations"),
    ("math/integration.cpp", "inttable/int_table.h|inttable/int_table_search.h",
     "an integral the engine's own rules leave unsolved is looked up in the built-in table, "
     "which is built from the engine's objects and so sits above it"),
    ("math/*", "notebook/*",
     "the engine acts on the current notebook's rows, selection and undo record"),
    ("math/*", "numeric/*", "engine code takes numeric values from numeric evaluation"),
    ("math/conclusions.cpp", "graph/recompute.h",
     "a changed conclusion recomputes the graphs drawn from it"),
    ("numeric/*", "notebook/*",
     "numeric evaluation reads the ranges and error objects of notebook rows"),
    ("notebook/*", "display/*",
     "a notebook redraws, highlights and edits comments through display's entry points"),
    ("notebook/undo.cpp", "graph/animation.h", "undo first stops a running animation"),
    ("display/layout_rows.cpp|display/draw_rows.cpp", "graph/graph_rows.h",
     "graph and value-table rows are measured and drawn by graph code"),
]

INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z0-9_]+)/([a-z0-9_]+)\.h"', re.M)


def layer_of(folder, stem):
    if folder == "app":
        return "app-top" if stem in APP_TOP else "app-base"
    return folder


def matches(name, patterns):
    return any(fnmatch.fnmatchcase(name, p) for p in patterns.split("|"))


def allowed_entry(source, header):
    for index, (sources, headers, _) in enumerate(ALLOWED):
        if matches(source, sources) and matches(header, headers):
            return index
    return None


def main():
    root = pathlib.Path(__file__).resolve().parent.parent / "src"
    used = set()
    problems = []
    for path in sorted(root.rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        relative = path.relative_to(root).as_posix()
        folder = relative.split("/")[0]
        here = layer_of(folder, path.stem)
        for match in INCLUDE.finditer(path.read_text(errors="replace")):
            there = layer_of(match.group(1), match.group(2))
            if there not in LAYERS or here not in LAYERS:
                continue
            if LAYERS.index(there) <= LAYERS.index(here):
                continue
            header = f"{match.group(1)}/{match.group(2)}.h"
            entry = allowed_entry(relative, header)
            if entry is not None:
                used.add(entry)
                continue
            problems.append(f"{relative}: includes {header} ({here} -> {there})")
    for index, (source, header, _) in enumerate(ALLOWED):
        if index not in used:
            problems.append(f"allowed edge no longer used, remove it: {source} -> {header}")
    for line in problems:
        print(line)
    if problems:
        print(f"include check: {len(problems)} problem(s)")
        return 1
    print("include check: no include points to a higher layer outside the allowed edges")
    return 0


if __name__ == "__main__":
    sys.exit(main())

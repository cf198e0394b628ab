#!/usr/bin/env python3
"""Checks that every project include points to its own layer or a lower one.

Layers, lowest first, as the architecture fixes them: one folder each. An include is judged by
the file it names, whatever its spelling ("folder/file.h", <folder/file.h>, "../folder/file.h",
a name beside the including file) and whatever its kind (a header, an included .cpp or .inc).
Comments are not read, so an include written after one counts and one commented out does not.
Exits 1 and lists each include that points upward and is not in ALLOWED below, each include
from the engine into the X layer or the editor (FORBIDDEN), each listed file or header of
ALLOWED that no longer takes part in such an include, allowed edges between more than
MAX_FOLDER_PAIRS pairs of folders, and each circle of includes that joins files of different
folders (a file and its header count as one; files of one folder may call each other).
"""
import argparse
import fnmatch
import os
import pathlib
import re
import sys

from source_text import code_only

# The menus' callback table registers the lessons' item callbacks: menus rank above lessons.
LAYERS = ["base", "framework", "x11", "editor", "math", "inttable", "numeric", "notebook",
          "display", "dialogs", "graph", "commands", "dispatch", "lessons", "menus", "plugin", "app"]

# Includes the ranks alone would let through: the engine builds as a library that links no X,
# so it never includes the X layer, nor the editor, which uses it. Both rank below the engine,
# where the framework's ports (which name their X half) need the X layer.
ENGINE = ("math", "inttable", "numeric")
FORBIDDEN = {(engine, folder) for engine in ENGINE for folder in ("x11", "editor")}

# Upward edges the design needs: (including files, included headers, reason). Files and
# headers are named one by one ("|" or a list separates them), so a new back edge is a
# deliberate line here. Headers are never a pattern; the including files are one only for
# the folders in SOURCE_FOLDER_PATTERNS, whose entries name their few headers.
ALLOWED = [
    ("framework/graph_port.h|framework/measure_port.h",
     "x11/forward.h",
     "a port names its X half (the native port base, pixmaps, regions) by declaration only"),
    ("framework/pixel_format.cpp",
     "x11/graphics.h",
     "a picture's pixels take the pixel format of the X connection's display"),
]

SOURCE_FOLDER_PATTERNS = {"framework/*", "x11/*"}

# A lower layer reaches a higher one through a seam; the allowed edges stay between this many
# pairs of folders at most.
MAX_FOLDER_PAIRS = 3

# Both spellings of an include; the name is resolved to a file before it is judged.
INCLUDE = re.compile(r'^\s*#\s*include\s*(?:"([^"\n]+)"|<([^>\n]+)>)', re.M)

# The kinds of file the check reads; an included file is judged whatever its kind.
SOURCE_SUFFIXES = {".h", ".hh", ".hpp", ".hxx", ".inc", ".ipp", ".tcc", ".c", ".cc", ".cpp",
                   ".cxx"}


def resolved(root, path, name, quoted):
    """The file of src/ an include names, relative to src/, or None for one outside src/ (a
    system or generated header). A quoted name is looked up beside the including file first,
    as the compiler does; both forms then on the include path, which holds src/."""
    bases = [path.parent, root] if quoted else [root]
    for base in bases:
        candidate = pathlib.Path(os.path.normpath(base / name))
        try:
            relative = candidate.relative_to(root).as_posix()
        except ValueError:
            continue
        if "/" in relative and candidate.is_file():
            return relative
    return None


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


def folder_circles(edges):
    """The circles of the include graph (module -> modules it includes) that join modules of
    more than one folder, each as a sorted list of modules."""
    index, low, on_stack, stack, found = {}, {}, set(), [], []
    for start in sorted(edges):
        if start in index:
            continue
        # Tarjan's strongly connected components, iteratively: the graph is deep.
        work = [(start, iter(sorted(edges.get(start, ()))))]
        index[start] = low[start] = len(index)
        stack.append(start)
        on_stack.add(start)
        while work:
            node, successors = work[-1]
            advanced = False
            for successor in successors:
                if successor not in index:
                    index[successor] = low[successor] = len(index)
                    stack.append(successor)
                    on_stack.add(successor)
                    work.append((successor, iter(sorted(edges.get(successor, ())))))
                    advanced = True
                    break
                if successor in on_stack:
                    low[node] = min(low[node], index[successor])
            if advanced:
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                component = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    component.append(member)
                    if member == node:
                        break
                if len({member.split("/")[0] for member in component}) > 1:
                    found.append(sorted(component))
    return sorted(found)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", type=pathlib.Path,
                        default=pathlib.Path(__file__).resolve().parent.parent,
                        help="the source tree to check (the one holding this script by default)")
    root = parser.parse_args(argv).root / "src"
    used = set()
    folder_pairs = set()
    modules = {}
    problems = entry_problems()
    for path in sorted(root.rglob("*")):
        if path.suffix not in SOURCE_SUFFIXES or not path.is_file():
            continue
        relative = path.relative_to(root).as_posix()
        here = relative.split("/")[0]
        text = code_only(path.read_text(errors="replace"), keep_strings=True)
        module = relative.rsplit(".", 1)[0]
        for match in INCLUDE.finditer(text):
            quoted = match.group(1) is not None
            header = resolved(root, path, match.group(1) if quoted else match.group(2), quoted)
            if header is None:
                continue
            included = header.rsplit(".", 1)[0]
            if included != module:
                modules.setdefault(module, set()).add(included)
            there = header.split("/")[0]
            if there not in LAYERS or here not in LAYERS:
                continue
            if (here, there) in FORBIDDEN:
                problems.append(f"{relative}: includes {header} ({here} -> {there}, never)")
                continue
            if LAYERS.index(there) <= LAYERS.index(here):
                continue
            entry = allowed_entry(relative, header)
            if entry is not None:
                index, source_match, header_match = entry
                used.add((index, "source", source_match))
                used.add((index, "header", header_match))
                folder_pairs.add((here, there))
                continue
            problems.append(f"{relative}: includes {header} ({here} -> {there})")
    for index, (sources, headers, _) in enumerate(ALLOWED):
        for side, field in (("source", sources), ("header", headers)):
            for name in alternatives(field):
                if (index, side, name) not in used:
                    problems.append(f"allowed edge no longer used, remove {name} from: "
                                    f"{'|'.join(alternatives(sources))} -> "
                                    f"{'|'.join(alternatives(headers))}")
    if len(folder_pairs) > MAX_FOLDER_PAIRS:
        pairs = ", ".join(f"{a} -> {b}" for a, b in sorted(folder_pairs))
        problems.append(f"allowed upward includes join {len(folder_pairs)} pairs of folders, "
                        f"at most {MAX_FOLDER_PAIRS}: {pairs}")
    for circle in folder_circles(modules):
        problems.append("include circle between folders: " + " ".join(circle))
    for line in problems:
        print(line)
    if problems:
        print(f"include check: {len(problems)} problem(s)")
        return 1
    print("include check: no include points to a higher layer outside the allowed edges")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

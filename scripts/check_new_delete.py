#!/usr/bin/env python3
"""Checks that objects are made and destroyed only by the memory layer.

Outside the memory layer (framework/memory.*, framework/object.*, framework/owned.h, and
the math store's header, which makes payload records inside its own blocks), code holds
objects in owning handles (oMake, std::make_unique) and never writes a new- or
delete-expression. A place that must is listed in ALLOWED with its reason; anything else
fails.
"""
import argparse
import pathlib
import re
import sys

from source_text import code_only

MEMORY_LAYER = {"src/framework/memory.cpp", "src/framework/memory.h", "src/framework/object.cpp",
                "src/framework/object.h", "src/framework/owned.h", "src/math/store.h"}

# file: reason, for the places outside the memory layer that still write new or delete.
ALLOWED = {}

NEW_OR_DELETE = re.compile(r"(?<![\w.])(?<!operator )(new\b\s*[\w:(<{]|delete\b\s*(\[\s*\])?\s*[\w(*])")
DELETED_MEMBER = re.compile(r"=\s*delete\s*;")


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", type=pathlib.Path,
                        default=pathlib.Path(__file__).resolve().parent.parent,
                        help="the source tree to check (the one holding this script by default)")
    root = parser.parse_args(argv).root
    problems = []
    for folder in ("src", "tests", "bench"):
        for path in sorted((root / folder).rglob("*")):
            if path.suffix not in (".h", ".cpp"):
                continue
            relative = path.relative_to(root).as_posix()
            if relative in MEMORY_LAYER or relative in ALLOWED:
                continue
            text = code_only(path.read_text(errors="replace"))
            text = DELETED_MEMBER.sub(";", text)
            for number, line in enumerate(text.splitlines(), 1):
                if NEW_OR_DELETE.search(line):
                    problems.append(f"{relative}:{number}: {line.strip()}")
    for line in problems:
        print(line)
    if problems:
        print(f"new/delete check: {len(problems)} place(s) outside the memory layer")
        return 1
    print("new/delete check: objects are made and destroyed by the memory layer only")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

#!/usr/bin/env python3
"""Checks that the engine's own tests link the engine library alone, and nothing of X.

Reads the link lines CMake wrote into a build's build.ninja. The test executable of each of
the engine's folders (<folder>_tests) must link libquorvane_engine.a, and neither the core
library nor any library of X, Xt or Motif: the engine builds and is tested without them.
"""
import argparse
import pathlib
import re
import sys

ENGINE_TEST_FOLDERS = ("base", "framework", "inttable", "math", "numeric")

# The X client libraries, the toolkit, Motif (and its resource manager) and the session
# libraries they pull in, by archive, shared object or -l name.
X_LIBRARY = re.compile(r"(?:^|/|-l)(?:lib)?(?:X11|X11-xcb|Xt|Xm|Mrm|Xrender|Xext|Xft|Xmu|Xpm|Xi"
                       r"|Xinerama|Xrandr|Xau|Xdmcp|ICE|SM|xcb)(?:\.|$)")
CORE_LIBRARY = re.compile(r"(?:^|/)libquorvane_core\.a$")
ENGINE_LIBRARY = re.compile(r"(?:^|/)libquorvane_engine\.a$")


def link_lines(ninja_text):
    """{executable path: [inputs and libraries of its link]} from build.ninja."""
    links = {}
    current = None
    for line in ninja_text.splitlines():
        build = re.match(r"build (\S+): CXX_EXECUTABLE_LINKER\S* (.*)", line)
        if build:
            current = build.group(1)
            # The explicit inputs (the objects linked); the implicit and order-only
            # dependencies after "|" and "||" are only waited for.
            links[current] = build.group(2).split(" |")[0].split()
            continue
        if current is not None and line.startswith("  "):
            setting = re.match(r"\s+LINK_LIBRARIES = (.*)", line)
            if setting:
                links[current].extend(setting.group(1).split())
        else:
            current = None
    return links


def problems(ninja_text):
    """What is wrong with the engine tests' links, one line each."""
    found = []
    links = link_lines(ninja_text)
    for folder in ENGINE_TEST_FOLDERS:
        name = f"tests/{folder}_tests"
        if name not in links:
            found.append(f"{name}: no link of the engine's tests of {folder}/")
            continue
        words = links[name]
        if not any(ENGINE_LIBRARY.search(w) for w in words):
            found.append(f"{name}: does not link the engine library")
        for word in words:
            if CORE_LIBRARY.search(word):
                found.append(f"{name}: links the core library ({word})")
            elif X_LIBRARY.search(word):
                found.append(f"{name}: links an X library ({word})")
    return found


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", type=pathlib.Path, required=True,
                        help="the build folder whose build.ninja is read")
    args = parser.parse_args(argv)
    ninja = args.build / "build.ninja"
    if not ninja.is_file():
        print(f"check_engine_links: no {ninja}")
        return 1
    found = problems(ninja.read_text(encoding="utf-8", errors="replace"))
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

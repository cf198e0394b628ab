#!/usr/bin/env python3
"""Checks that the engine's own tests link the engine library alone, and nothing of X.

Each engine test program (<folder>_tests) is held against a list of what it may link, in two
ways: every word of its link line in the build's build.ninja (the objects given, the archives
and libraries, the link flags), and every shared library the built program needs (the NEEDED
entries `readelf -d` shows). Anything not on the list fails, whatever its name: the engine
builds and is tested without the core, X, Xt, Motif or any other library of the program's
upper layers.
"""
import argparse
import os
import pathlib
import re
import subprocess
import sys

ENGINE_TEST_FOLDERS = ("base", "framework", "inttable", "math", "numeric")

ENGINE_ARCHIVE = "libquorvane_engine.a"
# Archives an engine test may link: the engine, the engine tests' own support, GoogleTest.
ALLOWED_ARCHIVES = frozenset({
    ENGINE_ARCHIVE, "libqv_engine_test_support.a",
    "libgtest.a", "libgtest_main.a", "libgmock.a", "libgmock_main.a",
})
# Objects given directly come from the test program's own sources or the headless host.
ALLOWED_OBJECT_DIRS = ("tests/CMakeFiles/{program}.dir/",
                       "tests/CMakeFiles/qv_engine_test_host.dir/")
# Shared libraries an engine test may name on its link line, by the name behind -l or lib:
# the PNG reader and its zlib, and the C library's parts.
LINKED_LIBRARIES = frozenset({"png", "png16", "z", "dl", "m", "pthread", "rt"})
# What the built program may need at run time: those, the C and C++ run-time libraries, the
# sanitizers' run-time and GoogleTest when it is built shared.
NEEDED_LIBRARIES = LINKED_LIBRARIES | frozenset({
    "c", "stdc++", "gcc_s", "asan", "ubsan", "gtest", "gtest_main", "gmock", "gmock_main",
})

# Engine test programs that may link more than the engine's list, each with what and why:
# checked only where the build has them, held to the list plus their own.
EXTRA_PROGRAMS = {
    # The sweep of definite integrals judges the engine by an outside adaptive quadrature.
    "math_reference_tests": frozenset({"gsl", "gslcblas"}),
}

SHARED_NAME = re.compile(r"^lib(.+?)\.so(?:\.[0-9]+)*$")
NEEDED_ENTRY = re.compile(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]")


def link_lines(ninja_text):
    """{executable: {"inputs": [...], "libraries": [...], "flags": [...], "file": path}}."""
    links = {}
    current = None
    for line in ninja_text.splitlines():
        build = re.match(r"build (\S+): CXX_EXECUTABLE_LINKER\S* (.*)", line)
        if build:
            current = {"inputs": build.group(2).split(" |")[0].split(), "libraries": [],
                       "flags": [], "file": build.group(1)}
            links[build.group(1)] = current
            continue
        if current is None or not line.startswith("  "):
            current = None
            continue
        setting = re.match(r"\s+(LINK_LIBRARIES|LINK_FLAGS|TARGET_FILE) = (.*)", line)
        if setting is None:
            continue
        key, value = setting.groups()
        if key == "TARGET_FILE":
            current["file"] = value.strip()
        else:
            current["libraries" if key == "LINK_LIBRARIES" else "flags"].extend(value.split())
    return links


def library_allowed(name, extra=frozenset()):
    """A library file or -l name on the link line: is it on the list (or the program's own)?"""
    base = os.path.basename(name)
    if base.endswith(".a"):
        return base in ALLOWED_ARCHIVES
    shared = SHARED_NAME.match(base)
    return shared is not None and shared.group(1) in LINKED_LIBRARIES | extra


def word_allowed(word, program, extra=frozenset()):
    """One word of the link line (an input, a library or a flag)."""
    if word.startswith("-Wl,"):
        return all(word_allowed(part, program, extra)
                   for part in word[len("-Wl,"):].split(",") if part)
    if word.startswith("-l:"):
        return library_allowed(word[len("-l:"):], extra)
    if word.startswith("-l"):
        return word[len("-l"):] in LINKED_LIBRARIES | extra
    if word.startswith("-"):
        # Compiler and linker options link nothing by themselves.
        return True
    if word.endswith(".o"):
        return any(word.startswith(d.format(program=program)) for d in ALLOWED_OBJECT_DIRS)
    return library_allowed(word, extra)


def needed_libraries(path):
    """The NEEDED entries of a built program, or None when readelf cannot read it."""
    try:
        done = subprocess.run(["readelf", "-d", str(path)], capture_output=True, text=True,
                              check=False)
    except OSError:
        return None
    if done.returncode != 0:
        return None
    return NEEDED_ENTRY.findall(done.stdout)


def needed_allowed(soname, extra=frozenset()):
    shared = SHARED_NAME.match(soname)
    return shared is not None and shared.group(1) in NEEDED_LIBRARIES | extra


def program_problems(program, link, build_dir, extra=frozenset()):
    """What is wrong with one engine test program's link."""
    found = []
    name = f"tests/{program}"
    words = link["inputs"] + link["libraries"]
    if not any(os.path.basename(w) == ENGINE_ARCHIVE for w in words):
        found.append(f"{name}: does not link the engine library")
    for word in words + link["flags"]:
        if not word_allowed(word, program, extra):
            found.append(f"{name}: links {word}, which is not on the engine's list")
    needed = needed_libraries(pathlib.Path(build_dir) / link["file"])
    if needed is None:
        found.append(f"{name}: no built program to read at {link['file']}")
        return found
    for soname in needed:
        if not needed_allowed(soname, extra):
            found.append(f"{name}: needs {soname}, which is not on the engine's list")
    return found


def problems(ninja_text, build_dir):
    """What is wrong with the engine tests' links, one line each."""
    found = []
    links = link_lines(ninja_text)
    for folder in ENGINE_TEST_FOLDERS:
        name = f"tests/{folder}_tests"
        if name not in links:
            found.append(f"{name}: no link of the engine's tests of {folder}/")
            continue
        found += program_problems(f"{folder}_tests", links[name], build_dir)
    for program, extra in EXTRA_PROGRAMS.items():
        if f"tests/{program}" in links:
            found += program_problems(program, links[f"tests/{program}"], build_dir, extra)
    return found


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", type=pathlib.Path, required=True,
                        help="the build folder whose build.ninja and test programs are read")
    args = parser.parse_args(argv)
    ninja = args.build / "build.ninja"
    if not ninja.is_file():
        print(f"check_engine_links: no {ninja}")
        return 1
    found = problems(ninja.read_text(encoding="utf-8", errors="replace"), args.build)
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

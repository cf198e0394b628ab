#!/usr/bin/env python3
"""Checks that the engine's own tests link the engine library alone, and nothing of X.

Each engine test program (<folder>_tests) is held against a list of what it may link, in two
ways: every word of its link line in the build's build.ninja (the objects given, the archives
and libraries, the link flags), and every shared library the built program needs (the NEEDED
entries `readelf -d` shows). Anything not on the list fails, whatever its name: the engine
builds and is tested without the core, X, Xt, Motif or any other library of the program's
upper layers. The link line is read as the linker reads it, so a library named through the
driver (-Wl,..., -Xlinker) or in any of the linker's spellings (-lname, -l name, --library=name)
is judged the same; an archive is judged by its path, so one of the engine's name from
another folder is not the engine, and an object by its normalised path, so one reached
through ".." is judged where it lies. Every variable ninja puts on the link command is read
(FLAGS, LINK_FLAGS, LINK_PATH, LINK_LIBRARIES). A linker script or a file of symbols (-T,
--script, --just-symbols, -R file) could bring in or stand for anything, so an engine test
takes none.
"""
import argparse
import os
import pathlib
import re
import subprocess
import sys

ENGINE_TEST_FOLDERS = ("base", "framework", "inttable", "math", "numeric")

# The archives an engine test may link, by their path in the build folder: the engine and
# the engine tests' own support. An archive of the same name elsewhere is another library.
ENGINE_ARCHIVE = "libquorvane_engine.a"
BUILT_ARCHIVES = frozenset({ENGINE_ARCHIVE, "tests/libqv_engine_test_support.a"})
# GoogleTest's archives, from the system's library folders or built in the build folder.
TEST_ARCHIVES = frozenset({"libgtest.a", "libgtest_main.a", "libgmock.a", "libgmock_main.a"})
SYSTEM_LIBRARY_DIRS = ("/usr/lib", "/usr/local/lib", "/lib")
# Objects given directly come from the test program's own sources or the headless host.
ALLOWED_OBJECT_DIRS = ("tests/CMakeFiles/{program}.dir/",
                       "tests/CMakeFiles/qv_engine_test_host.dir/")
# Shared libraries an engine test may name on its link line, by the name behind -l or lib:
# the PNG reader and its zlib, the ball arithmetic of numeric integrals and the libraries it
# rests on (FLINT, MPFR, GMP), and the C library's parts.
LINKED_LIBRARIES = frozenset({"png", "png16", "z", "flint-arb", "flint", "mpfr", "gmp", "dl", "m",
                              "pthread", "rt"})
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
        setting = re.match(r"\s+(FLAGS|LINK_FLAGS|LINK_PATH|LINK_LIBRARIES|TARGET_FILE) = (.*)",
                           line)
        if setting is None:
            continue
        key, value = setting.groups()
        if key == "TARGET_FILE":
            current["file"] = value.strip()
        else:
            current["libraries" if key == "LINK_LIBRARIES" else "flags"].extend(value.split())
    return links


def in_build(word, build_dir):
    """The word's path inside the build folder (relative, normalised), or None outside it."""
    build = os.path.abspath(build_dir)
    path = os.path.normpath(os.path.join(build, word))
    return os.path.relpath(path, build) if path.startswith(build + os.sep) else None


def archive_allowed(name, build_dir):
    """An archive by its path: one of the build's own, or GoogleTest's."""
    relative = in_build(name, build_dir)
    if relative in BUILT_ARCHIVES:
        return True
    if os.path.basename(name) not in TEST_ARCHIVES:
        return False
    folder = os.path.dirname(os.path.normpath(name))
    return relative is not None or any(folder == d or folder.startswith(d + "/")
                                       for d in SYSTEM_LIBRARY_DIRS)


def library_allowed(name, build_dir, extra=frozenset()):
    """A library file or -l name on the link line: is it on the list (or the program's own)?"""
    if name.endswith(".a"):
        return archive_allowed(name, build_dir)
    shared = SHARED_NAME.match(os.path.basename(name))
    return shared is not None and shared.group(1) in LINKED_LIBRARIES | extra


# The linker's options that name a library: -lname, -l name, --library=name, --library name.
LIBRARY_OPTIONS = ("-l", "--library")
# Options of the linker (and its driver) whose value is the next argument and names no input.
VALUE_OPTIONS = frozenset({"-L", "--library-path", "-rpath", "-rpath-link", "-soname", "-z",
                           "-o"})
# The linker's options that read a linker script or take symbols from a file, with their value
# apart or joined: the script or file may add inputs or stand in for the engine's symbols.
# -R is --just-symbols when given a file; the engine tests spell run paths -rpath.
SCRIPT_OPTIONS = ("-T", "--script", "-dT", "--default-script", "--just-symbols", "-R",
                  "--mri-script")


def linker_arguments(words):
    """The link line as the linker reads it: [(argument, the words that gave it)]. A -Wl,
    word gives each of its comma-separated parts; -Xlinker gives the word after it."""
    arguments = []
    i = 0
    while i < len(words):
        word = words[i]
        if word.startswith("-Wl,"):
            arguments.extend((part, word) for part in word[len("-Wl,"):].split(",") if part)
        elif word == "-Xlinker" and i + 1 < len(words):
            arguments.append((words[i + 1], f"{word} {words[i + 1]}"))
            i += 1
        else:
            arguments.append((word, word))
        i += 1
    return arguments


def library_named(argument, following):
    """(the library an option names, how many arguments it takes), or (None, 1) when the
    argument names no library by an option."""
    for option in LIBRARY_OPTIONS:
        if argument == option:
            return (following, 2) if following is not None else ("", 1)
        if argument.startswith(option + "="):
            return argument[len(option) + 1:], 1
    if argument.startswith("-l"):
        return argument[len("-l"):], 1
    return None, 1


def script_named(argument):
    """Is the argument an option that reads a linker script or a file of symbols?"""
    return any(argument == option or argument.startswith(option + "=")
               or (option in ("-T", "-R", "-dT") and argument.startswith(option))
               for option in SCRIPT_OPTIONS)


def object_allowed(argument, program, build_dir):
    """An object given directly: from the test program's own objects or the headless host's,
    judged by where its normalised path lies in the build folder."""
    relative = in_build(argument, build_dir)
    return relative is not None and any(
        relative.startswith(d.format(program=program)) for d in ALLOWED_OBJECT_DIRS)


def link_problems(words, program, build_dir, extra=frozenset()):
    """The words of a link line that link something not on the list."""
    found = []
    arguments = linker_arguments(words)
    i = 0
    while i < len(arguments):
        argument, origin = arguments[i]
        following = arguments[i + 1] if i + 1 < len(arguments) else None
        name, taken = library_named(argument, following[0] if following else None)
        if taken == 2 and following[1] != origin:
            origin = f"{origin} {following[1]}"
        i += taken
        if script_named(argument):
            # The script or file itself follows a separate option: judged with it.
            if argument in SCRIPT_OPTIONS and following is not None:
                origin = origin if following[1] == origin else f"{origin} {following[1]}"
                i += 1
            allowed = False
        elif name is not None:
            allowed = (library_allowed(name[1:], build_dir, extra) if name.startswith(":")
                       else name in LINKED_LIBRARIES | extra)
        elif argument in VALUE_OPTIONS:
            i += 1
            continue
        elif argument.startswith("-"):
            # Compiler and linker options link nothing by themselves.
            continue
        elif argument.endswith(".o"):
            allowed = object_allowed(argument, program, build_dir)
        else:
            allowed = library_allowed(argument, build_dir, extra)
        if not allowed and origin not in found:
            found.append(origin)
    return found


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
    if not any(in_build(w, build_dir) == ENGINE_ARCHIVE for w in words):
        found.append(f"{name}: does not link the engine library")
    for word in link_problems(words + link["flags"], program, build_dir, extra):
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

#!/usr/bin/env python3
"""Checks that each source file under src/ and tests/ compiles on its own (syntax only).

The build compiles sources in unity batches with a precompiled header, where a file that
forgot an include still compiles because a file before it in its batch made the include;
the next change of the batches then breaks the build in code nobody touched. The tests build
in batches the same way. Each `.cpp` under src/ or tests/ that a change touches
(changed_files.py says which) is compiled alone with its include paths and definitions, and
nothing else; --all takes every one (many minutes).
"""
import argparse
import concurrent.futures
import os
import pathlib
import subprocess
import sys

from changed_files import base_commit, changed_files
from compile_flags import CompileFlags

# The first lines of a failing file's errors shown.
SHOWN_LINES = 8
# The folders whose sources build in batches.
FOLDERS = ("src", "tests")


def sources(root, args):
    """(what was chosen, the .cpp files under src/ and tests/ to compile, relative to root)."""
    if args.files:
        return "the files given", sorted(args.files)
    if args.all:
        every = sorted(p.relative_to(root).as_posix() for folder in FOLDERS
                       for p in (root / folder).rglob("*.cpp"))
        return "every source", every
    base, how = base_commit(root, args.base)
    if base is None:
        return how, []
    touched = [p for p in changed_files(root, base)
               if p.split("/")[0] in FOLDERS and p.endswith(".cpp") and (root / p).is_file()]
    return f"sources changed since {base[:12]} ({how})", touched


def compile_alone(flags, root, relative):
    """The compiler's complaint about the file compiled alone, or None when it compiles."""
    path = (root / relative).resolve()
    command = flags.command(path) + ["-fsyntax-only", "-x", "c++", str(path)]
    done = subprocess.run(command, capture_output=True, text=True, check=False)
    if done.returncode == 0:
        return None
    lines = (done.stderr + done.stdout).strip().splitlines()
    errors = [line for line in lines if "error" in line] or lines
    return "\n".join(errors[:SHOWN_LINES]) or f"exit status {done.returncode}"


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", type=pathlib.Path,
                        default=pathlib.Path(__file__).resolve().parent.parent,
                        help="the source tree (the one holding this script by default)")
    parser.add_argument("--build", type=pathlib.Path, required=True,
                        help="the build folder whose compile_commands.json gives the flags")
    parser.add_argument("--base", help="the commit to measure the change from")
    parser.add_argument("--all", action="store_true", help="every source under src/ and tests/")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    parser.add_argument("files", nargs="*", help="sources to compile, relative to the root")
    args = parser.parse_args(argv)
    root = args.root.resolve()
    flags = CompileFlags(args.build)
    chosen, files = sources(root, args)
    print(f"compiles alone: {len(files)} file(s), {chosen}")
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        results = list(pool.map(lambda f: (f, compile_alone(flags, root, f)), files))
    failed = [(f, why) for f, why in results if why is not None]
    for relative, why in failed:
        print(f"{relative}: does not compile on its own\n{why}")
    if failed:
        print(f"compiles alone: {len(failed)} file(s) lean on what their batch included")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

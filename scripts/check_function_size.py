#!/usr/bin/env python3
"""Checks that no function a change touches is new or grown over the size limits.

The limits are .clang-tidy's (lines, nesting and cognitive complexity per function), measured
by clang-tidy's readability-function-size and readability-function-cognitive-complexity.
The functions over them when the check began are listed with their figures in
function_size_baseline.txt beside this script; a figure there may only go down. Each file
under src/ that a change touches since the last passing run (changed_files.py says which) is
measured, a header on its own (inline functions and templates live there, and a header may
have no .cpp), and the check fails on
  - a function over a limit that the list does not hold (a new one, or one that was within),
  - a listed function grown in any figure,
  - a listed function now smaller or within the limits, or gone: its line is lowered or
    removed with --shrink, so that it cannot grow back.
A function's figures are its lines, its blocks nested deeper than the limit, and its
cognitive complexity; a figure within its limit counts as 0.
"""
import argparse
import collections
import concurrent.futures
import os
import pathlib
import re
import subprocess
import sys

from changed_files import base_commit, changed_files
from compile_flags import CompileFlags

HERE = pathlib.Path(__file__).resolve().parent
BASELINE = HERE / "function_size_baseline.txt"
CLANG_TIDY_CONFIG = HERE.parent / ".clang-tidy"
CHECKS = "-*,readability-function-size,readability-function-cognitive-complexity"
# The options of .clang-tidy that set the limits.
LIMIT_KEYS = ("readability-function-size.LineThreshold",
              "readability-function-size.NestingThreshold",
              "readability-function-cognitive-complexity.Threshold",
              "readability-function-cognitive-complexity.IgnoreMacros")

DIAGNOSTIC = re.compile(r"^(?P<file>/[^:\n]+):(?P<line>\d+):(?P<col>\d+): (?P<kind>warning|error|"
                        r"note): (?P<text>.*)$", re.M)
COMPLEXITY = re.compile(r"function '(?P<name>[^']+)' has cognitive complexity of (?P<n>\d+) ")
SIZE = re.compile(r"function '(?P<name>[^']+)' exceeds recommended size/complexity")
LINES = re.compile(r"^(?P<n>\d+) lines including whitespace and comments")
DEEP = re.compile(r"^nesting level \d+ starts here")

Figures = collections.namedtuple("Figures", "lines deep complexity")


def limit_options(config_path):
    """The limit options of .clang-tidy, as clang-tidy's --config gives them."""
    text = config_path.read_text(encoding="utf-8")
    options = []
    for key in LIMIT_KEYS:
        found = re.search(r"key:\s*" + re.escape(key) + r"\s*,\s*value:\s*(\w+)", text)
        if found is None:
            raise ValueError(f"{config_path} sets no {key}")
        options.append(f"{{key: {key}, value: {found.group(1)}}}")
    return f"{{Checks: '{CHECKS}', CheckOptions: [{', '.join(options)}]}}"


def qualified_name(path, line, col, name):
    """The name as the definition writes it (eMark::drawDecorations), from its line."""
    try:
        text = path.read_text(encoding="utf-8", errors="replace").splitlines()[line - 1]
    except (OSError, IndexError):
        return name
    before = re.search(r"[\w:~]*$", text[:col - 1]).group()
    return before + name if text[col - 1:].startswith(name) else name


def measured(output, root):
    """{(file, line, col): [qualified name, lines, deep, complexity]} from clang-tidy's output,
    and the errors it met."""
    found = {}
    errors = []
    current = None
    for match in DIAGNOSTIC.finditer(output):
        path = pathlib.Path(match.group("file"))
        where = (path, int(match.group("line")), int(match.group("col")))
        text = match.group("text")
        if match.group("kind") == "error":
            errors.append(match.group())
            continue
        complexity = COMPLEXITY.search(text)
        size = SIZE.search(text)
        if complexity or size:
            name = (complexity or size).group("name")
            current = found.setdefault(where, [qualified_name(path, where[1], where[2], name),
                                               0, 0, 0])
            if complexity:
                current[3] = int(complexity.group("n"))
            continue
        if match.group("kind") == "warning":
            current = None
        elif current is not None and LINES.search(text):
            current[1] = int(LINES.search(text).group("n"))
        elif current is not None and DEEP.search(text):
            current[2] += 1
    records = {}
    for (path, line, col), (name, lines, deep, complexity) in found.items():
        try:
            relative = path.resolve().relative_to(root).as_posix()
        except ValueError:
            continue
        records[(relative, line, col)] = (name, Figures(lines, deep, complexity))
    return records, errors


def run_clang_tidy(flags, root, config, relative):
    path = (root / relative).resolve()
    command = flags.command(path)
    # A header is read as a source of its own; its #pragma once is then in the main file.
    args = command[1:] + ["-x", "c++", "-Wno-pragma-once-outside-header"]
    header_filter = "^" + re.escape(str(root / "src")) + "/"
    done = subprocess.run(["clang-tidy", "--quiet", f"--config={config}",
                           f"--header-filter={header_filter}", str(path), "--", *args],
                          capture_output=True, text=True, check=False)
    return measured(done.stdout + done.stderr, root)


def read_baseline(path):
    """{(file, function): [Figures, ...]} and the comment lines that head the file."""
    entries = collections.defaultdict(list)
    head = []
    for line in path.read_text(encoding="utf-8").splitlines():
        if not line.strip() or line.startswith("#"):
            if not entries:
                head.append(line)
            continue
        lines, deep, complexity, file, function = line.split(maxsplit=4)
        entries[(file, function)].append(Figures(int(lines), int(deep), int(complexity)))
    return entries, head


def baseline_lines(entries):
    out = []
    for (file, function), figures in sorted(entries.items()):
        for f in sorted(figures, reverse=True):
            out.append(f"{f.lines} {f.deep} {f.complexity} {file} {function}")
    return out


def judge(current, baseline, checked):
    """(problems, the baseline with the checked files' figures lowered to what they are)."""
    problems = []
    shrunk = {k: list(v) for k, v in baseline.items() if k[0] not in checked}
    groups = collections.defaultdict(list)
    for (file, line, _), (name, figures) in sorted(current.items()):
        groups[(file, name)].append((figures, line))
    for key in sorted(set(groups) | {k for k in baseline if k[0] in checked}):
        now = sorted(groups.get(key, []), reverse=True)
        listed = sorted(baseline.get(key, []), reverse=True)
        kept = []
        for i, (figures, line) in enumerate(now):
            where = f"{key[0]}:{line}: {key[1]}"
            if i >= len(listed):
                problems.append(f"{where}: over the limits ({describe(figures)}) and not listed")
                continue
            was = listed[i]
            if any(n > w for n, w in zip(figures, was)):
                problems.append(f"{where}: grown ({describe(figures)}; listed {describe(was)})")
            elif figures != was:
                problems.append(f"{where}: smaller ({describe(figures)}; listed {describe(was)}),"
                                " lower its line of the list (--shrink)")
            kept.append(Figures(*(min(n, w) for n, w in zip(figures, was))))
        for was in listed[len(now):]:
            problems.append(f"{key[0]}: {key[1]}: listed ({describe(was)}) but within the limits"
                            " or gone, remove its line of the list (--shrink)")
        if kept:
            shrunk[key] = kept
    return problems, shrunk


def describe(f):
    return f"{f.lines} lines, {f.deep} blocks too deep, complexity {f.complexity}"


def sources(root, args):
    """(what was chosen, the sources and headers to measure, the files whose functions are
    judged: the same)."""
    if args.files or args.all:
        chosen = sorted(args.files) if args.files else sorted(
            p.relative_to(root).as_posix() for p in (root / "src").rglob("*")
            if p.suffix in (".cpp", ".h"))
        return ("the files given" if args.files else "every source and header"), chosen, set(
            chosen)
    base, how = base_commit(root, args.base)
    if base is None:
        return how, [], set()
    touched = sorted(p for p in changed_files(root, base)
                     if p.startswith("src/") and p.endswith((".cpp", ".h"))
                     and (root / p).is_file())
    return f"files changed since {base[:12]} ({how})", touched, set(touched)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", type=pathlib.Path, default=HERE.parent,
                        help="the source tree (the one holding this script by default)")
    parser.add_argument("--build", type=pathlib.Path, required=True,
                        help="the build folder whose compile_commands.json gives the flags")
    parser.add_argument("--baseline", type=pathlib.Path, default=BASELINE)
    parser.add_argument("--base", help="the commit to measure the change from")
    parser.add_argument("--all", action="store_true",
                        help="every source and header under src/")
    parser.add_argument("--shrink", action="store_true",
                        help="lower the list's figures of the measured files to what they are")
    parser.add_argument("--list", action="store_true",
                        help="print the measured functions over the limits in the list's form")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    parser.add_argument("files", nargs="*", help="sources to measure, relative to the root")
    args = parser.parse_args(argv)
    root = args.root.resolve()
    config = limit_options(CLANG_TIDY_CONFIG)
    flags = CompileFlags(args.build)
    chosen, measure, checked = sources(root, args)
    print(f"function size: {len(measure)} file(s), {chosen}")
    current = {}
    errors = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        for records, found in pool.map(lambda f: run_clang_tidy(flags, root, config, f), measure):
            current.update({k: v for k, v in records.items() if k[0] in checked})
            errors.extend(found)
    if args.list:
        listed = collections.defaultdict(list)
        for (file, _, _), (name, figures) in current.items():
            listed[(file, name)].append(figures)
        print("\n".join(baseline_lines(listed)))
        for line in sorted(set(errors)):
            print(line, file=sys.stderr)
        return 1 if errors else 0
    baseline, head = read_baseline(args.baseline)
    problems, shrunk = judge(current, baseline, checked)
    if args.shrink:
        args.baseline.write_text("\n".join(head + baseline_lines(shrunk)) + "\n", encoding="utf-8")
        problems = [p for p in problems if "(--shrink)" not in p]
    for line in sorted(set(errors)) + problems:
        print(line)
    if errors or problems:
        print(f"function size: {len(problems)} function(s) new, grown or listed too high, "
              f"{len(set(errors))} error(s) of clang-tidy; the limits are in .clang-tidy")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

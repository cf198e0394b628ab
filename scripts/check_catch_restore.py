#!/usr/bin/env python3
"""Checks that no catch block restores state by hand and rethrows.

A catch block that puts a variable back (assigns a global, a member, anything outside
itself) or ends a lock, and then rethrows, is the hand-written half of a clean-up that is
written again after the try: the two drift apart. The clean-up belongs in a destructor (a
ScopedValue or a small guard), which runs on every way out. A catch block that handles the
error (and does not rethrow) may set what it likes.
"""
import argparse
import pathlib
import re
import sys

from source_text import code_only

CATCH = re.compile(r"\bcatch\s*\(")
RETHROW = re.compile(r"\bthrow\s*;|\brethrow_exception\s*\(")
# A statement that stores into something named before it: a name, perhaps reached through
# members, scopes, indexes or a pointer, then an assignment (not a comparison). A declaration
# ("int x = 0") has two words before the sign and is not matched.
LVALUE = r"\*?\s*(?:this\s*->\s*)?[A-Za-z_]\w*(?:\s*(?:\.|->|::)\s*[A-Za-z_]\w*|\s*\[[^\]\n]*\])*"
ASSIGNMENT = re.compile(r"^\s*(" + LVALUE + r")\s*(?:[-+*/%&|^]|<<|>>)?=(?!=)")
STEP = re.compile(r"^\s*(?:\+\+|--)\s*" + LVALUE + r"\s*$|^\s*" + LVALUE + r"\s*(?:\+\+|--)\s*$")
# Ending a lock by hand: an unlock, or an End...Lock / Release...Lock call.
LOCK_END = re.compile(r"(?<![\w])(?:\w*[Uu]nlock\w*|End\w*Lock\w*|Release\w*Lock\w*)\s*\(")


def matching(text, start, opening, closing):
    """The index just past the bracket closing the one at start."""
    depth = 0
    for index in range(start, len(text)):
        if text[index] == opening:
            depth += 1
        elif text[index] == closing:
            depth -= 1
            if depth == 0:
                return index + 1
    return len(text)


def catch_blocks(text):
    """(line of the catch, body text) of each catch block in code-only text."""
    for match in CATCH.finditer(text):
        after = matching(text, match.end() - 1, "(", ")")
        brace = text.find("{", after)
        if brace < 0 or text[after:brace].strip():
            continue
        end = matching(text, brace, "{", "}")
        yield text.count("\n", 0, match.start()) + 1, text[brace + 1:end - 1]


def restorations(body):
    """What the body stores or ends: the statements that restore by hand."""
    found = []
    for statement in re.split(r"[;{}]", body):
        statement = statement.strip()
        if not statement:
            continue
        if ASSIGNMENT.match(statement) or STEP.match(statement) or LOCK_END.search(statement):
            found.append(" ".join(statement.split()))
    return found


def problems_in(text):
    """(line, restorations) of each catch block that restores by hand and rethrows."""
    for line, body in catch_blocks(text):
        if not RETHROW.search(body):
            continue
        found = restorations(body)
        if found:
            yield line, found


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", type=pathlib.Path,
                        default=pathlib.Path(__file__).resolve().parent.parent,
                        help="the source tree to check (the one holding this script by default)")
    root = parser.parse_args(argv).root
    problems = []
    for path in sorted((root / "src").rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        relative = path.relative_to(root).as_posix()
        for line, found in problems_in(code_only(path.read_text(errors="replace"))):
            entry = f"{relative}:{line}: catch restores by hand and rethrows: {'; '.join(found)}"
            problems.append(entry)
    for line in problems:
        print(line)
    if problems:
        print(f"catch-restore check: {len(problems)} catch block(s) restore by hand; "
              "restore in a destructor (ScopedValue or a guard) instead")
        return 1
    print("catch-restore check: no catch block restores by hand and rethrows")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

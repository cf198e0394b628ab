#!/usr/bin/env python3
"""Checks that no catch block restores state by hand and rethrows.

A catch block that puts something back (stores into a variable, a member, a block reached
through a call, anything outside itself; calls a function that sets, shows, clears, ends or
swaps state back) and then rethrows is the hand-written half of a clean-up that is written
again after the try: the two drift apart. The clean-up belongs in a destructor (a ScopedValue,
an AtScopeEnd or a small guard), which runs on every way out. Every statement that runs before
the block's last rethrow is judged, also one under an if, an else or a loop. A catch block
that handles the error (and does not rethrow) may set what it likes, and so may the
statements after a guard that rethrows some errors and handles the rest.
"""
import argparse
import pathlib
import re
import sys

from source_text import code_only

CATCH = re.compile(r"\bcatch\s*\(")
RETHROW = re.compile(r"\bthrow\s*;|\brethrow_exception\s*\(")
# A store anywhere in a statement: an assignment (not a comparison), a compound one, or a
# step. Comparisons (==, !=, <=, >=) and the arrow are told apart by what surrounds the sign.
STORE = re.compile(r"(?:<<|>>|[-+*/%&|^])=|(?<![=!<>])=(?!=)|\+\+|--")
# A declaration of a local: a type (perhaps qualified, templated, const, a pointer or a
# reference, or auto with a structured binding), then the new name; its initialiser stores
# into nothing that existed before. "return x" and "throw x" are no declarations.
DECLARATION = re.compile(
    r"^(?!(?:return|throw|delete|co_return|goto)\b)"
    r"(?:(?:const|constexpr|static|volatile)\s+)*[A-Za-z_][\w:]*(?:\s*<[^;=]*>)?"
    r"(?:\s*[*&]+\s*|\s+)(?:const\s+)?(?:[A-Za-z_]\w*|\[[\w\s,]*\])\s*(?:=|\{|\(|$)")
# Functions whose name says they put state back: the verb that starts a free function's
# (perhaps x- or o-prefixed) or a member's name, or the standard swaps and exchanges.
RESTORING_VERBS = ("set", "show", "hide", "restore", "reset", "clear", "forget", "unbind",
                   "pop", "unlock", "end", "release", "enable", "disable", "swap", "exchange",
                   "put", "revert", "undo")
CALL = re.compile(r"(?<![\w])([A-Za-z_]\w*)\s*(?:<[^;()]*>)?\s*\(")
# Functions that mark the error on what it concerns, whatever their verb: the object the
# error names, a row whose knowledge failed and is no longer in force. What they set is the
# error's outcome, kept after it, not state the failed work changed and a scope puts back.
MARK_THE_ERROR = frozenset({"SetErrorObj", "SetInForce"})
CONTROL = frozenset({"if", "for", "while", "switch", "catch", "return", "sizeof", "decltype",
                     "static_cast", "const_cast", "reinterpret_cast", "dynamic_cast"})


def restoring(name):
    """Does the function's name say it puts state back?"""
    if name in MARK_THE_ERROR or name in CONTROL:
        return False
    words = re.findall(r"[A-Z]+(?![a-z])|[A-Z]?[a-z]+|\d+", name)
    if len(words) > 1 and words[0] in ("x", "o", "ODE"):
        words = words[1:]
    return bool(words) and words[0].lower() in RESTORING_VERBS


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


def statements(body):
    """The statements of a body, each with the conditions of the if, else or loop that
    holds it written before it; the heads of for loops stay whole."""
    found = []
    current = ""
    depth = 0
    for char in body:
        if char == "(":
            depth += 1
        elif char == ")":
            depth -= 1
        if depth == 0 and char in ";{}":
            if current.strip():
                found.append(" ".join(current.split()))
            current = ""
            continue
        current += char
    if current.strip():
        found.append(" ".join(current.split()))
    return found


def judged_statement(statement):
    """The statement without the head of the if, else, loop or switch that holds it, and
    without a for loop's own counting; a local's declaration gives only its initialiser."""
    while True:
        head = re.match(r"^(?:else\s*)?(?:if|while|switch|for)\s*(?:constexpr\s*)?\(", statement)
        if head is None:
            head = re.match(r"^(?:else|do|try)\b\s*", statement)
            if head is None:
                break
            statement = statement[head.end():]
            continue
        close = matching(statement, head.end() - 1, "(", ")")
        condition = statement[head.end():close - 1]
        if statement.lstrip("else ").startswith("for"):
            # for (int i = 0; i < n; ++i): the counter is the loop's own.
            condition = ""
        statement = (condition + " ; " if CALL.search(condition) else "") + statement[close:]
        statement = statement.strip()
    return statement


def restorations(body):
    """What the body stores or puts back before it rethrows: the statements that restore by
    hand."""
    last = None
    for last in RETHROW.finditer(body):
        pass
    if last is None:
        return []
    found = []
    for statement in statements(body[:last.start()]):
        judged = judged_statement(statement)
        if not judged:
            continue
        declared = DECLARATION.match(judged)
        stored = judged[declared.end():] if declared else judged
        if STORE.search(re.sub(r"->|\boperator\W+", " ", stored)) or any(
                restoring(name) for name in CALL.findall(judged)):
            found.append(statement)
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
              "restore in a destructor (ScopedValue, AtScopeEnd or a guard) instead")
        return 1
    print("catch-restore check: no catch block restores by hand and rethrows")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

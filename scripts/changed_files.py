#!/usr/bin/env python3
"""The files a change touches, for the checks too slow to run over the whole tree each time.

A change is measured from a base commit: the one given; else the last commit whose CI run
passed, as .ci/last_passing_commit names it (a file in the repository, so that CI and every
clone read the same; the lead records a commit there once its run has passed, with
--record); else, when that file is missing, names no commit this clone has, or names one
that is not behind HEAD, where the branch left main (`main`, or `origin/main` in a clone that
has only that); else, on main itself, the newest commit's first parent. Everything since the
last passing run is checked, so a function grown in one commit stays found after a later
commit that touches only other files. Files changed in the working tree and new files not yet
added count too. Deleted files do not.
"""
import argparse
import pathlib
import subprocess
import sys

# Where the last commit whose CI run passed is recorded, relative to the repository's top.
LAST_PASSING = pathlib.Path(".ci") / "last_passing_commit"


def _git(root, *args):
    """The output of a git command in root, or None when it fails."""
    done = subprocess.run(["git", "-C", str(root), *args], capture_output=True, text=True,
                          check=False)
    return done.stdout.strip() if done.returncode == 0 else None


def recorded_passing(root, head):
    """(commit, how) from the record of the last passing run, or (None, why it is not taken)."""
    path = pathlib.Path(root) / LAST_PASSING
    try:
        lines = path.read_text(encoding="utf-8").splitlines()
    except OSError:
        return None, f"no {LAST_PASSING.as_posix()}"
    named = next((line.strip() for line in lines
                  if line.strip() and not line.lstrip().startswith("#")), None)
    if named is None:
        return None, f"{LAST_PASSING.as_posix()} names no commit"
    commit = _git(root, "rev-parse", "--verify", "--quiet", named + "^{commit}")
    if commit is None:
        return None, f"{LAST_PASSING.as_posix()} names {named[:12]}, a commit this clone lacks"
    if commit == head or _git(root, "merge-base", "--is-ancestor", commit, head) is None:
        return None, f"{LAST_PASSING.as_posix()} names {named[:12]}, which is not behind HEAD"
    return commit, "the last commit whose CI run passed"


def base_commit(root, base=None):
    """(commit, how it was chosen), or (None, why there is none)."""
    if base:
        commit = _git(root, "rev-parse", "--verify", "--quiet", base + "^{commit}")
        return (commit, f"the given base {base}") if commit else (None, f"no commit {base}")
    head = _git(root, "rev-parse", "--verify", "--quiet", "HEAD")
    if head is None:
        return None, "no commit at HEAD"
    passing, why_not = recorded_passing(root, head)
    if passing:
        return passing, f"{why_not}, {LAST_PASSING.as_posix()}"
    for main in ("main", "origin/main"):
        if _git(root, "rev-parse", "--verify", "--quiet", main) is None:
            continue
        fork = _git(root, "merge-base", "HEAD", main)
        if fork and fork != head:
            return fork, f"where the branch left {main}; {why_not}"
        break
    parent = _git(root, "rev-parse", "--verify", "--quiet", "HEAD^1")
    if parent:
        return parent, f"the newest commit's parent (no change against main); {why_not}"
    return None, "no change against main and no parent of HEAD (a shallow clone?)"


def changed_files(root, base):
    """The paths (relative to root) changed since base, in the working tree or committed,
    and the untracked ones, sorted; deleted files are left out."""
    changed = _git(root, "diff", "--name-only", "--diff-filter=d", base) or ""
    untracked = _git(root, "ls-files", "--others", "--exclude-standard") or ""
    return sorted({p for p in changed.splitlines() + untracked.splitlines() if p})


def record(root, commit):
    """Writes the record of the last passing run to name commit (to be committed)."""
    full = _git(root, "rev-parse", "--verify", "--quiet", commit + "^{commit}")
    if full is None:
        print(f"changed_files: no commit {commit}")
        return 1
    path = pathlib.Path(root) / LAST_PASSING
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text("# The last commit whose CI run passed: the checks of changed files measure"
                    " from here.\n" + full + "\n", encoding="utf-8")
    print(f"{LAST_PASSING.as_posix()}: {full}")
    return 0


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", type=pathlib.Path,
                        default=pathlib.Path(__file__).resolve().parent.parent)
    parser.add_argument("--base", help="the commit to measure the change from")
    parser.add_argument("--record", metavar="COMMIT",
                        help="record COMMIT (HEAD, say) as the last whose CI run passed")
    args = parser.parse_args(argv)
    if args.record:
        return record(args.root, args.record)
    base, how = base_commit(args.root, args.base)
    print(f"base: {base or '-'} ({how})")
    for path in changed_files(args.root, base) if base else []:
        print(path)
    return 0 if base else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

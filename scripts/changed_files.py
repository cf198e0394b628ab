"""The files a change touches, for the checks too slow to run over the whole tree each time.

A change is measured from a base commit: the one given; else where the branch left main
(`main`, or `origin/main` in a clone that has only that); else, on main itself, where there
is no change of its own, the newest commit's first parent, so that the files the newest
commit touched (a merge: everything it brought) are checked. Files changed in the working
tree and new files not yet added count too. Deleted files do not.
"""
import subprocess


def _git(root, *args):
    """The output of a git command in root, or None when it fails."""
    done = subprocess.run(["git", "-C", str(root), *args], capture_output=True, text=True,
                          check=False)
    return done.stdout.strip() if done.returncode == 0 else None


def base_commit(root, base=None):
    """(commit, how it was chosen), or (None, why there is none)."""
    if base:
        commit = _git(root, "rev-parse", "--verify", "--quiet", base + "^{commit}")
        return (commit, f"the given base {base}") if commit else (None, f"no commit {base}")
    head = _git(root, "rev-parse", "--verify", "--quiet", "HEAD")
    if head is None:
        return None, "no commit at HEAD"
    for main in ("main", "origin/main"):
        if _git(root, "rev-parse", "--verify", "--quiet", main) is None:
            continue
        fork = _git(root, "merge-base", "HEAD", main)
        if fork and fork != head:
            return fork, f"where the branch left {main}"
        break
    parent = _git(root, "rev-parse", "--verify", "--quiet", "HEAD^1")
    if parent:
        return parent, "the newest commit's parent (no change against main)"
    return None, "no change against main and no parent of HEAD (a shallow clone?)"


def changed_files(root, base):
    """The paths (relative to root) changed since base, in the working tree or committed,
    and the untracked ones, sorted; deleted files are left out."""
    changed = _git(root, "diff", "--name-only", "--diff-filter=d", base) or ""
    untracked = _git(root, "ls-files", "--others", "--exclude-standard") or ""
    return sorted({p for p in changed.splitlines() + untracked.splitlines() if p})

"""The flags one source file compiles with on its own, read from a build's compile commands.

The build compiles most sources inside unity batches and with a precompiled header, so a
source's own command is often absent: it takes the command of the batch that includes it, or,
for a file the build does not know yet, that of any batch of the library sources. Only what
decides how the file is read is kept (the standard, include paths, definitions); the
precompiled header, warnings and code generation are left out, so the file is compiled
as itself, with nothing its batch or the header gave it. A test source the build does not know
takes the command of a batch of the tests (their include paths differ from the library's).
"""
import json
import os
import pathlib
import re
import shlex

# Flags that take their value as the next word when written apart.
_WITH_VALUE = ("-I", "-isystem", "-iquote", "-idirafter", "-D", "-U", "-include")
_UNITY_INCLUDE = re.compile(r'^#include\s+"([^"]+)"', re.M)


def _words(entry):
    if "arguments" in entry:
        return list(entry["arguments"])
    return shlex.split(entry["command"])


def _kept(words, directory):
    """The compiler and the flags of a command that matter to reading the file alone."""
    kept = [words[0]]
    i = 1
    while i < len(words):
        word = words[i]
        flag = next((f for f in _WITH_VALUE if word == f or word.startswith(f)), None)
        if flag is None:
            if word.startswith("-std="):
                kept.append(word)
            i += 1
            continue
        value = word[len(flag):] if word != flag else (words[i + 1] if i + 1 < len(words) else "")
        i += 1 if word != flag else 2
        if flag == "-include":
            # The precompiled header gives every file of the target what it did not include.
            continue
        if flag in ("-I", "-isystem", "-iquote", "-idirafter"):
            value = os.path.normpath(os.path.join(directory, value))
        kept.append(flag + value if flag in ("-I", "-D", "-U") else flag)
        if flag not in ("-I", "-D", "-U"):
            kept.append(value)
    return kept


class CompileFlags:
    """The compile commands of a build folder, asked per source."""

    def __init__(self, build_dir):
        path = pathlib.Path(build_dir) / "compile_commands.json"
        entries = json.loads(path.read_text(encoding="utf-8"))
        self._own = {}
        self._fallback = None
        self._test_fallback = None
        for entry in entries:
            file = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
            command = _kept(_words(entry), entry["directory"])
            if "cmake_pch" in file:
                continue
            if "/Unity/" in file:
                if "/tests/CMakeFiles/" in file:
                    if self._test_fallback is None:
                        self._test_fallback = command
                elif self._fallback is None or "quorvane_core.dir" in file:
                    self._fallback = command
                text = pathlib.Path(file).read_text(encoding="utf-8", errors="replace")
                for included in _UNITY_INCLUDE.findall(text):
                    self._own.setdefault(os.path.normpath(included), command)
            else:
                self._own[file] = command
                if self._fallback is None:
                    self._fallback = command

    def command(self, source):
        """The compiler and flags for the source (an absolute path): [compiler, flags...]."""
        own = self._own.get(os.path.normpath(str(source)))
        if own is not None:
            return list(own)
        if "/tests/" in str(source) and self._test_fallback is not None:
            return list(self._test_fallback)
        if self._fallback is None:
            raise ValueError("the build's compile commands compile nothing")
        return list(self._fallback)

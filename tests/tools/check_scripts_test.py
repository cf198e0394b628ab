#!/usr/bin/env python3
"""Tests of the source checks in scripts/: each is fed a planted violation and must fail."""

import contextlib
import io
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
SCRIPTS = os.path.join(ROOT, "scripts")
sys.path.insert(0, SCRIPTS)

import changed_files  # noqa: E402
import check_includes  # noqa: E402


def run_check(script, root):
    """(exit status, output) of the check run over the tree at root."""
    done = subprocess.run([sys.executable, os.path.join(SCRIPTS, script), "--root", root],
                          capture_output=True, text=True, check=False)
    return done.returncode, done.stdout + done.stderr


def write(root, relative, text):
    path = os.path.join(root, relative)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def append(root, relative, text):
    with open(os.path.join(root, relative), "a", encoding="utf-8") as f:
        f.write(text)


class NewDeleteCheck(unittest.TestCase):
    """A tree of a few files: the check reads every file on its own."""

    def tree(self, files):
        root = tempfile.mkdtemp(prefix="check-new-delete-")
        self.addCleanup(shutil.rmtree, root)
        for relative, text in files.items():
            write(root, relative, text)
        return root

    def fails_at(self, text, line):
        root = self.tree({"src/math/planted.cpp": text})
        status, out = run_check("check_new_delete.py", root)
        self.assertEqual(status, 1, out)
        self.assertIn(f"src/math/planted.cpp:{line}:", out)

    def test_new_after_a_line_comment_fails(self):
        self.fails_at("// Makes one.\n"
                      "int* Make() { return new int(1); }\n", 2)

    def test_delete_after_a_block_comment_on_its_line_fails(self):
        self.fails_at("#include <vector>\n"
                      "/* Frees it. */ void Free(int* p) { delete p; }\n", 2)

    def test_new_after_a_string_holding_slashes_fails(self):
        self.fails_at('const char* const PAGE = "https://example.org/a//b";\n'
                      "auto* block = new char[8];\n", 2)

    def test_new_after_a_comment_with_a_quote_fails(self):
        self.fails_at("// it's \"quoted\n"
                      "int a = 1'000; /* a\n"
                      "   long comment */ int b = 2;\n"
                      "auto raw = R\"x(not \" closed // )x\";\n"
                      "char q = '\"';\n"
                      "int* p = new int;\n", 6)

    def test_in_tests_and_bench_too(self):
        for relative in ("tests/math/planted_test.cpp", "bench/planted_bench.cpp"):
            root = self.tree({relative: "// a comment\nvoid F(int* p) { delete[] p; }\n"})
            status, out = run_check("check_new_delete.py", root)
            self.assertEqual(status, 1, out)
            self.assertIn(f"{relative}:2:", out)

    def test_words_in_comments_strings_and_deleted_members_pass(self):
        root = self.tree({
            "src/math/clean.cpp": (
                "// new Foo and delete p are words here\n"
                "/* new Foo\n   delete p */\n"
                'const char* const TEXT = "new Foo; delete p;";\n'
                'auto raw = R"(new Foo; delete p;)";\n'
                "struct S { S(const S&) = delete; void* operator new(unsigned long); };\n"
                "auto owned = std::make_unique<int>(1);\n"),
            "src/framework/memory.cpp": "void* Block() { return new char[4]; }\n",
        })
        status, out = run_check("check_new_delete.py", root)
        self.assertEqual(status, 0, out)


class CatchRestoreCheck(unittest.TestCase):
    """A tree of one planted file: the check reads the catch blocks of src/."""

    def check(self, text, relative="src/display/planted.cpp"):
        root = tempfile.mkdtemp(prefix="check-catch-restore-")
        self.addCleanup(shutil.rmtree, root)
        write(root, relative, text)
        return run_check("check_catch_restore.py", root)

    def test_a_catch_restoring_by_hand_and_rethrowing_fails(self):
        planted = {
            "a global": "    _drawOffset = saved;\n",
            "a member": "    this->view.state = 0;\n",
            "through a pointer": "    *target = saved;\n",
            "an index": "    notebook->views[--count] = nullptr;\n",
            "a compound assignment": "    _depth -= 1;\n",
            "a step": "    --_depth;\n",
            "a lock's end": "    EndReadLock();\n",
            "an unlock": "    mutex.unlock();\n",
            "under an if": "    if (changed) _depth = saved;\n",
            "in an if's block": "    if (changed) {\n        _depth = saved;\n    }\n",
            "in an else": "    if (a) {\n        Log(a);\n    } else\n        _depth = saved;\n",
            "in a loop": ("    for (int32_t i = 0; i < first; ++i) {\n"
                          "        SlotRef(copy, i) = nullptr;\n    }\n"),
            "through a dereference": "    (*p).x = saved;\n",
            "into a call's result": "    Blk(r).box = relative;\n",
            "a member setter": "    _curPort->setColors(nullptr, nullptr);\n",
            "a free setter": "    (void)SetCascadeTarget(previousTarget);\n",
            "a show": "    ShowSelection(true);\n",
            "a swap": "    std::swap(_state, saved);\n",
            "an exchange": "    (void)std::exchange(_target, saved);\n",
            "a restore call": "    restore();\n",
            "a reset of a member": "    _replayStateWords.reset();\n",
            "a forget": "    ForgetRemembered();\n",
            "before a rethrow of some errors": ("    _depth = saved;\n"
                                                "    if (e.code == oUserInterruptError) {\n"
                                                "        throw;\n    }\n"),
        }
        for kind, statement in planted.items():
            with self.subTest(kind):
                status, out = self.check(
                    "// the catch below { throw; } in a comment does not end it\n"
                    "void Draw() {\n"
                    "    try {\n"
                    "        DrawObj(obj);\n"
                    "    } catch (const QvError& e) {\n"
                    "        const char* const why = \"}\";\n"
                    + statement +
                    "        throw;\n"
                    "    }\n"
                    "}\n")
                self.assertEqual(status, 1, out)
                self.assertIn("src/display/planted.cpp:5:", out)

    def test_a_catch_that_handles_the_error_or_only_reports_passes(self):
        status, out = self.check(
            "void Draw() {\n"
            "    try {\n"
            "        DrawObj(obj);\n"
            "    } catch (const QvError& e) {\n"
            "        _failed = true;  // handled: nothing rethrown\n"
            "    }\n"
            "    try {\n"
            "        DrawObj(obj);\n"
            "    } catch (...) {\n"
            "        const bool same = a == b;\n"
            "        LogFailure(\"x = y\", same);\n"
            "        if (e.code == oUserInterruptError) {\n"
            "            throw;\n"
            "        }\n"
            "    }\n"
            "    // catch (...) { _x = 1; throw; }\n"
            "}\n")
        self.assertEqual(status, 0, out)

    def test_what_passes_the_error_on_or_handles_it_passes(self):
        # Declarations of locals, clean-up that puts nothing back, comparisons, the object the
        # error names; and after a guard that rethrows some errors, the handling of the rest.
        status, out = self.check(
            "MathObj F(SelList& list) {\n"
            "    try {\n"
            "        return G(list);\n"
            "    } catch (const QvError& e) {\n"
            "        const auto& axes = _graphGeom.axes;\n"
            "        SelList none{};\n"
            "        std::vector<int32_t> words = {1, 2};\n"
            "        MathObj failing = _calcCurrentObj;\n"
            "        if (p->count >= 2 && q != r && axes.size() <= 3) {\n"
            "            AbandonManip(none.data());\n"
            "        }\n"
            "        SetErrorObj(failing);\n"
            "        if (e.code != GraphRangeZeroError) {\n"
            "            throw;\n"
            "        }\n"
            "        xClearFatalErrorFlag();\n"
            "        _depth = 0;\n"
            "        return nullptr;\n"
            "    }\n"
            "}\n")
        self.assertEqual(status, 0, out)

    def test_no_file_is_exempt(self):
        text = "void F() { try { G(); } catch (...) { _redrawZone = previous; throw; } }\n"
        for path in ("src/x11/input.cpp", "src/notebook/file_reader.cpp"):
            status, out = self.check(text, path)
            self.assertEqual(status, 1, out)
            self.assertIn(f"{path}:1:", out)

    def test_the_sources_as_they_are_pass(self):
        done = subprocess.run([sys.executable, os.path.join(SCRIPTS, "check_catch_restore.py")],
                              capture_output=True, text=True, check=False)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)


class IncludeCheck(unittest.TestCase):
    """A copy of the project's sources, which passes until something is planted in it."""

    def tree(self):
        root = tempfile.mkdtemp(prefix="check-includes-")
        self.addCleanup(shutil.rmtree, root)
        shutil.copytree(os.path.join(ROOT, "src"), os.path.join(root, "src"),
                        ignore=shutil.ignore_patterns("*.txt", "*.png", "*.uil", "*.py"))
        return root

    def check(self, root):
        return run_check("check_includes.py", root)

    def test_the_sources_as_they_are_pass(self):
        status, out = self.check(self.tree())
        self.assertEqual(status, 0, out)

    def test_include_after_a_line_comment_fails(self):
        root = self.tree()
        append(root, "src/math/simplify.cpp",
               '\n// The display is wanted here.\n#include "display/layout.h"\n')
        status, out = self.check(root)
        self.assertEqual(status, 1, out)
        self.assertIn("math/simplify.cpp: includes display/layout.h (math -> display)", out)

    def test_every_spelling_and_kind_of_an_upward_include_fails(self):
        # The compiler finds each of these (src/ is on the include path); each names a file of
        # a higher layer.
        cases = (("<display/layout.h>", "display/layout.h"),
                 ('"../display/layout.h"', "display/layout.h"),
                 ('"../math/../display/layout.h"', "display/layout.h"),
                 ("<math/../display/layout.h>", "display/layout.h"),
                 ('"display/layout.cpp"', "display/layout.cpp"),
                 ('"../display/layout.cpp"', "display/layout.cpp"),
                 ('"display/planted.inc"', "display/planted.inc"))
        for spelling, named in cases:
            with self.subTest(spelling=spelling):
                root = self.tree()
                write(root, "src/display/planted.inc", "int planted = 1;\n")
                append(root, "src/math/simplify.cpp", f"\n#include {spelling}\n")
                status, out = self.check(root)
                self.assertEqual(status, 1, out)
                self.assertIn(f"math/simplify.cpp: includes {named} (math -> display)", out)

    def test_an_include_from_an_included_file_kind_is_judged(self):
        root = self.tree()
        write(root, "src/math/planted.inc", '#include "notebook/undo.h"\n')
        status, out = self.check(root)
        self.assertEqual(status, 1, out)
        self.assertIn("math/planted.inc: includes notebook/undo.h (math -> notebook)", out)

    def test_a_name_beside_the_including_file_is_its_own_folder(self):
        # "layout.h" from display/ is display's own header, not a file of another folder.
        root = self.tree()
        append(root, "src/display/highlight.cpp", '\n#include "layout.h"\n')
        append(root, "src/math/simplify.cpp", '\n#include "layout.h"\n')
        status, out = self.check(root)
        self.assertEqual(status, 0, out)

    def test_lessons_reach_no_menu_and_menus_may_reach_lessons(self):
        root = self.tree()
        append(root, "src/lessons/lesson_run.cpp", '\n#include "menus/callback_table.h"\n')
        status, out = self.check(root)
        self.assertEqual(status, 1, out)
        self.assertIn("lessons/lesson_run.cpp: includes menus/callback_table.h "
                      "(lessons -> menus)", out)
        root = self.tree()
        append(root, "src/menus/menu_commands.cpp", '\n#include "lessons/lesson_run.h"\n')
        status, out = self.check(root)
        self.assertEqual(status, 0, out)

    def test_the_engine_including_the_x_layer_or_the_editor_fails(self):
        for source in ("math/simplify.cpp", "numeric/evaluate.cpp", "inttable/int_table.cpp"):
            for spelling in ('"x11/alert.h"', "<x11/process_services.h>", '"../x11/alert.h"'):
                with self.subTest(source=source, spelling=spelling):
                    root = self.tree()
                    append(root, "src/" + source, f"\n#include {spelling}\n")
                    status, out = self.check(root)
                    self.assertEqual(status, 1, out)
                    self.assertRegex(out, source + r": includes x11/\w+\.h \(\w+ -> x11, never\)")
        for source in ("math/store.cpp", "numeric/evaluate.cpp", "inttable/int_table.cpp"):
            with self.subTest(source=source, spelling="editor"):
                root = self.tree()
                append(root, "src/" + source, '\n#include "editor/expr.h"\n')
                status, out = self.check(root)
                self.assertEqual(status, 1, out)
                self.assertRegex(out,
                                 source + r": includes editor/expr\.h \(\w+ -> editor, never\)")

    def test_include_after_a_block_comment_on_its_line_fails(self):
        root = self.tree()
        append(root, "src/numeric/evaluate.cpp", '\n/* why */ #include "notebook/undo.h"\n')
        status, out = self.check(root)
        self.assertEqual(status, 1, out)
        self.assertIn("numeric/evaluate.cpp: includes notebook/undo.h", out)

    def test_a_new_file_including_a_header_other_files_may_fails(self):
        # Other engine files may include display/invalidate.h; a new one is a new edge.
        root = self.tree()
        write(root, "src/math/planted.cpp", '// Redraws.\n#include "display/invalidate.h"\n')
        write(root, "src/notebook/planted.cpp", '#include "display/highlight.h"\n')
        status, out = self.check(root)
        self.assertEqual(status, 1, out)
        self.assertIn("math/planted.cpp: includes display/invalidate.h", out)
        self.assertIn("notebook/planted.cpp: includes display/highlight.h", out)

    def test_commented_out_includes_pass(self):
        root = self.tree()
        append(root, "src/math/simplify.cpp",
               '\n// #include "display/layout.h"\n/*\n#include "x11/app_dialogs.h"\n*/\n')
        status, out = self.check(root)
        self.assertEqual(status, 0, out)

    def test_an_include_no_longer_made_fails(self):
        root = self.tree()
        path = os.path.join(root, "src", "framework", "pixel_format.cpp")
        with open(path, encoding="utf-8") as f:
            text = f.read()
        self.assertIn('#include "x11/graphics.h"\n', text)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text.replace('#include "x11/graphics.h"\n', ""))
        status, out = self.check(root)
        self.assertEqual(status, 1, out)
        self.assertIn("allowed edge no longer used, remove framework/pixel_format.cpp from", out)

    def test_an_entry_naming_files_by_a_pattern_fails(self):
        entries = check_includes.ALLOWED
        for planted in (("math/*", "display/invalidate.h", "a folder"),
                        ("math/simp*.cpp", "display/invalidate.h", "some files"),
                        ("math/simplify.cpp", "display/*", "a folder of headers"),
                        ("math/simplify.cpp", "display/layout.h", "")):
            with self.subTest(planted=planted):
                check_includes.ALLOWED = entries + [planted]
                try:
                    out = io.StringIO()
                    with contextlib.redirect_stdout(out):
                        status = check_includes.main(["--root", ROOT])
                finally:
                    check_includes.ALLOWED = entries
                self.assertEqual(status, 1, out.getvalue())
                self.assertRegex(out.getvalue(),
                                 "names files by a pattern|names headers by a pattern|"
                                 "without a reason")

    def test_allowed_edges_between_more_folder_pairs_than_the_limit_fail(self):
        # Each planted entry is named and has a reason; together they join too many folders.
        entries = check_includes.ALLOWED
        planted = [("math/simplify.cpp", "dispatch/dispatch.h", "planted"),
                   ("base/error_stack.cpp", "app/start_up.h", "planted"),
                   ("numeric/evaluate.cpp", "plugin/instance.h", "planted"),
                   ("inttable/int_table.cpp", "menus/menu_commands.h", "planted")]
        root = self.tree()
        for source, header, _ in planted:
            append(root, "src/" + source, f'\n#include "{header}"\n')
        check_includes.ALLOWED = entries + planted
        try:
            out = io.StringIO()
            with contextlib.redirect_stdout(out):
                status = check_includes.main(["--root", root])
        finally:
            check_includes.ALLOWED = entries
        self.assertEqual(status, 1, out.getvalue())
        self.assertRegex(out.getvalue(), r"allowed upward includes join \d+ pairs of folders, "
                                         r"at most 3")

    def test_a_circle_between_folders_is_found_and_one_inside_a_folder_is_not(self):
        circles = check_includes.folder_circles
        cases = (({"math/a": {"notebook/b"}, "notebook/b": {"math/a"}},
                  [["math/a", "notebook/b"]]),
                 ({"math/a": {"math/b"}, "math/b": {"numeric/c"}, "numeric/c": {"math/a"}},
                  [["math/a", "math/b", "numeric/c"]]),
                 ({"math/a": {"math/b"}, "math/b": {"math/a"}}, []),
                 ({"math/a": {"notebook/b"}, "notebook/b": {"display/c"}}, []))
        for edges, expected in cases:
            with self.subTest(edges=edges):
                self.assertEqual(circles(edges), expected)

    def test_a_planted_circle_through_an_allowed_edge_fails(self):
        # The pane's edge to its X half is allowed; an X file including the framework file back
        # closes a circle between the two folders.
        root = self.tree()
        write(root, "src/framework/planted.h", "#pragma once\n")
        write(root, "src/framework/planted.cpp",
              '#include "framework/planted.h"\n#include "x11/graphics.h"\n')
        append(root, "src/x11/graphics.cpp", '\n#include "framework/planted.h"\n')
        status, out = self.check(root)
        self.assertEqual(status, 1, out)
        self.assertRegex(out, r"include circle between folders: .*framework/planted .*x11/graphics")



def fake_build(root, files, flags=""):
    """A tree at root holding files, and a build folder beside it whose compile commands put
    every .cpp under src/ into one unity batch with the given flags (as the build does)."""
    for relative, text in files.items():
        write(root, relative, text)
    build = os.path.join(root, "build")
    unity = os.path.join(build, "CMakeFiles", "quorvane_engine.dir", "Unity", "unity_0_cxx.cxx")
    batch = "".join(f'#include "{os.path.join(root, r)}"\n' for r in sorted(files)
                    if r.startswith("src/") and r.endswith(".cpp"))
    write(root, unity, batch)
    command = (f"c++ -I{os.path.join(root, 'src')} {flags} -std=c++20 -Wall -Werror "
               f"-o CMakeFiles/quorvane_engine.dir/Unity/unity_0_cxx.cxx.o -c {unity}")
    write(root, os.path.join(build, "compile_commands.json"),
          json.dumps([{"directory": build, "command": command, "file": unity}]))
    return build


def run_on_build(script, root, build, *args):
    done = subprocess.run([sys.executable, os.path.join(SCRIPTS, script), "--root", root,
                           "--build", build, *args], capture_output=True, text=True, check=False)
    return done.returncode, done.stdout + done.stderr


class CompilesAloneCheck(unittest.TestCase):
    """Two sources of one batch: the second leans on what the batch's precompiled header and
    the first included before it."""

    def test_a_file_leaning_on_its_batch_fails(self):
        root = tempfile.mkdtemp(prefix="check-compiles-alone-")
        self.addCleanup(shutil.rmtree, root)
        files = {
            "src/math/planted.h": "#pragma once\n#include <vector>\nusing Values = std::vector<int>;\n",
            # Includes what it uses; its size comes from the batch's definitions.
            "src/math/first.cpp": ('#include "math/planted.h"\n#include <string>\n'
                                   "Values First() { return Values(PLANTED_SIZE); }\n"
                                   'std::string Name() { return "first"; }\n'),
            # Uses the header and std::string without including either.
            "src/math/second.cpp": ("Values Second() { return {}; }\n"
                                    'std::string Other() { return "second"; }\n'),
        }
        pch = os.path.join(root, "build", "cmake_pch.hxx")
        write(root, pch, "#include <string>\n")
        build = fake_build(root, files, flags=f"-DPLANTED_SIZE=3 -include {pch}")
        # Inside its batch, with the precompiled header, the second file compiles.
        with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as f:
            batch = json.load(f)[0]["command"]
        done = subprocess.run(batch.replace(" -o ", " -fsyntax-only -o ").split(), cwd=build,
                              capture_output=True, text=True, check=False)
        self.assertEqual(done.returncode, 0, done.stderr)
        status, out = run_on_build("check_compiles_alone.py", root, build,
                                   "src/math/first.cpp", "src/math/second.cpp")
        self.assertEqual(status, 1, out)
        self.assertIn("src/math/second.cpp: does not compile on its own", out)
        self.assertNotIn("src/math/first.cpp:", out)
        status, out = run_on_build("check_compiles_alone.py", root, build, "src/math/first.cpp")
        self.assertEqual(status, 0, out)

    def test_a_changed_test_file_leaning_on_its_batch_fails(self):
        # The tests build in unity batches too; a changed test file is compiled alone with the
        # flags of its own batch, found from the change without naming it.
        root = tempfile.mkdtemp(prefix="check-compiles-alone-")
        self.addCleanup(shutil.rmtree, root)
        files = {"src/math/first.cpp": "int First() { return 1; }\n",
                 "tests/math/first_test.cpp": "#include <string>\nstd::string A() { return {}; }\n",
                 "tests/math/second_test.cpp": "std::string B() { return {}; }\n"}
        build = fake_build(root, files)
        write(root, ".gitignore", "build/\n")
        git = ("git", "-C", root, "-c", "user.name=t", "-c", "user.email=t@t")
        for args in (("init", "-q", "-b", "main"), ("add", "-A"), ("commit", "-q", "-m", "a"),
                     ("checkout", "-q", "-b", "topic")):
            subprocess.run([*git, *args], capture_output=True, check=True)
        append(root, "tests/math/second_test.cpp", "int C() { return 2; }\n")
        for args in (("add", "-A"), ("commit", "-q", "-m", "b")):
            subprocess.run([*git, *args], capture_output=True, check=True)
        status, out = run_on_build("check_compiles_alone.py", root, build)
        self.assertEqual(status, 1, out)
        self.assertIn("compiles alone: 1 file(s)", out)
        self.assertIn("tests/math/second_test.cpp: does not compile on its own", out)
        status, out = run_on_build("check_compiles_alone.py", root, build,
                                   "tests/math/first_test.cpp")
        self.assertEqual(status, 0, out)


def record_passing(root, commit):
    """Records commit as the last whose CI run passed, as the lead does; quietly."""
    with contextlib.redirect_stdout(io.StringIO()):
        return changed_files.main(["--root", root, "--record", commit])


class ChangedFiles(unittest.TestCase):
    """The files the slow checks look at: those a change touches against its base."""

    def git(self, *args):
        subprocess.run(["git", "-C", self.root, "-c", "user.name=t", "-c", "user.email=t@t",
                        *args], capture_output=True, text=True, check=True)

    def commit(self, files, message):
        for relative, text in files.items():
            write(self.root, relative, text)
        self.git("add", "-A")
        self.git("commit", "-q", "-m", message)

    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="changed-files-")
        self.addCleanup(shutil.rmtree, self.root)
        self.git("init", "-q", "-b", "main")
        self.commit({"src/a.cpp": "a\n", "src/b.cpp": "b\n"}, "first")

    def changed(self, base=None):
        commit, how = changed_files.base_commit(self.root, base)
        return how, (changed_files.changed_files(self.root, commit) if commit else None)

    def test_a_single_commit_has_no_base(self):
        how, files = self.changed()
        self.assertIsNone(files)
        self.assertIn("no parent", how)

    def test_on_main_the_newest_commit_is_checked(self):
        self.commit({"src/b.cpp": "b2\n", "src/c.cpp": "c\n"}, "second")
        self.assertEqual(self.changed()[1], ["src/b.cpp", "src/c.cpp"])

    def test_a_branch_is_checked_from_where_it_left_main_with_the_working_tree(self):
        self.git("checkout", "-q", "-b", "topic")
        self.commit({"src/b.cpp": "b2\n"}, "on the branch")
        self.commit({"src/c.cpp": "c\n"}, "more on the branch")
        self.git("rm", "-q", "src/a.cpp")
        write(self.root, "src/d.cpp", "new, not added\n")
        how, files = self.changed()
        self.assertIn("left main", how)
        self.assertEqual(files, ["src/b.cpp", "src/c.cpp", "src/d.cpp"])
        # A base given is taken as it is.
        self.assertEqual(self.changed("HEAD~1")[1], ["src/c.cpp", "src/d.cpp"])

    def record(self, commit):
        self.assertEqual(record_passing(self.root, commit), 0)
        self.git("add", "-A")
        self.git("commit", "-q", "-m", "record the last passing run")

    def test_the_base_is_the_last_commit_whose_run_passed(self):
        # A function grown in one commit, then a commit touching only other files: measured
        # from the last passing run, the grown source is still in the change.
        self.record("HEAD")
        self.commit({"src/b.cpp": "b grown\n"}, "grown")
        self.commit({"README.md": "words\n"}, "words only")
        how, files = self.changed()
        self.assertIn("the last commit whose CI run passed", how)
        self.assertEqual(files, [".ci/last_passing_commit", "README.md", "src/b.cpp"])
        # On a branch too, when the run passed before the branch left main.
        self.git("checkout", "-q", "-b", "topic")
        self.commit({"src/c.cpp": "c\n"}, "on the branch")
        self.assertIn("src/b.cpp", self.changed()[1])

    def test_a_record_missing_unknown_or_not_behind_head_falls_back(self):
        self.commit({"src/b.cpp": "b grown\n"}, "grown")
        self.commit({"README.md": "words\n"}, "words only")
        cases = (("", "no .ci/last_passing_commit"),
                 ("# nothing recorded yet\n", "names no commit"),
                 ("0123456789abcdef0123456789abcdef01234567\n", "a commit this clone lacks"))
        for text, why in cases:
            with self.subTest(why=why):
                if text:
                    write(self.root, ".ci/last_passing_commit", text)
                how, files = self.changed()
                self.assertIn("the newest commit's parent", how)
                self.assertIn(why, how)
                self.assertEqual([f for f in files if f.startswith("src/")], [])
        # A commit not behind HEAD (passed on another branch): where the branch left main.
        self.git("checkout", "-q", "-b", "other")
        self.commit({"src/e.cpp": "e\n"}, "elsewhere")
        other = changed_files._git(self.root, "rev-parse", "HEAD")
        self.git("checkout", "-q", "main")
        self.git("checkout", "-q", "-b", "topic")
        self.commit({"src/c.cpp": "c\n"}, "on the branch")
        write(self.root, ".ci/last_passing_commit", other + "\n")
        how, files = self.changed()
        self.assertIn("where the branch left main", how)
        self.assertIn("not behind HEAD", how)
        self.assertEqual([f for f in files if f.startswith("src/")], ["src/c.cpp"])


def long_function(name, lines, body="    x += 1;\n"):
    """A function clang-tidy counts `lines` long (its text is one line longer)."""
    return f"int {name}(int x) {{\n" + body * (lines - 2) + "    return x;\n}\n"


# Nested five deep, one block over the limit of 4; cognitive complexity 15.
DEEP_FUNCTION = ("int Deep(int x) {\n"
                 "    if (x > 0) {\n        if (x > 1) {\n            if (x > 2) {\n"
                 "                if (x > 3) {\n                    x = 4;\n"
                 "                }\n            }\n        }\n    }\n    return x;\n}\n")
# Cognitive complexity 26: 13 conditions joined by alternating && and ||, each run +1, and
# an if +1... counted by clang-tidy.
BRANCHY_FUNCTION = ("int Branchy(int x) {\n" +
                    "".join(f"    if (x == {i}) {{\n        x += {i};\n    }}\n"
                            for i in range(26)) + "    return x;\n}\n")


class FunctionSizeCheck(unittest.TestCase):
    """A planted source measured by clang-tidy with the limits of the project's .clang-tidy,
    judged against a list written for the test."""

    def measure(self, text, listed="", *extra):
        root = tempfile.mkdtemp(prefix="check-function-size-")
        self.addCleanup(shutil.rmtree, root)
        build = fake_build(root, {"src/math/planted.cpp": text})
        baseline = os.path.join(root, "baseline.txt")
        write(root, baseline, "# the functions over the limits\n" + listed)
        status, out = run_on_build("check_function_size.py", root, build, "--baseline",
                                   baseline, *extra, "src/math/planted.cpp")
        with open(baseline, encoding="utf-8") as f:
            return status, out, f.read()

    def test_a_new_function_of_61_lines_fails_and_one_of_60_passes(self):
        status, out, _ = self.measure(long_function("Sixty", 60) + long_function("Long", 61))
        self.assertEqual(status, 1, out)
        self.assertRegex(out, r"src/math/planted.cpp:\d+: Long: over the limits \(61 lines, "
                              r"0 blocks too deep, complexity 0\) and not listed")
        self.assertNotIn("Sixty", out)
        status, out, _ = self.measure(long_function("Sixty", 60))
        self.assertEqual(status, 0, out)

    def test_too_deep_or_too_complex_fails(self):
        status, out, _ = self.measure(DEEP_FUNCTION + BRANCHY_FUNCTION)
        self.assertEqual(status, 1, out)
        self.assertRegex(out, r"Deep: over the limits \(0 lines, 1 blocks too deep, complexity")
        self.assertRegex(out, r"Branchy: over the limits \(\d+ lines, 0 blocks too deep, "
                              r"complexity 26\)")

    def test_a_listed_function_passes_as_it_is_and_fails_grown(self):
        text = "struct Shape {\n    int Long(int x);\n};\n" + long_function("Shape::Long", 70)
        status, out, _ = self.measure(text, "70 0 0 src/math/planted.cpp Shape::Long\n")
        self.assertEqual(status, 0, out)
        for listed in ("69 0 0 src/math/planted.cpp Shape::Long\n",
                       "70 0 0 src/math/other.cpp Shape::Long\n",
                       "70 0 0 src/math/planted.cpp Long\n"):
            with self.subTest(listed=listed):
                status, out, _ = self.measure(text, listed)
                self.assertEqual(status, 1, out)
                self.assertRegex(out, r"Shape::Long: (grown \(70 lines|over the limits)")

    def test_a_listed_function_now_smaller_or_gone_fails_until_the_list_is_lowered(self):
        listed = ("80 0 0 src/math/planted.cpp Long\n"
                  "90 0 0 src/math/planted.cpp Gone\n"
                  "99 0 0 src/math/elsewhere.cpp Kept\n")
        status, out, _ = self.measure(long_function("Long", 70), listed)
        self.assertEqual(status, 1, out)
        self.assertIn("Long: smaller (70 lines, 0 blocks too deep, complexity 0; listed 80", out)
        self.assertIn("Gone: listed (90 lines", out)
        status, out, lowered = self.measure(long_function("Long", 70), listed, "--shrink")
        self.assertEqual(status, 0, out)
        self.assertEqual(lowered, "# the functions over the limits\n"
                                  "99 0 0 src/math/elsewhere.cpp Kept\n"
                                  "70 0 0 src/math/planted.cpp Long\n")

    def test_a_source_clang_tidy_cannot_read_fails(self):
        status, out, _ = self.measure("int Broken( {\n")
        self.assertEqual(status, 1, out)
        self.assertIn("error:", out)

    def test_a_long_function_in_a_header_without_a_source_fails(self):
        # Inline functions, templates and members defined in the class, in a header that no
        # source of its own includes.
        planted = (("an inline function", "#pragma once\n\ninline " + long_function("Long", 73)),
                   ("a template", "#pragma once\n\ntemplate <class T>\n"
                                  + long_function("Long", 73).replace("int Long(int x)",
                                                                      "T Long(T x)")),
                   ("a member", "#pragma once\n\nstruct Shape {\n"
                                + long_function("Long", 73) + "};\n"))
        for kind, text in planted:
            with self.subTest(kind=kind):
                root = tempfile.mkdtemp(prefix="check-function-size-")
                self.addCleanup(shutil.rmtree, root)
                build = fake_build(root, {"src/math/planted.cpp": "int Short() { return 1; }\n"})
                write(root, ".gitignore", "build/\nbaseline.txt\n")
                baseline = os.path.join(root, "baseline.txt")
                write(root, baseline, "# the functions over the limits\n")
                self.git(root, "init", "-q", "-b", "main")
                self.git(root, "add", "-A")
                self.git(root, "commit", "-q", "-m", "passing")
                self.git(root, "checkout", "-q", "-b", "topic")
                write(root, "src/editor/fence_kind.h", text)
                self.git(root, "add", "-A")
                self.git(root, "commit", "-q", "-m", "a header")
                status, out = run_on_build("check_function_size.py", root, build, "--baseline",
                                           baseline)
                self.assertEqual(status, 1, out)
                self.assertIn("function size: 1 file(s)", out)
                self.assertRegex(out, r"src/editor/fence_kind.h:\d+: (Shape::)?Long: over the "
                                      r"limits \(73 lines")

    def git(self, root, *args):
        subprocess.run(["git", "-C", root, "-c", "user.name=t", "-c", "user.email=t@t", *args],
                       capture_output=True, text=True, check=True)

    def test_a_change_is_measured_from_the_last_passing_run(self):
        # The tree passes at its first commit, which is recorded; then a header gains a long
        # function and a later commit touches only the README. Measured from the last passing
        # run, the header fails; measured from the newest commit alone it would pass.
        root = tempfile.mkdtemp(prefix="check-function-size-")
        self.addCleanup(shutil.rmtree, root)
        build = fake_build(root, {"src/math/planted.cpp": "int Short() { return 1; }\n",
                                  "src/editor/fence_kind.h": "#pragma once\n"})
        write(root, ".gitignore", "build/\nbaseline.txt\n")
        baseline = os.path.join(root, "baseline.txt")
        write(root, baseline, "# the functions over the limits\n")
        self.git(root, "init", "-q", "-b", "main")
        self.git(root, "add", "-A")
        self.git(root, "commit", "-q", "-m", "passing")
        self.assertEqual(record_passing(root, "HEAD"), 0)
        append(root, "src/editor/fence_kind.h", "\ninline " + long_function("Long", 73))
        self.git(root, "add", "-A")
        self.git(root, "commit", "-q", "-m", "grown, and the record of the passing run")
        write(root, "README.md", "words\n")
        self.git(root, "add", "-A")
        self.git(root, "commit", "-q", "-m", "words only")
        status, out = run_on_build("check_function_size.py", root, build, "--baseline", baseline)
        self.assertEqual(status, 1, out)
        self.assertIn("the last commit whose CI run passed", out)
        self.assertRegex(out, r"src/editor/fence_kind.h:\d+: Long: over the limits \(73 lines")
        status, out = run_on_build("check_function_size.py", root, build, "--baseline", baseline,
                                   "--base", "HEAD~1")
        self.assertEqual(status, 0, out)
        self.assertIn("function size: 0 file(s)", out)


def engine_link(folder, libraries, flags="", inputs="", compile_flags="-O1", link_path=""):
    """A build.ninja link of the engine tests of `folder` with the given libraries, as ninja
    writes it: each variable of the link command on a line of its own."""
    return (f"build tests/{folder}_tests: CXX_EXECUTABLE_LINKER__{folder}_tests_Test "
            f"tests/CMakeFiles/qv_engine_test_host.dir/support/engine/headless_host.cpp.o "
            f"tests/CMakeFiles/{folder}_tests.dir/a.o{inputs} | libquorvane_engine.a\n"
            f"  FLAGS = {compile_flags}\n"
            f"  LINK_FLAGS = {flags}\n"
            f"  LINK_PATH = {link_path}\n"
            f"  LINK_LIBRARIES = {libraries}\n"
            f"  TARGET_FILE = tests/{folder}_tests\n\n")


ENGINE_ALONE = ("tests/libqv_engine_test_support.a  libquorvane_engine.a  "
                "/usr/lib/x86_64-linux-gnu/libpng.so  /usr/lib/x86_64-linux-gnu/libz.so  -ldl  "
                "/usr/lib/x86_64-linux-gnu/libflint-arb.so  /usr/lib/x86_64-linux-gnu/libflint.so  "
                "/usr/lib/x86_64-linux-gnu/libmpfr.so  /usr/lib/x86_64-linux-gnu/libgmp.so  "
                "/usr/lib/x86_64-linux-gnu/libgmock.a  /usr/lib/x86_64-linux-gnu/libgtest.a")
ENGINE_FLAGS = ("-fsanitize=address,undefined -fno-sanitize-recover=undefined "
                "-fno-omit-frame-pointer   -fuse-ld=mold -no-pie")
ENGINE_FOLDERS = ("base", "framework", "inttable", "math", "numeric")


def built_program(folder, name, needs):
    """A real program in folder that needs the C library and, for each soname in needs, an
    empty library of that soname made beside it."""
    compiler = shutil.which("g++") or "c++"
    libraries = []
    for soname in needs:
        library = os.path.join(folder, soname)
        subprocess.run([compiler, "-shared", "-fPIC", "-x", "c++", "-", "-o", library,
                        f"-Wl,-soname,{soname}"], input="", text=True, check=True)
        libraries.append(library)
    program = os.path.join(folder, name)
    subprocess.run([compiler, "-x", "c++", "-", "-x", "none", "-o", program,
                    "-Wl,--no-as-needed"] + libraries,
                   input="int main() { return 0; }\n", text=True, check=True)
    return program


class EngineLinkCheck(unittest.TestCase):
    """A build.ninja of the engine tests' links and their built programs, one of them changed."""

    # A built program that needs the C library alone.
    plain = shutil.which("true")

    @classmethod
    def setUpClass(cls):
        cls.programs = tempfile.mkdtemp(prefix="check-engine-links-programs-")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.programs)

    def check(self, changed=None, libraries=ENGINE_ALONE, extra="", flags=ENGINE_FLAGS,
              inputs="", program=None, reference=None, compile_flags="-O1", link_path=""):
        root = tempfile.mkdtemp(prefix="check-engine-links-")
        self.addCleanup(shutil.rmtree, root)
        os.makedirs(os.path.join(root, "tests"))
        text = ""
        for folder in ENGINE_FOLDERS:
            mine = folder == changed
            if mine and libraries is None:
                continue
            text += engine_link(folder, libraries if mine else ENGINE_ALONE,
                                flags if mine else ENGINE_FLAGS, inputs if mine else "",
                                compile_flags if mine else "-O1", link_path if mine else "")
            if not (mine and program == ""):
                shutil.copy(program if mine and program else self.plain,
                            os.path.join(root, "tests", f"{folder}_tests"))
        if reference is not None:
            shutil.copy(reference, os.path.join(root, "tests", "math_reference_tests"))
        write(root, "build.ninja", text + extra)
        done = subprocess.run([sys.executable, os.path.join(SCRIPTS, "check_engine_links.py"),
                               "--build", root], capture_output=True, text=True, check=False)
        return done.returncode, done.stdout + done.stderr

    def test_the_engine_tests_linking_the_engine_alone_pass(self):
        # The program's own tests link X and the core: that is theirs to do.
        status, out = self.check(extra=engine_link(
            "notebook", "libquorvane_core.a  libquorvane_engine.a  "
            "/usr/lib/x86_64-linux-gnu/libXm.so  /usr/lib/x86_64-linux-gnu/libX11.so"))
        self.assertEqual(status, 0, out)

    def test_an_x_or_motif_library_in_any_spelling_fails(self):
        for library in ("/usr/lib/x86_64-linux-gnu/libX11.so", "-lXt", "libXm.so.4",
                        "/usr/lib/x86_64-linux-gnu/libMrm.so", "/opt/x/libXrender.a", "-lxcb",
                        "/usr/lib/x86_64-linux-gnu/libICE.so"):
            with self.subTest(library=library):
                status, out = self.check("numeric", ENGINE_ALONE + "  " + library)
                self.assertEqual(status, 1, out)
                self.assertIn(f"tests/numeric_tests: links {library}, which is not on", out)

    def test_each_link_the_list_lacks_fails(self):
        # Libraries no name list of X would catch, a library slipped in with the link flags,
        # and objects of the core or of another test program given directly.
        core_object = "src/CMakeFiles/quorvane_core.dir/notebook/notebook.cpp.o"
        other_object = "tests/CMakeFiles/notebook_tests.dir/a.o"
        cases = (
            ("libraries", "-lXaw"), ("libraries", "-lXfixes"), ("libraries", "-lXcursor"),
            ("libraries", "-lXtst"), ("libraries", "-lfontconfig"),
            ("libraries", "/usr/lib/x86_64-linux-gnu/libfontconfig.so.1"),
            ("flags", "-lX11"), ("flags", "-Wl,--no-as-needed,-lX11"),
            ("flags", "-Wl,-l:libX11.so"),
            ("inputs", core_object), ("inputs", other_object),
        )
        for where, word in cases:
            with self.subTest(where=where, word=word):
                if where == "libraries":
                    status, out = self.check("math", ENGINE_ALONE + "  " + word)
                elif where == "flags":
                    status, out = self.check("math", flags=ENGINE_FLAGS + " " + word)
                else:
                    status, out = self.check("math", inputs=" " + word)
                self.assertEqual(status, 1, out)
                self.assertIn(f"tests/math_tests: links {word}, which is not on", out)

    def test_a_program_needing_a_library_the_list_lacks_fails(self):
        # The link line is the engine's alone: only the built program tells.
        for soname in ("libXaw.so.7", "libfontconfig.so.1", "libX11.so.6"):
            with self.subTest(soname=soname):
                program = built_program(self.programs, f"needs-{soname}", (soname,))
                status, out = self.check("framework", program=program)
                self.assertEqual(status, 1, out)
                self.assertEqual(
                    out.strip(),
                    f"tests/framework_tests: needs {soname}, which is not on the engine's list")

    def test_the_quadrature_library_is_allowed_to_the_reference_tests_alone(self):
        gsl = "/usr/lib/x86_64-linux-gnu/libgsl.so  /usr/lib/x86_64-linux-gnu/libgslcblas.so"
        reference = engine_link("math_reference", ENGINE_ALONE + "  " + gsl)
        status, out = self.check(extra=reference, reference=self.plain)
        self.assertEqual(status, 0, out)
        status, out = self.check("math", ENGINE_ALONE + "  " + gsl)
        self.assertEqual(status, 1, out)
        self.assertIn("tests/math_tests: links /usr/lib/x86_64-linux-gnu/libgsl.so, which", out)
        # The reference tests are held to the engine's list besides their own.
        status, out = self.check(extra=engine_link(
            "math_reference", ENGINE_ALONE + "  " + gsl + "  -lX11"), reference=self.plain)
        self.assertEqual(status, 1, out)
        self.assertIn("tests/math_reference_tests: links -lX11, which is not on", out)

    def test_the_core_library_fails(self):
        status, out = self.check("math", "libquorvane_core.a  " + ENGINE_ALONE)
        self.assertEqual(status, 1, out)
        self.assertIn("tests/math_tests: links libquorvane_core.a, which is not on", out)

    def test_a_link_without_the_engine_or_a_missing_executable_fails(self):
        status, out = self.check("base", "/usr/lib/x86_64-linux-gnu/libpng.so")
        self.assertEqual(status, 1, out)
        self.assertIn("tests/base_tests: does not link the engine library", out)
        status, out = self.check("inttable", None)
        self.assertEqual(status, 1, out)
        self.assertIn("tests/inttable_tests: no link", out)
        status, out = self.check("numeric", program="")
        self.assertEqual(status, 1, out)
        self.assertIn("tests/numeric_tests: no built program", out)

    def test_a_library_named_in_any_spelling_of_the_linker_fails(self):
        # Through the driver, through -Wl, or through -Xlinker; the option and its name in
        # one word or apart.
        spellings = ("-Wl,--library=Xaw", "-Xlinker --library=Xfixes", "-l Xaw", "-lXaw",
                     "--library=Xaw", "--library Xaw", "-Wl,-l,Xaw", "-Wl,--library,Xfixes",
                     "-Xlinker -l -Xlinker Xaw", "-Xlinker -lX11", "-Wl,--library=:libXaw.so.7",
                     "-l :libX11.so")
        for i, spelling in enumerate(spellings):
            # Among the libraries and among the link flags by turns.
            with self.subTest(spelling=spelling):
                if i % 2 == 0:
                    status, out = self.check("math", ENGINE_ALONE + "  " + spelling)
                else:
                    status, out = self.check("math", flags=ENGINE_FLAGS + " " + spelling)
                self.assertEqual(status, 1, out)
                self.assertIn(f"tests/math_tests: links {spelling}, which is not on", out)

    def test_allowed_libraries_in_any_spelling_pass(self):
        status, out = self.check(
            "numeric", ENGINE_ALONE + "  -l m  -Wl,--library=pthread  -Xlinker --library=rt",
            flags=ENGINE_FLAGS + " -Wl,-rpath,/opt/lib -Xlinker -l -Xlinker dl -L /opt/lib")
        self.assertEqual(status, 0, out)

    def test_an_archive_is_judged_by_its_path(self):
        elsewhere = "../elsewhere/libquorvane_engine.a"
        status, out = self.check(
            "inttable", ENGINE_ALONE.replace("  libquorvane_engine.a", "  " + elsewhere))
        self.assertEqual(status, 1, out)
        self.assertIn("tests/inttable_tests: does not link the engine library", out)
        self.assertIn(f"tests/inttable_tests: links {elsewhere}, which is not on", out)
        for archive in (elsewhere, "/tmp/libquorvane_engine.a", "libqv_engine_test_support.a",
                        "src/libqv_engine_test_support.a", "/home/someone/libgtest.a",
                        "-l:../elsewhere/libquorvane_engine.a"):
            with self.subTest(archive=archive):
                status, out = self.check("inttable", ENGINE_ALONE + "  " + archive)
                self.assertEqual(status, 1, out)
                self.assertIn(f"tests/inttable_tests: links {archive}, which is not on", out)
        # The build's own archives however their path is written.
        status, out = self.check("inttable", ENGINE_ALONE.replace(
            "  libquorvane_engine.a", "  ./libquorvane_engine.a  tests/../libquorvane_engine.a"))
        self.assertEqual(status, 0, out)

    def test_every_variable_of_the_link_command_is_read(self):
        # The compiler's flags and the library path go on the link command too.
        cases = (("compile_flags", "-Wl,-lXaw"), ("compile_flags", "-lX11"),
                 ("link_path", "-lXaw"), ("link_path", "-Wl,--library=Xt"),
                 ("link_path", "/usr/lib/x86_64-linux-gnu/libXaw.so"))
        for variable, word in cases:
            with self.subTest(variable=variable, word=word):
                status, out = self.check("numeric", **{variable: "-O1 " + word
                                                       if variable == "compile_flags"
                                                       else "-L/opt/lib " + word})
                self.assertEqual(status, 1, out)
                self.assertIn(f"tests/numeric_tests: links {word}, which is not on", out)
        status, out = self.check("numeric", compile_flags="-O1 -g -fsanitize=address",
                                 link_path="-L/opt/lib -L /usr/lib")
        self.assertEqual(status, 0, out)

    def test_a_linker_script_or_a_file_of_symbols_fails(self):
        spellings = ("-T engine.ld", "-Tengine.ld", "-Wl,-T,engine.ld", "-Wl,-Tengine.ld",
                     "-Wl,--script=engine.ld", "-Xlinker --script=engine.ld",
                     "-Wl,--script,engine.ld", "-Wl,-dT,engine.ld",
                     "-Wl,--default-script=engine.ld", "-Wl,--just-symbols=core.o",
                     "-Wl,--just-symbols,libquorvane_core.a", "-Wl,-R,core.o",
                     "-Xlinker -R -Xlinker core.o", "-Wl,-Rcore.o")
        for i, spelling in enumerate(spellings):
            with self.subTest(spelling=spelling):
                if i % 2 == 0:
                    status, out = self.check("base", flags=ENGINE_FLAGS + " " + spelling)
                else:
                    status, out = self.check("base", ENGINE_ALONE + "  " + spelling)
                self.assertEqual(status, 1, out)
                self.assertIn(f"tests/base_tests: links {spelling}, which is not on", out)

    def test_an_object_is_judged_by_its_normalised_path(self):
        for word in ("tests/CMakeFiles/math_tests.dir/../../CMakeFiles/quorvane_core.dir/a.o",
                     "tests/CMakeFiles/qv_engine_test_host.dir/../quorvane_core.dir/a.o",
                     "tests/CMakeFiles/math_tests.dir/../../../elsewhere/a.o",
                     "/tmp/tests/CMakeFiles/math_tests.dir/a.o"):
            with self.subTest(word=word):
                status, out = self.check("math", inputs=" " + word)
                self.assertEqual(status, 1, out)
                self.assertIn(f"tests/math_tests: links {word}, which is not on", out)
        status, out = self.check(
            "math", inputs=" tests/CMakeFiles/math_tests.dir/Unity/../b.o "
                           "./tests/CMakeFiles/qv_engine_test_host.dir/support/c.o")
        self.assertEqual(status, 0, out)

    def test_names_like_allowed_ones_fail(self):
        for library in ("/usr/lib/libpngx.so", "-lzz", "libquorvane_engine_extra.a",
                        "/usr/lib/x86_64-linux-gnu/libgtest.so.a.b", "libdl.sox"):
            with self.subTest(library=library):
                status, out = self.check("framework", ENGINE_ALONE + "  " + library)
                self.assertEqual(status, 1, out)
                self.assertIn(f"links {library}, which is not on", out)


def main(names):
    """Runs the named tests (all without names); prints only when one fails."""
    loader = unittest.TestLoader()
    module = sys.modules[__name__]
    suite = (loader.loadTestsFromNames(names, module) if names
             else loader.loadTestsFromModule(module))
    stream = io.StringIO()
    result = unittest.TextTestRunner(stream=stream, verbosity=0).run(suite)
    if not result.wasSuccessful():
        sys.stderr.write(stream.getvalue())
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

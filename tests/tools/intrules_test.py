#!/usr/bin/env python3
"""Tests of the integral rule compiler: the checks it makes on the rule text."""

import io
import os
import shutil
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
RULES = os.path.join(HERE, "..", "..", "src", "inttable", "rules")
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))

import intrules  # noqa: E402


class Compiler(unittest.TestCase):
    def copy_rules(self):
        folder = tempfile.mkdtemp(prefix="intrules-test-")
        self.addCleanup(shutil.rmtree, folder)
        for name in os.listdir(RULES):
            shutil.copy(os.path.join(RULES, name), folder)
        return folder

    def edit(self, folder, name, old, new):
        path = os.path.join(folder, name)
        with open(path, encoding="utf-8") as f:
            text = f.read()
        self.assertIn(old, text)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text.replace(old, new, 1))

    def refuses(self, folder, message):
        with self.assertRaises(intrules.DataError) as caught:
            intrules.load(folder)
        self.assertIn(message, str(caught.exception))

    def test_compiles_every_rule_with_its_amendments(self):
        folder = self.copy_rules()
        rows = intrules.load(folder)
        self.assertEqual(len(rows), 1351)
        self.assertNotIn(256, rows)
        self.assertTrue(rows[251][1].endswith("+ Int0"))
        out = os.path.join(folder, "out.cpp")
        intrules.write_cpp(rows, out)
        with open(out, encoding="utf-8") as f:
            text = f.read()
        self.assertIn("INT_RULE_ROW_COUNT = 1351;", text)
        self.assertIn('{1354, RuleNotation::C, "e^(a*x) \u00b7 cosh(b*x)"', text)

    def test_refuses_an_amendment_that_changes_the_pattern(self):
        folder = self.copy_rules()
        self.edit(folder, "amend_0201_0900.txt", "251\tx^2/sqrt(a - x^2)", "251\tx^3/sqrt(a - x^2)")
        self.refuses(folder, "amendment of rule 251 changes its pattern")

    def test_refuses_an_amendment_without_a_reason(self):
        folder = self.copy_rules()
        self.edit(folder, "amend_0201_0900.txt",
                  "# The result ended with a stray term 12 after the constant.\n", "")
        self.refuses(folder, "without a reason")

    def test_refuses_a_missing_rule(self):
        folder = self.copy_rules()
        self.edit(folder, "rules_0901_1355.txt", "\n1000\t", "\n#1000\t")
        self.refuses(folder, "rule 1000 missing")

    def test_refuses_a_rule_in_an_empty_slot(self):
        folder = self.copy_rules()
        self.edit(folder, "rules_0201_0900.txt", "\n255\t", "\n256\tx\tx + Int0\n255\t")
        self.refuses(folder, "rule 256 must stay empty")

    def test_refuses_a_result_left_unwritten(self):
        folder = self.copy_rules()
        self.edit(folder, "amend_0201_0900.txt", "\n361\t", "\n#361\t")
        self.refuses(folder, "rule 361 has no result")

    def test_refuses_a_repeated_rule_and_one_outside_its_file(self):
        folder = self.copy_rules()
        self.edit(folder, "rules_0001_0200.txt", "\n2\t", "\n1\tx\tx\n2\t")
        self.refuses(folder, "rule 1 repeated")
        folder = self.copy_rules()
        self.edit(folder, "rules_0001_0200.txt", "\n2\t", "\n201\tx\tx\n2\t")
        self.refuses(folder, "rule 201 outside 1..200")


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

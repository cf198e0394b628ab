"""scripts/walk: how it names a failure, and how it shortens a failing walk to the steps that
still fail the same way. The walks themselves are stood in for by a function of the steps."""

import importlib.machinery
import importlib.util
import os
import sys
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
_loader = importlib.machinery.SourceFileLoader("walk", os.path.join(ROOT, "scripts", "walk"))
_spec = importlib.util.spec_from_loader("walk", _loader)
walk = importlib.util.module_from_spec(_spec)
_loader.exec_module(walk)


class Signature(unittest.TestCase):
    def test_names_each_kind_of_failure_without_what_differs_between_runs(self):
        cases = [
            ("==1==ERROR: AddressSanitizer: heap-use-after-free on address 0x6020\n"
             "SUMMARY: AddressSanitizer: heap-use-after-free /src/a.cpp:12 in Fn\n",
             "heap-use-after-free /src/a.cpp:12"),
            ("/src/b.cpp:40:7: runtime error: signed integer overflow\n", "/src/b.cpp:40:7"),
            ("seed 7, step 31: broken tree: empty slot 1 of 3 at (+ (v a))\n",
             "broken tree: empty slot 1 of 3"),
            ("seed 9, step 2: hang: more than 200000 abort polls\n", "hang"),
            ("walk: 3 steps\nwalk timed out\n", "hang without abort polls"),
        ]
        for output, expected in cases:
            self.assertEqual(walk.signature(output), expected, output)

    def test_a_failure_at_another_step_of_another_seed_is_the_same(self):
        self.assertEqual(
            walk.signature("seed 1, step 5: assertion: Assertion failure (x) on (a.cpp:3)\n"),
            walk.signature("seed 8, step 90: assertion: Assertion failure (x) on (a.cpp:3)\n"))


class Shorten(unittest.TestCase):
    def shorten_with(self, fails):
        """Shortens 40 steps, a walk failing when `fails` says so of its steps."""
        calls = []

        def replay(_display, steps, want):
            calls.append(list(steps))
            self.assertEqual(steps[0], "start 3")
            return want == "broken tree" and fails(steps)

        steps = ["start 3"] + [f"key k{i} 0" for i in range(40)]
        original = walk.replay
        walk.replay = replay
        try:
            return walk.shorten(":0", steps, "broken tree"), calls
        finally:
            walk.replay = original

    def test_keeps_the_start_and_only_the_steps_the_failure_needs(self):
        short, _ = self.shorten_with(lambda s: "key k7 0" in s and "key k31 0" in s)
        self.assertEqual(short, ["start 3", "key k7 0", "key k31 0"])

    def test_keeps_the_order_of_the_steps(self):
        def fails(steps):
            return ("key k30 0" in steps and "key k4 0" in steps and
                    steps.index("key k4 0") < steps.index("key k30 0"))
        short, _ = self.shorten_with(fails)
        self.assertEqual(short, ["start 3", "key k4 0", "key k30 0"])

    def test_the_start_alone_when_no_step_is_needed(self):
        short, calls = self.shorten_with(lambda s: True)
        self.assertEqual(short, ["start 3"])
        self.assertLess(len(calls), 20)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]] + [f"{c}" for c in sys.argv[1:]])

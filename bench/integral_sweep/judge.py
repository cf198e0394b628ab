#!/usr/bin/env python3
"""Runs Calculate's numeric integration over the drawn sweep and judges its values.

    judge.py run DRIVER [--list integrals.tsv] --out RUN.tsv [--jobs 2]
        feeds the list to the Release driver (bench/numeric_integral_sweep), split across at
        most --jobs processes, and saves its lines (name, value, evaluations, CPU ms) in RUN.tsv
        with the run's wall time on a comment line. A driver that dies, or gives no line for
        --stall seconds, is started again after the integral it was on, recorded as "crash"
        or "stalled" (no value).
    judge.py judge RUN.tsv [--list integrals.tsv] [--baseline BASE.tsv] [--label NAME]
        prints, per family, the values right (relative error <= 1e-5; a true 0 within
        1e-12 times the integral of |f|, as is a true value below that), wrong, and "?" (no
        value), and the evaluations and
        CPU; lists every wrong value; flags every "?" above 300,000 evaluations and every
        integral above 1,000,000 evaluations or 1.5 s of CPU; against a baseline, lists every
        value right there that is "?" or wrong now, and the right values per family before and
        after.
    judge.py compare A.tsv B.tsv [--list integrals.tsv] [--label-a NAME] [--label-b NAME]
        two runs of the same list (a tree before and after a change): per family, the values
        right in A and in B, those right in A and not in B (lost: "?" or wrong in B) and those
        right in B only; lists every lost value, every value wrong in B, every "?" in B above
        300,000 evaluations (where the integral converges) and every integral of B above
        1,000,000 evaluations.

The output is Markdown, so a report can be written from it as it stands.
"""

import argparse
import math
import os
import select
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
RELATIVE = 1e-5
ZERO = 1e-12
QUESTION_EVALS = 300_000
MAX_EVALS = 1_000_000
MAX_MS = 1500.0
BASE_BAR = 183.7e6  # evaluations of the first sweep's families on e7de7990
GROUPS = {
    "base": "first sweep's families",
    "new": "later families",
    "shown": "families of the points the expression shows",
    "hidden": "families of the forms the expression's readers miss",
}


def ReadList(path):
    items = []
    with open(path, encoding="latin-1") as f:
        header = f.readline().rstrip("\n").split("\t")
        for line in f:
            if not line.strip():
                continue
            items.append(dict(zip(header, line.rstrip("\n").split("\t"))))
    return items


def Shown(text):
    return text.replace("\xb0", "∞").replace("\xb9", "π")


# --- Running ----------------------------------------------------------------------------------

def RunChunk(driver, items, results, stall):
    """Runs the driver over items, starting it again past an integral it dies on or spends
    more than stall seconds on (recorded as "crash" or "stalled")."""
    pending = list(items)
    while pending:
        proc = subprocess.Popen([driver], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL)
        feed = "".join("%s\t%s\n" % (it["name"], it["integral"]) for it in pending)
        writer = threading.Thread(target=Feed, args=(proc, feed.encode("latin-1")))
        writer.start()
        done = set()
        stalled = False
        buffer = b""
        while True:
            ready, _, _ = select.select([proc.stdout], [], [], stall)
            if not ready:
                stalled = True
                proc.kill()
                break
            chunk = os.read(proc.stdout.fileno(), 65536)
            if not chunk:
                break
            buffer += chunk
            *lines, buffer = buffer.split(b"\n")
            for line in lines:
                fields = line.decode("latin-1").split("\t")
                if len(fields) == 4:
                    results[fields[0]] = fields
                    done.add(fields[0])
        proc.wait()
        writer.join()
        pending = [it for it in pending if it["name"] not in done]
        if not pending:
            return
        if stalled:
            cause = "stalled"
        elif proc.returncode != 0:
            cause = "crash %d" % proc.returncode
        else:
            for it in pending:
                results[it["name"]] = [it["name"], "missing", "0", "0"]
            return
        results[pending[0]["name"]] = [pending[0]["name"], cause, "0", "0"]
        pending = pending[1:]


def Feed(proc, data):
    try:
        proc.stdin.write(data)
        proc.stdin.close()
    except (BrokenPipeError, OSError):
        pass


def Run(args):
    items = ReadList(args.list)
    jobs = max(1, min(2, args.jobs))
    # Alternate the integrals, so the two processes get like shares of the slow families.
    chunks = [items[i::jobs] for i in range(jobs)]
    results = {}
    start = time.time()
    threads = [threading.Thread(target=RunChunk, args=(args.driver, c, results, args.stall))
               for c in chunks]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    wall = time.time() - start
    with open(args.out, "w", encoding="latin-1") as out:
        out.write("# driver %s, %d processes, wall %.1f s\n" % (args.driver, jobs, wall))
        for it in items:
            out.write("\t".join(results[it["name"]]) + "\n")
    print("ran %d integrals in %.1f s of wall time -> %s" % (len(items), wall, args.out))


# --- Judging ----------------------------------------------------------------------------------

def ReadRun(path):
    run = {}
    wall = None
    with open(path, encoding="latin-1") as f:
        for line in f:
            if line.startswith("#"):
                if "wall " in line:
                    wall = float(line.split("wall ")[1].split()[0])
                continue
            name, value, evals, ms = line.rstrip("\n").split("\t")
            run[name] = (value, int(evals), float(ms))
    return run, wall


def Number(text):
    try:
        return float(text)
    except ValueError:
        return math.nan


def Verdict(item, value_text):
    """right, wrong, or ? (no value)."""
    value = Number(value_text)
    if math.isnan(value):
        return "?"
    if item["mark"] == "?":
        return "?" if math.isinf(value) else "wrong"
    if math.isinf(value):
        return "wrong"
    if item["mark"] == "0":
        scale = float(item["abs_integral"])
        return "right" if abs(value) <= ZERO * scale else "wrong"
    ref = float(item["reference"])
    if abs(value - ref) <= RELATIVE * abs(ref):
        return "right"
    # A value far below what double arithmetic resolves against the integrand's size (such as
    # e^(-40) against 0.1) is 0 within the arithmetic, and judged as a true 0 is.
    if BelowArithmetic(item) and abs(value) <= ZERO * float(item["abs_integral"]):
        return "right"
    return "wrong"


def BelowArithmetic(item):
    scale = float(item["abs_integral"])
    return math.isfinite(scale) and abs(float(item["reference"])) <= ZERO * scale


def Error(item, value_text):
    value = Number(value_text)
    if item["mark"] == "0":
        return "|value|/∫|f| = %.2g" % (abs(value) / float(item["abs_integral"]))
    if item["mark"] == "?":
        return "diverges"
    ref = float(item["reference"])
    text = "relative error %.2g" % (abs(value - ref) / abs(ref))
    if BelowArithmetic(item):
        text += "; the true value is below 1e-12·∫|f| = %s, so 0 within that would do" % (
            item["abs_integral"])
    return text


class Tally:
    def __init__(self):
        self.count = self.right = self.wrong = self.none = self.none_due = 0
        self.evals = 0
        self.ms = 0.0

    def add(self, item, verdict, evals, ms):
        self.count += 1
        self.evals += evals
        self.ms += ms
        if verdict == "right":
            self.right += 1
        elif verdict == "wrong":
            self.wrong += 1
        else:
            self.none += 1
            if item["mark"] == "?":
                self.none_due += 1


def Judge(args):
    items = ReadList(args.list)
    run, wall = ReadRun(args.run)
    base = ReadRun(args.baseline)[0] if args.baseline else None
    families = []
    tallies = {}
    base_tallies = {}
    group_tally = {g: Tally() for g in GROUPS}
    base_group_tally = {g: Tally() for g in GROUPS}
    wrong, slow_none, over, lost, worse, other_none = [], [], [], [], [], []
    base_right = 0
    lost_in = {}
    for item in items:
        fam = item["family"]
        if fam not in tallies:
            families.append(fam)
            tallies[fam] = Tally()
            base_tallies[fam] = Tally()
        value, evals, ms = run.get(item["name"], ("missing", 0, 0.0))
        verdict = Verdict(item, value)
        tallies[fam].add(item, verdict, evals, ms)
        group_tally[item["group"]].add(item, verdict, evals, ms)
        if verdict == "wrong":
            wrong.append((item, value))
        if verdict == "?" and item["mark"] != "?" and evals > QUESTION_EVALS:
            slow_none.append((item, evals, ms))
        if evals > MAX_EVALS or ms > MAX_MS or value.startswith(("stalled", "crash")):
            over.append((item, value, evals, ms))
        if base is not None and item["name"] in base:
            bvalue, bevals, bms = base[item["name"]]
            bverdict = Verdict(item, bvalue)
            base_tallies[fam].add(item, bverdict, bevals, bms)
            base_group_tally[item["group"]].add(item, bverdict, bevals, bms)
            if bverdict == "right":
                base_right += 1
                if verdict != "right":
                    lost_in[fam] = lost_in.get(fam, 0) + 1
                if verdict == "?":
                    lost.append((item, bvalue))
                elif verdict == "wrong":
                    worse.append((item, bvalue, value))
            elif verdict == "?" and item["mark"] != "?":
                other_none.append((item, bvalue, evals))

    label = args.label or os.path.basename(args.run)
    print("# Sweep of Calculate's numeric integration: %s\n" % label)
    print("%d integrals from %s; run %s%s.\n" % (
        len(items), args.list, args.run,
        ", wall time %.0f s" % wall if wall is not None else ""))
    print("right: relative error <= 1e-5, a true 0 (or a true value below 1e-12·∫|f|) within "
          "1e-12·∫|f|; \"?\" no value "
          "(\"?\" due: the integral diverges or is undefined, so \"?\" is its answer).\n")
    head = "| family | n | right | wrong | \"?\" | of which due | evaluations | CPU s |"
    if base is not None:
        head += " right before | lost | evaluations before |"
    print(head)
    print("|" + "---|" * (head.count("|") - 1))
    for fam in families:
        t = tallies[fam]
        row = "| %s | %d | %d | %d | %d | %d | %s | %.1f |" % (
            fam, t.count, t.right, t.wrong, t.none, t.none_due, Millions(t.evals), t.ms / 1000)
        if base is not None:
            b = base_tallies[fam]
            if b.count == 0:
                row += " – | – | – |"  # not in the baseline's list
            else:
                row += " %d | %d | %s |" % (b.right, lost_in.get(fam, 0), Millions(b.evals))
        print(row)
    for group, title in GROUPS.items():
        t = group_tally[group]
        if t.count == 0:
            continue
        row = "| **%s** | %d | %d | %d | %d | %d | %s | %.1f |" % (
            title, t.count, t.right, t.wrong, t.none, t.none_due, Millions(t.evals), t.ms / 1000)
        if base is not None:
            b = base_group_tally[group]
            row += (" – | | – |" if b.count == 0 else
                    " %d | | %s |" % (b.right, Millions(b.evals)))
        print(row)
    bt = group_tally["base"]
    print("\nFirst sweep's families: %s evaluations (bar: within %s), %.1f s of CPU.\n" % (
        Millions(bt.evals), Millions(BASE_BAR), bt.ms / 1000))

    print("## Wrong values (%d)\n" % len(wrong))
    for item, value in wrong:
        print("- %s `%s` = %s, true %s (%s)" % (item["name"], Shown(item["integral"]), value,
                                                item["reference"], Error(item, value)))
    print("\n## \"?\" after more than %s evaluations (%d)\n" % (
        "{:,}".format(QUESTION_EVALS), len(slow_none)))
    for item, evals, ms in slow_none:
        print("- %s `%s`: %s evaluations, %.0f ms" % (item["name"], Shown(item["integral"]),
                                                      "{:,}".format(evals), ms))
    print("\n## Above %s evaluations or %.1f s of CPU (%d)\n" % (
        "{:,}".format(MAX_EVALS), MAX_MS / 1000, len(over)))
    for item, value, evals, ms in over:
        print("- %s `%s` = %s: %s evaluations, %.0f ms" % (
            item["name"], Shown(item["integral"]), value, "{:,}".format(evals), ms))
    if base is not None:
        share = 100.0 * len(lost) / base_right if base_right else 0.0
        print("\n## Right on the baseline, \"?\" now (%d of the baseline's %d right values, %.1f %%)\n"
              % (len(lost), base_right, share))
        for item, bvalue in lost:
            print("- %s `%s`: true %s, ∫|f| = %s (baseline %s)" % (
                item["name"], Shown(item["integral"]), item["reference"], item["abs_integral"],
                bvalue))
        print("\n## Right on the baseline, wrong now (%d)\n" % len(worse))
        for item, bvalue, value in worse:
            print("- %s `%s` = %s, true %s (baseline %s)" % (
                item["name"], Shown(item["integral"]), value, item["reference"], bvalue))
        print("\n## Other \"?\" where the value is known, not right on the baseline either (%d)\n"
              % len(other_none))
        for item, bvalue, evals in other_none:
            print("- %s `%s`: true %s, ∫|f| = %s, %s evaluations (baseline %s)" % (
                item["name"], Shown(item["integral"]), item["reference"], item["abs_integral"],
                "{:,}".format(evals), bvalue))


def Compare(args):
    items = ReadList(args.list)
    run_a, _ = ReadRun(args.a)
    run_b, wall_b = ReadRun(args.b)
    label_a = args.label_a or os.path.basename(args.a)
    label_b = args.label_b or os.path.basename(args.b)
    families = []
    rows = {}
    lost, wrong_b, slow_none, over = [], [], [], []
    for item in items:
        fam = item["family"]
        if fam not in rows:
            families.append(fam)
            rows[fam] = {"n": 0, "a": 0, "b": 0, "lost": 0, "gained": 0, "wrong": 0,
                         "none": 0, "evals_a": 0, "evals_b": 0}
        row = rows[fam]
        va, ea, _ = run_a.get(item["name"], ("missing", 0, 0.0))
        vb, eb, msb = run_b.get(item["name"], ("missing", 0, 0.0))
        ra, rb = Verdict(item, va), Verdict(item, vb)
        row["n"] += 1
        row["evals_a"] += ea
        row["evals_b"] += eb
        row["a"] += ra == "right"
        row["b"] += rb == "right"
        row["wrong"] += rb == "wrong"
        row["none"] += rb == "?"
        if ra == "right" and rb != "right":
            row["lost"] += 1
            lost.append((item, va, vb, eb))
        if rb == "right" and ra != "right":
            row["gained"] += 1
        if rb == "wrong":
            wrong_b.append((item, vb))
        if rb == "?" and item["mark"] != "?" and eb > QUESTION_EVALS:
            slow_none.append((item, eb, msb))
        if eb > MAX_EVALS:
            over.append((item, vb, eb, msb))
    print("# Two runs of the sweep compared: %s (A) and %s (B)\n" % (label_a, label_b))
    print("%d integrals from %s%s.\n" % (
        len(items), args.list, "; B's wall time %.0f s" % wall_b if wall_b is not None else ""))
    head = ("| family | n | right A | right B | lost (right A, not B) | gained | wrong B | "
            "\"?\" B | evaluations A | evaluations B |")
    print(head)
    print("|" + "---|" * (head.count("|") - 1))
    total = {k: 0 for k in ("n", "a", "b", "lost", "gained", "wrong", "none", "evals_a",
                            "evals_b")}
    for fam in families:
        r = rows[fam]
        for k in total:
            total[k] += r[k]
        print("| %s | %d | %d | %d | %d | %d | %d | %d | %s | %s |" % (
            fam, r["n"], r["a"], r["b"], r["lost"], r["gained"], r["wrong"], r["none"],
            Millions(r["evals_a"]), Millions(r["evals_b"])))
    print("| **all** | %d | %d | %d | %d | %d | %d | %d | %s | %s |" % (
        total["n"], total["a"], total["b"], total["lost"], total["gained"], total["wrong"],
        total["none"], Millions(total["evals_a"]), Millions(total["evals_b"])))
    print("\n## Lost: right in A, not right in B (%d)\n" % len(lost))
    for item, va, vb, eb in lost:
        print("- %s `%s`: true %s, A %s, B %s after %s evaluations" % (
            item["name"], Shown(item["integral"]), item["reference"], va, vb,
            "{:,}".format(eb)))
    print("\n## Wrong in B (%d)\n" % len(wrong_b))
    for item, vb in wrong_b:
        print("- %s `%s` = %s, true %s (%s)" % (item["name"], Shown(item["integral"]), vb,
                                                item["reference"], Error(item, vb)))
    print("\n## \"?\" in B after more than %s evaluations (%d)\n" % (
        "{:,}".format(QUESTION_EVALS), len(slow_none)))
    for item, evals, ms in slow_none:
        print("- %s `%s`: %s evaluations, %.0f ms" % (item["name"], Shown(item["integral"]),
                                                      "{:,}".format(evals), ms))
    print("\n## B above %s evaluations (%d)\n" % ("{:,}".format(MAX_EVALS), len(over)))
    for item, value, evals, ms in over:
        print("- %s `%s` = %s: %s evaluations, %.0f ms" % (
            item["name"], Shown(item["integral"]), value, "{:,}".format(evals), ms))


def Millions(evals):
    return "%.2f M" % (evals / 1e6)


def Main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = parser.add_subparsers(dest="command", required=True)
    run = sub.add_parser("run")
    run.add_argument("driver")
    run.add_argument("--list", default=os.path.join(HERE, "integrals.tsv"))
    run.add_argument("--out", required=True)
    run.add_argument("--jobs", type=int, default=2)
    run.add_argument("--stall", type=float, default=300.0,
                     help="seconds without a line before the driver is stopped")
    judge = sub.add_parser("judge")
    judge.add_argument("run")
    judge.add_argument("--list", default=os.path.join(HERE, "integrals.tsv"))
    judge.add_argument("--baseline")
    judge.add_argument("--label")
    compare = sub.add_parser("compare")
    compare.add_argument("a")
    compare.add_argument("b")
    compare.add_argument("--list", default=os.path.join(HERE, "integrals.tsv"))
    compare.add_argument("--label-a")
    compare.add_argument("--label-b")
    args = parser.parse_args()
    if args.command == "run":
        Run(args)
    elif args.command == "compare":
        Compare(args)
    else:
        Judge(args)


if __name__ == "__main__":
    sys.exit(Main())

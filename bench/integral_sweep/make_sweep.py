#!/usr/bin/env python3
"""Draws the sweep of definite integrals that judges Calculate's numeric integration, with a
reference value for each computed apart from the program.

Writes integrals.tsv (Latin-1, as the program's text reader takes infinity and pi as the bytes
0xB0 and 0xB9), one integral a line after a header:

    name  family  group  integral  reference  abs_integral  mark  how

group is "base" for the families of the first sweep and "new" for the later ones; reference
is the value to 25 significant digits, or "?" where the integral diverges or is undefined
(mark "?"); a true 0 has mark "0" and is judged absolutely against abs_integral, the integral
of |f| (the reference's size where f keeps one sign, else to about 3 digits by stratified
sampling; "inf" where it diverges). how names the two methods that agreed. An integral whose
two methods disagree beyond 1e-12 of its size is left out and named on standard error.

Every reference comes from a closed form or from mpmath (40 digits), and is checked by a
second, independent mpmath method (30 digits or more): panels of 24-point Gauss-Legendre
rules no wider than two of the shortest periods on finite ranges (split at the kinks where
there are kinks), tanh-sinh quadrature split at the singular points, quadosc on tails whose
oscillation has mean 0, panels to growing ends extrapolated in 1/X on tails whose
oscillation has a mean, or a transform to a smooth integral. The integrand of the check is
read from the text the program reads, so a text that does not say what the reference means
fails the check.

    python3 bench/integral_sweep/make_sweep.py [--jobs N] [--out FILE]
"""

import argparse
import math
import multiprocessing
import random
import re
import sys

import mpmath as mp

mp.mp.dps = 40
INF = "\xb0"
PI = "\xb9"
AGREE = mp.mpf("1e-12")

# Frequencies of the finite-range oscillating families, up to the largest the first sweep drew.
KS = [1, 3, 7, 10, 20, 50, 100, 257, 1000, 4099, 10007, 20011, 30011, 40009, 46351, 65537]


# --- The integrand's text read as mpmath and as float functions -----------------------------

NUMBER = re.compile(r"(?<![A-Za-z_0-9.])(\d+(?:\.\d+)?(?:e[+-]?\d+)?)")


def PyText(text, exact):
    text = text.replace(PI, "pi").replace("^", "**")
    if exact:
        text = NUMBER.sub(lambda m: "mpf('%s')" % m.group(1), text)
    return text


MP_NAMES = {
    "sin": mp.sin, "cos": mp.cos, "tan": mp.tan, "exp": mp.exp, "ln": mp.log, "sqrt": mp.sqrt,
    "abs": abs, "sech": mp.sech, "cosh": mp.cosh, "sinh": mp.sinh, "arctan": mp.atan,
    "pi": mp.pi, "mpf": mp.mpf,
}


def Sech(x):
    return 0.0 if abs(x) > 700 else 1 / math.cosh(x)


FLOAT_NAMES = {
    "sin": math.sin, "cos": math.cos, "tan": math.tan, "exp": math.exp, "ln": math.log,
    "sqrt": math.sqrt, "abs": abs, "sech": Sech, "cosh": math.cosh, "sinh": math.sinh,
    "arctan": math.atan, "pi": math.pi,
}


def MpFunction(text):
    return eval("lambda x: " + PyText(text, True), dict(MP_NAMES))  # noqa: S307 (own texts)


def FloatFunction(text):
    return eval("lambda x: " + PyText(text, False), dict(FLOAT_NAMES))  # noqa: S307


def EndValue(text):
    if text == INF:
        return mp.inf
    if text == "-" + INF:
        return -mp.inf
    return eval(PyText(text, True), dict(MP_NAMES))  # noqa: S307


# --- Independent numeric methods ------------------------------------------------------------

_NODES = {}


def Nodes():
    key = mp.mp.prec
    if key not in _NODES:
        _NODES[key] = mp.calculus.quadrature.GaussLegendre(mp.mp).calc_nodes(4, key)
    return _NODES[key]


def PanelsGL(f, lo, hi, width):
    """Gauss-Legendre (24 points) on equal panels no wider than width."""
    n = max(1, int(mp.ceil((hi - lo) / width)))
    h = (hi - lo) / n
    total = mp.mpf(0)
    nodes = Nodes()
    for i in range(n):
        a = lo + i * h
        mid = a + h / 2
        half = h / 2
        s = mp.mpf(0)
        for x, w in nodes:
            s += w * f(mid + half * x)
        total += s * half
    return total


def SplitQuad(f, points, method="tanh-sinh"):
    with mp.workdps(mp.mp.dps + 15):
        return +mp.quad(f, points, method=method)


def TailOsc(f, lo, period, singular_start=False):
    """quadosc from lo (or from lo plus a tanh-sinh piece past a singular start)."""
    if singular_start:
        mid = lo + period / 4
        return mp.quad(f, [lo, mid]) + mp.quadosc(f, [mid, mp.inf], period=period)
    return mp.quadosc(f, [lo, mp.inf], period=period)


def PeriodSum(f, lo, period, start=20, levels=8):
    """The integral up to X = lo + (whole periods near start * 2^j), j < levels, by
    Gauss-Legendre panels, extrapolated to X = infinity as a polynomial in 1/X (Neville): on
    whole periods the tail of an integrand that decays like a power has an expansion in 1/X,
    whether or not its oscillation has mean 0; a tail that decays exponentially is gone by X."""
    width = min(2 * period, mp.mpf(1) / 2)
    tops = [lo + mp.ceil(start * 2 ** j / period) * period for j in range(levels)]
    values = []
    total = PanelsGL(f, lo, tops[0], width)
    values.append(total)
    for j in range(1, levels):
        total += PanelsGL(f, tops[j - 1], tops[j], width)
        values.append(total)
    h = [1 / (t - lo + 1) for t in tops]
    table = list(values)
    for m in range(1, levels):
        for i in range(levels - 1, m - 1, -1):
            table[i] = (h[i - m] * table[i] - h[i] * table[i - 1]) / (h[i - m] - h[i])
    return table[-1]


def PeriodCheck(lo, period):
    def check(fm):
        return PeriodSum(fm, EndValue(lo), period)
    return check


def PeriodLineCheck(period):
    def check(fm):
        return PeriodSum(fm, 0, period) + PeriodSum(lambda x: fm(-x), 0, period)
    return check


def LineOsc(f, period):
    return TailOsc(f, 0, period) + TailOsc(lambda x: f(-x), 0, period)


# --- Integral of |f| by stratified sampling (a scale, about 3 digits) ------------------------

def AbsIntegral(text, lo, hi, samples=100000):
    f = FloatFunction(text)
    rnd = random.Random(7)
    lo_f = float(lo)
    hi_f = float(hi)
    if math.isinf(lo_f) and math.isinf(hi_f):
        def g(t):
            x = t / (1 - t * t)
            return f(x) * (1 + t * t) / (1 - t * t) ** 2
        a, b = -1.0, 1.0
    elif math.isinf(hi_f):
        def g(t):
            return f(lo_f + t / (1 - t)) / (1 - t) ** 2
        a, b = 0.0, 1.0
    elif math.isinf(lo_f):
        def g(t):
            return f(hi_f - t / (1 - t)) / (1 - t) ** 2
        a, b = 0.0, 1.0
    else:
        g = f
        a, b = lo_f, hi_f
    h = (b - a) / samples
    total = 0.0
    for i in range(samples):
        try:
            total += abs(g(a + (i + rnd.random()) * h))
        except (OverflowError, ZeroDivisionError, ValueError):
            return math.inf
    value = total * h
    return value if math.isfinite(value) else math.inf


# --- Items --------------------------------------------------------------------------------

POSITIVE_FAMILIES = {"smooth", "endpoint-singular", "kinks", "nonzero-mean", "huge-range"}


class Item:
    def __init__(self, family, group, f, lo, hi, ref, check, how, mark="", absint=None,
                 positive=None):
        self.family = family
        self.group = group
        self.f = f
        self.lo = lo
        self.hi = hi
        self.ref = ref          # a thunk giving the reference, or None for "?"
        self.check = check      # a thunk given the mpmath integrand, giving the second value
        self.how = how
        self.mark = mark        # "?" diverges or undefined, "0" a true 0
        self.absint = absint    # "inf" where |f| is not integrable, else computed
        # An integrand of one sign has the reference's size as its integral of |f|, which
        # sampling could miss (a peak on a huge range).
        self.positive = positive if positive is not None else family in POSITIVE_FAMILIES

    def text(self):
        return "Integral((%s)*d*x):(%s):(%s)" % (self.f, self.lo, self.hi)


def Osc(family, group, f, lo, hi, ref, period, how, **kw):
    """A finite-range integral checked on Gauss-Legendre panels no wider than two periods
    (period: the shortest of the integrand's oscillation, its harmonics included)."""
    def check(fm):
        a, b = EndValue(lo), EndValue(hi)
        return PanelsGL(fm, a, b, min(2 * period, mp.mpf(1) / 2))
    return Item(family, group, f, lo, hi, ref, check, how, **kw)


def PowExpInt(n, c, a, b):
    """Integral of x^n e^(c x) over [a, b], c complex, by parts."""
    def anti(x):
        s = mp.mpc(0)
        fall = mp.mpf(1)
        for j in range(n + 1):
            s += (-1) ** j * fall * x ** (n - j) / c ** (j + 1)
            fall *= n - j
        return mp.exp(c * x) * s
    return anti(b) - anti(a)


# The first sweep's families -----------------------------------------------------------------

RANGES = [("0", "1"), ("0", PI), ("1", "3"), ("0", "2"), ("-1", "2"), ("0.5", "2.5")]
AMPS = [  # text, [(coefficient, exponent)]
    ("1", [(1, 0)]), ("exp(x)", [(1, 1)]), ("exp(-x)", [(1, -1)]), ("2^x", [(1, mp.log(2))]),
    ("exp(-2*x)", [(1, -2)]), ("cosh(x)", [(0.5, 1), (0.5, -1)]),
    ("sinh(x)", [(0.5, 1), (-0.5, -1)]),
]


def OscFinite(rnd, count):
    items = []
    for _ in range(count):
        n = rnd.choice([0, 0, 1, 1, 2, 3])
        amp_text, amp = rnd.choice(AMPS)
        trig = rnd.choice(["sin", "cos"])
        k = rnd.choice(KS)
        lo, hi = rnd.choice(RANGES)
        parts = []
        if n > 0:
            parts.append("x" if n == 1 else "x^%d" % n)
        if amp_text != "1":
            parts.append(amp_text)
        parts.append("%s(%d*x)" % (trig, k))
        f = "*".join(parts)

        def ref(n=n, amp=amp, trig=trig, k=k, lo=lo, hi=hi):
            a, b = EndValue(lo), EndValue(hi)
            z = sum(coef * PowExpInt(n, mp.mpc(e, k), a, b) for coef, e in amp)
            return z.real if trig == "cos" else z.imag
        items.append(Osc("osc-finite", "base", f, lo, hi, ref, 2 * mp.pi / k,
                         "by parts; Gauss-Legendre panels"))
    return items


def Quadosc(lo, period, singular_start=False):
    def check(fm):
        return TailOsc(fm, EndValue(lo), period, singular_start)
    return check


def LineCheck(period):
    def check(fm):
        return LineOsc(fm, period)
    return check


def OscHalfline(rnd, count):
    items = []
    for _ in range(count):
        kind = rnd.randrange(6)
        if kind == 0:
            c = rnd.choice([1, 2, 3])
            k = rnd.choice([1, 2, 3, 5, 10])
            f = "cos(%d*x)/(x^2+%d)" % (k, c * c)
            ref = (lambda k=k, c=c: mp.pi * mp.exp(-k * c) / (2 * c))
        elif kind == 1:
            a = rnd.choice(["1", "2", "1/2", "3"])
            k = rnd.choice([1, 3, 10, 20, 100, 1000])
            f = "exp(-%s*x)*cos(%d*x)" % (a, k) if a != "1" else "exp(-x)*cos(%d*x)" % k
            ref = (lambda a=a, k=k: EndValue(a) / (EndValue(a) ** 2 + k * k))
        elif kind == 2:
            a = rnd.choice(["1", "2", "1/2"])
            k = rnd.choice([1, 3, 10, 50, 1000])
            f = "exp(-%s*x)*sin(%d*x)" % (a, k) if a != "1" else "exp(-x)*sin(%d*x)" % k
            ref = (lambda a=a, k=k: k / (EndValue(a) ** 2 + k * k))
        elif kind == 3:
            a = rnd.choice(["1", "2"])
            k = rnd.choice([1, 3, 5, 20])
            f = "x*exp(-%s*x)*sin(%d*x)" % (a, k)
            ref = (lambda a=a, k=k: 2 * EndValue(a) * k / (EndValue(a) ** 2 + k * k) ** 2)
        elif kind == 4:
            c = rnd.choice([1, 2])
            k = rnd.choice([1, 2, 5, 10])
            f = "cos(%d*x)/(x^2+%d)^2" % (k, c * c)
            ref = (lambda k=k, c=c: mp.pi * (1 + k * c) * mp.exp(-k * c) / (4 * mp.mpf(c) ** 3))
        else:
            k = rnd.choice([1, 2, 3, 4, 6])
            f = "cos(%d*x)*exp(-x^2)" % k
            ref = (lambda k=k: mp.sqrt(mp.pi) / 2 * mp.exp(-mp.mpf(k * k) / 4))
        items.append(Item("osc-halfline", "base", f, "0", INF, ref,
                          Quadosc("0", 2 * mp.pi / k), "closed form; quadosc"))
    return items


def OscLine(rnd, count):
    items = []
    for _ in range(count):
        kind = rnd.randrange(4)
        if kind == 0:
            c = rnd.choice([1, 2, 3])
            k = rnd.choice([1, 2, 3, 5, 8])
            f = "cos(%d*x)/(x^2+%d)" % (k, c * c)
            ref = (lambda k=k, c=c: mp.pi * mp.exp(-k * c) / c)
        elif kind == 1:
            s = rnd.choice([1, 2, 4, 9])
            k = rnd.choice([1, 2, 3, 5])
            f = "cos(%d*x)*exp(-x^2/%d)" % (k, s) if s != 1 else "cos(%d*x)*exp(-x^2)" % k
            ref = (lambda k=k, s=s: mp.sqrt(mp.pi * s) * mp.exp(-mp.mpf(k * k * s) / 4))
        elif kind == 2:
            c = rnd.choice([1, 2])
            k = rnd.choice([1, 3, 10, 20])
            f = "cos(%d*x)/(x^2+%d)^2" % (k, c * c)
            ref = (lambda k=k, c=c: mp.pi * (1 + k * c) * mp.exp(-k * c) / (2 * mp.mpf(c) ** 3))
        else:
            c = rnd.choice([1, 2])
            k = rnd.choice([1, 2, 4])
            p = rnd.choice(["1", "1/2", "2"])
            f = "sin(%d*x+%s)/(x^2+%d)" % (k, p, c * c)
            ref = (lambda k=k, c=c, p=p: mp.sin(EndValue(p)) * mp.pi * mp.exp(-k * c) / c)
        items.append(Item("osc-line", "base", f, "-" + INF, INF, ref,
                          LineCheck(2 * mp.pi / k), "closed form; quadosc"))
    return items


def TanhSinh(points_of):
    """A check by tanh-sinh quadrature split at the given points (a function of lo and hi)."""
    def check(fm):
        return SplitQuad(fm, points_of())
    return check


def GaussLegendreCheck(points_of):
    def check(fm):
        return SplitQuad(fm, points_of(), method="gauss-legendre")
    return check


def Rational(rnd, count):
    items = []
    fixed = [
        ("1/(x^4+1)", "-" + INF, INF, lambda: mp.pi / mp.sqrt(2)),
        ("1/(x^4+1)", "0", INF, lambda: mp.pi / (2 * mp.sqrt(2))),
        ("x^2/(x^4+1)", "-" + INF, INF, lambda: mp.pi / mp.sqrt(2)),
        ("1/(x^2+x+1)", "-" + INF, INF, lambda: 2 * mp.pi / mp.sqrt(3)),
        ("1/((x+1)*(x+2))", "0", INF, lambda: mp.log(2)),
        ("1/(1+x^2)", "-" + INF, INF, lambda: mp.pi),
        ("x^(-2)", "1", INF, lambda: mp.mpf(1)),
    ]
    for f, lo, hi, ref in fixed:
        items.append(Item("rational", "base", f, lo, hi, ref,
                          TanhSinh(lambda lo=lo, hi=hi: [EndValue(lo), 1, EndValue(hi)]
                                   if lo == "1" else [EndValue(lo), 0 if lo != "0" else 1,
                                                      EndValue(hi)]),
                          "closed form; tanh-sinh"))
    while len(items) < count:
        kind = rnd.randrange(3)
        if kind == 0:
            c = rnd.choice([1, 2, 3, 5])
            lo, hi = rnd.choice([("0", "1"), ("-2", "3"), ("1", "10"), ("0", INF), ("-" + INF, INF)])
            f = "1/(x^2+%d)" % (c * c)

            def ref(c=c, lo=lo, hi=hi):
                return (mp.atan(EndValue(hi) / c) - mp.atan(EndValue(lo) / c)) / c
            items.append(Item("rational", "base", f, lo, hi, ref,
                              TanhSinh(lambda lo=lo, hi=hi: [EndValue(lo), EndValue(hi)]),
                              "closed form; tanh-sinh"))
        elif kind == 1:
            c = rnd.choice([1, 2, 4])
            f = "x/(x^2+%d)^2" % c
            items.append(Item("rational", "base", f, "0", INF, (lambda c=c: mp.mpf(1) / (2 * c)),
                              TanhSinh(lambda: [0, 1, mp.inf]), "closed form; tanh-sinh"))
        else:
            # P/Q with Q a product of two positive quadratics.
            r1, s1 = rnd.randint(-3, 3), rnd.randint(1, 3)
            r2, s2 = rnd.randint(-3, 3), rnd.randint(1, 3)
            p = [rnd.randint(-4, 4) for _ in range(3)]
            if all(v == 0 for v in p):
                p[0] = 1
            q1 = "((x%+d)^2+%d)" % (-r1, s1 * s1) if r1 else "(x^2+%d)" % (s1 * s1)
            q2 = "((x%+d)^2+%d)" % (-r2, s2 * s2) if r2 else "(x^2+%d)" % (s2 * s2)
            num = "(%d*x^2%+d*x%+d)" % tuple(p)
            f = num + "/(" + q1 + "*" + q2 + ")"
            lo, hi = rnd.choice([("-" + INF, INF), ("-1", "2"), ("0", "5"), ("-3", "4")])
            if p[0] != 0 and lo == "-" + INF:
                lo, hi = "-3", "4"

            def points(lo=lo, hi=hi, r1=r1, r2=r2):
                pts = sorted({EndValue(lo), EndValue(hi), mp.mpf(r1), mp.mpf(r2)})
                return [v for v in pts if EndValue(lo) <= v <= EndValue(hi)]

            def ref(f=f, points=points):
                return SplitQuad(MpFunction(f), points())
            items.append(Item("rational", "base", f, lo, hi, ref, GaussLegendreCheck(points),
                              "tanh-sinh; Gauss-Legendre"))
    return items


def EndpointSingular(rnd, count):
    items = []
    while len(items) < count:
        kind = rnd.randrange(5)
        if kind == 0:
            p = rnd.choice(["1/2", "1/3", "2/3", "1/4"])
            b = rnd.choice(["1", "2", "5"])
            f = "x^(-%s)*exp(-x)" % p
            ref = (lambda p=p, b=b: mp.gammainc(1 - EndValue(p), 0, EndValue(b)))
            lo, hi = "0", b
        elif kind == 1:
            n = rnd.choice([0, 1, 2, 3])
            f = "ln(x)" if n == 0 else ("x*ln(x)" if n == 1 else "x^%d*ln(x)" % n)
            ref = (lambda n=n: -mp.mpf(1) / (n + 1) ** 2)
            lo, hi = "0", "1"
        elif kind == 2:
            a = rnd.choice(["-1/2", "-1/3", "1/2", "-2/3", "1/3"])
            b = rnd.choice(["-1/2", "-1/4", "1/2", "3/2"])
            f = "x^(%s)*(1-x)^(%s)" % (a, b)
            ref = (lambda a=a, b=b: mp.beta(EndValue(a) + 1, EndValue(b) + 1))
            lo, hi = "0", "1"
        elif kind == 3:
            c = rnd.choice(["0", "3/10", "-1/2", "1/4", "7/10"])
            f = "abs(x-%s)^(-1/2)" % c if c != "0" else "abs(x)^(-1/2)"
            if c.startswith("-"):
                f = "abs(x+%s)^(-1/2)" % c[1:]
            ref = (lambda c=c: 2 * (mp.sqrt(1 + EndValue(c)) + mp.sqrt(1 - EndValue(c))))
            lo, hi = "-1", "1"
            items.append(Item("endpoint-singular", "base", f, lo, hi, ref,
                              TanhSinh(lambda c=c: [-1, EndValue(c), 1]),
                              "closed form; tanh-sinh split at the singular point"))
            continue
        else:
            which = rnd.randrange(3)
            if which == 0:
                f, lo, hi, ref = "1/sqrt(1-x^2)", "-1", "1", (lambda: mp.pi)
            elif which == 1:
                f, lo, hi, ref = "ln(x)/(1+x)", "0", "1", (lambda: -mp.pi ** 2 / 12)
            else:
                f, lo, hi, ref = "x^(-1/2)*ln(x)", "0", "1", (lambda: mp.mpf(-4))
        items.append(Item("endpoint-singular", "base", f, lo, hi, ref,
                          TanhSinh(lambda lo=lo, hi=hi: [EndValue(lo), EndValue(hi)]),
                          "closed form; tanh-sinh"))
    return items


def Smooth(rnd, count):
    items = []
    fixed = [
        ("x", "0", "1", lambda: mp.mpf(1) / 2),
        ("sin(x)", "0", PI, lambda: mp.mpf(2)),
        ("exp(-x)", "0", INF, lambda: mp.mpf(1)),
        ("exp(-x^2)", "-" + INF, INF, lambda: mp.sqrt(mp.pi)),
        ("sech(x)", "-" + INF, INF, lambda: mp.pi),
        ("exp(-x)", "0", "1000", lambda: 1 - mp.exp(-1000)),
        ("100*exp(-100*x)", "0", INF, lambda: mp.mpf(1)),
        ("1/(10+cos(x))", "0", "20*" + PI, lambda: 20 * mp.pi / mp.sqrt(99)),
    ]
    for f, lo, hi, ref in fixed:
        items.append(Item("smooth", "base", f, lo, hi, ref,
                          TanhSinh(lambda lo=lo, hi=hi: mp.linspace(EndValue(lo), EndValue(hi), 21)
                                   if hi not in (INF,) else [EndValue(lo), 0, 1, 10, mp.inf]),
                          "closed form; tanh-sinh"))
    while len(items) < count:
        kind = rnd.randrange(6)
        if kind == 0:
            lo, hi = rnd.choice([("0", "1"), ("-1", "2"), ("0", "3"), ("-2", "0.5")])
            f = "exp(-x^2)"
            ref = (lambda lo=lo, hi=hi: mp.sqrt(mp.pi) / 2 * (mp.erf(EndValue(hi)) - mp.erf(EndValue(lo))))
        elif kind == 1:
            lo, hi = rnd.choice([("0", "1"), ("-1", "3"), ("-5", "5")])
            f = "sech(x)"
            ref = (lambda lo=lo, hi=hi: 2 * (mp.atan(mp.exp(EndValue(hi))) - mp.atan(mp.exp(EndValue(lo)))))
        elif kind == 2:
            a = rnd.choice([2, 3, 5, 10])
            n = rnd.choice([1, 2, 3])
            f = "1/(%d+cos(x))" % a
            lo, hi = "0", "%d*%s" % (2 * n, PI)
            ref = (lambda a=a, n=n: 2 * n * mp.pi / mp.sqrt(a * a - 1))
        elif kind == 3:
            n = rnd.choice([1, 2, 3, 4])
            a = rnd.choice([1, 2, 3])
            f = ("x^%d*exp(-%d*x)" % (n, a)) if a != 1 else "x^%d*exp(-x)" % n
            lo, hi = "0", INF
            ref = (lambda n=n, a=a: mp.factorial(n) / mp.mpf(a) ** (n + 1))
        elif kind == 4:
            b = rnd.choice(["1", "2", "10", "0.5"])
            f = "ln(1+x)"
            lo, hi = "0", b
            ref = (lambda b=b: (1 + EndValue(b)) * mp.log(1 + EndValue(b)) - EndValue(b))
        else:
            b = rnd.choice(["1", "3", "8"])
            f = "sqrt(1+x)"
            lo, hi = "0", b
            ref = (lambda b=b: mp.mpf(2) / 3 * ((1 + EndValue(b)) ** mp.mpf(1.5) - 1))

        def points(lo=lo, hi=hi):
            if hi == INF:
                return [EndValue(lo), 1, 10, mp.inf]
            return mp.linspace(EndValue(lo), EndValue(hi), 9)
        items.append(Item("smooth", "base", f, lo, hi, ref, TanhSinh(points),
                          "closed form; tanh-sinh"))
    return items


def Divergent(rnd, count):
    fixed = [
        ("1/x", "0", "1"), ("1/(x-1/2)", "0", "1"), ("1/(1-x)", "0", "1"),
        ("1/(x-1)^2", "1", "3"), ("exp(x)/(x-1)^3", "-1", "2"), ("tan(x)", "0", "2"),
        ("exp(x)", "0", INF), ("1/x", "1", INF), ("x", "0", INF), ("x^(-2)", "-1", "1"),
        ("cos(3*x)", "0", INF), ("sin(x)", "0", INF), ("1/sqrt(x)", "1", INF),
        ("ln(x)/x", "0", "1"), ("1/x", "-1", "1"),
    ]
    items = [Item("divergent", "base", f, lo, hi, None, None, "diverges", mark="?",
                  absint="inf") for f, lo, hi in fixed]
    while len(items) < count:
        kind = rnd.randrange(4)
        c = rnd.choice(["1/3", "0.4", "2/3", "0.7"])
        if kind == 0:
            items.append(Item("divergent", "base", "1/(x-%s)" % c, "0", "1", None, None,
                              "diverges", mark="?", absint="inf"))
        elif kind == 1:
            items.append(Item("divergent", "base", "1/(x-%s)^2" % c, "-1", "1", None, None,
                              "diverges", mark="?", absint="inf"))
        elif kind == 2:
            k = rnd.choice([1, 2, 5, 10, 50])
            items.append(Item("divergent", "base", "cos(%d*x)" % k, "0", INF, None, None,
                              "diverges", mark="?", absint="inf"))
        else:
            p = rnd.choice(["1", "3/2", "2"])
            items.append(Item("divergent", "base", "x^(-%s)*exp(x)" % p, "0", "1", None, None,
                              "diverges", mark="?", absint="inf"))
    return items


# The later families ---------------------------------------------------------------------------

def Decimal2(rnd, lo, hi):
    return "%.2f" % rnd.uniform(lo, hi)


def NonzeroMean(rnd, count):
    """Products and powers of oscillating factors whose mean is not 0."""
    items = []
    while len(items) < count:
        kind = rnd.randrange(8)
        k = rnd.choice([1, 2, 3, 5, 10])
        c = rnd.choice([1, 2])
        line = rnd.random() < 0.4
        lo = "-" + INF if line else "0"
        factor = 2 if line else 1
        if kind == 0:
            f = "sin(%d*x)^2/x^2" % k
            ref = (lambda k=k, fa=factor: fa * k * mp.pi / 2)
            period = mp.pi / k
        elif kind == 1:
            f = "(1-cos(%d*x))/x^2" % k
            ref = (lambda k=k, fa=factor: fa * k * mp.pi / 2)
            period = 2 * mp.pi / k
        elif kind == 2:
            f = "cos(%d*x)^2/(%d+x^2)" % (k, c * c)
            ref = (lambda k=k, c=c, fa=factor: fa * mp.pi / (4 * c) * (1 + mp.exp(-2 * k * c)))
            period = mp.pi / k
        elif kind == 3:
            a = rnd.choice([2, 3, 1])
            f = "(%d+cos(%d*x))/(%d+x^2)" % (a, k, c * c)
            ref = (lambda a=a, k=k, c=c, fa=factor:
                   fa * (a * mp.pi / (2 * c) + mp.pi * mp.exp(-k * c) / (2 * c)))
            period = 2 * mp.pi / k
        elif kind == 4:
            f = "sin(%d*x)^2/(%d+x^2)" % (k, c * c)
            ref = (lambda k=k, c=c, fa=factor: fa * mp.pi / (4 * c) * (1 - mp.exp(-2 * k * c)))
            period = mp.pi / k
        elif kind == 5:
            line = False
            lo = "0"
            a = rnd.choice(["1", "2", "1/2"])
            f = "sin(%d*x)^2*exp(-%s*x)" % (k, a)
            ref = (lambda k=k, a=a: (1 / EndValue(a) - EndValue(a) / (EndValue(a) ** 2 + 4 * k * k)) / 2)
            period = mp.pi / k
        elif kind == 6:
            line = False
            lo = "0"
            f = "(1+sin(%d*x))^2*exp(-x)" % k
            ref = (lambda k=k: 1 + mp.mpf(2 * k) / (1 + k * k) + (1 - mp.mpf(1) / (1 + 4 * k * k)) / 2)
            period = 2 * mp.pi / k
        else:
            k = rnd.choice(KS[:12])
            trig = rnd.choice(["sin", "cos"])
            a, b = rnd.choice([("0", "1"), ("0", "3"), ("1", "2"), ("-1", "4")])
            f = "%s(%d*x)^2" % (trig, k)
            sign = -1 if trig == "sin" else 1

            def ref(k=k, a=a, b=b, sign=sign):
                lo_, hi_ = EndValue(a), EndValue(b)
                return (hi_ - lo_) / 2 + sign * (mp.sin(2 * k * hi_) - mp.sin(2 * k * lo_)) / (4 * k)
            items.append(Osc("nonzero-mean", "new", f, a, b, ref, mp.pi / k,
                             "closed form; Gauss-Legendre panels"))
            continue
        if line:
            check = PeriodLineCheck(period)
        else:
            check = PeriodCheck("0", period)
        items.append(Item("nonzero-mean", "new", f, lo, INF, ref, check, "closed form; panels to growing X extrapolated in 1/X"))
    return items


def OscPlusPlain(rnd, count):
    """Sums of an oscillating and a plain term."""
    items = []
    while len(items) < count:
        kind = rnd.randrange(6)
        if kind == 0:
            k = rnd.choice([1, 10, 30, 100, 300])
            f = "1/(1+x^2)+exp(-x)*cos(%d*x)" % k
            ref = (lambda k=k: mp.pi / 2 + mp.mpf(1) / (1 + k * k))
            items.append(Item("osc-plus-plain", "new", f, "0", INF, ref,
                              PeriodCheck("0", 2 * mp.pi / k), "closed form; panels to growing X extrapolated in 1/X"))
        elif kind == 1:
            k = rnd.choice([1, 3, 10, 100])
            e = rnd.choice(["1e-30", "1e-20", "1e-10", "0.001"])
            f = "1/x^2+%s*cos(%d*x)/x^2" % (e, k)

            def ref(k=k, e=e):
                tail = mp.quadosc(lambda x: mp.cos(k * x) / x ** 2, [1, mp.inf], omega=k)
                return 1 + EndValue(e) * tail

            def check(fm, k=k, e=e):
                # The two terms apart, the oscillating one by quad on periods and an
                # asymptotic-free sum: tanh-sinh over [1, 10^4] plus the rest by parts.
                head = mp.quad(lambda x: mp.cos(k * x) / x ** 2,
                               mp.linspace(1, 1 + 2 * mp.pi / k * 2000, 2001))
                top = 1 + 2 * mp.pi / k * 2000
                # By parts twice: -sin(kT)/(kT^2) + 2 cos(kT)/(k^2 T^3) + O(T^-4).
                tail = -mp.sin(k * top) / (k * top ** 2) + 2 * mp.cos(k * top) / (k * k * top ** 3)
                return 1 + EndValue(e) * (head + tail)
            items.append(Item("osc-plus-plain", "new", f, "1", INF, ref, check,
                              "quadosc; tanh-sinh on periods"))
        elif kind == 2:
            a = rnd.choice(["1", "2"])
            k = rnd.choice([1, 2, 5, 10])
            c = rnd.choice([1, 2])
            f = "exp(-%s*x)+cos(%d*x)/(x^2+%d)" % (a, k, c * c)
            ref = (lambda a=a, k=k, c=c: 1 / EndValue(a) + mp.pi * mp.exp(-k * c) / (2 * c))
            items.append(Item("osc-plus-plain", "new", f, "0", INF, ref,
                              PeriodCheck("0", 2 * mp.pi / k), "closed form; panels to growing X extrapolated in 1/X"))
        elif kind == 3:
            k = rnd.choice([1, 3, 6])
            f = "x*exp(-x^2)+cos(%d*x)*exp(-x^2)" % k
            ref = (lambda k=k: mp.mpf(1) / 2 + mp.sqrt(mp.pi) / 2 * mp.exp(-mp.mpf(k * k) / 4))
            items.append(Item("osc-plus-plain", "new", f, "0", INF, ref,
                              PeriodCheck("0", 2 * mp.pi / k), "closed form; panels to growing X extrapolated in 1/X"))
        elif kind == 4:
            k = rnd.choice(KS)
            a, b = rnd.choice([("0", "1"), ("0", "2"), ("1", "3"), ("-1", "1")])
            f = "x^2+cos(%d*x)" % k

            def ref(k=k, a=a, b=b):
                lo_, hi_ = EndValue(a), EndValue(b)
                return (hi_ ** 3 - lo_ ** 3) / 3 + (mp.sin(k * hi_) - mp.sin(k * lo_)) / k
            items.append(Osc("osc-plus-plain", "new", f, a, b, ref, 2 * mp.pi / k,
                             "closed form; Gauss-Legendre panels"))
        else:
            k = rnd.choice([1, 2, 3, 5])
            f = "1/(1+x^2)+cos(%d*x)/(1+x^2)" % k
            ref = (lambda k=k: mp.pi + mp.pi * mp.exp(-k))
            items.append(Item("osc-plus-plain", "new", f, "-" + INF, INF, ref,
                              PeriodLineCheck(2 * mp.pi / k), "closed form; panels to growing X extrapolated in 1/X"))
    return items


def AbsSinInt(u):
    """The integral of |sin t| from 0 to u."""
    if u < 0:
        return -AbsSinInt(-u)
    m = mp.floor(u / mp.pi)
    return 2 * m + 1 - mp.cos(u - m * mp.pi)


def KinkPoints(k, phase, lo, hi):
    """lo, the zeros of sin(k x + phase) inside (lo, hi), hi."""
    pts = [lo]
    j = mp.ceil((k * lo + phase) / mp.pi)
    while True:
        x = (j * mp.pi - phase) / k
        if x >= hi:
            break
        if x > lo:
            pts.append(x)
        j += 1
    pts.append(hi)
    return pts


def Kinks(rnd, count):
    """|sin kx|, |cos(kx+c)| and other kinks, alone and with smooth factors."""
    items = []
    while len(items) < count:
        kind = rnd.randrange(6)
        k = rnd.choice([1, 2, 3, 5, 7, 10, 20, 30, 50])
        b = Decimal2(rnd, 1, 6)
        if kind == 0:
            f = "abs(sin(%d*x))" % k
            ref = (lambda k=k, b=b: AbsSinInt(k * EndValue(b)) / k)
            phase = 0
        elif kind == 1:
            c = rnd.choice(["1", "0.3", "2", "1/2"])
            f = "abs(cos(%d*x+%s))" % (k, c)
            ref = (lambda k=k, b=b, c=c: (AbsSinInt(k * EndValue(b) + EndValue(c) + mp.pi / 2) -
                                          AbsSinInt(EndValue(c) + mp.pi / 2)) / k)
            phase = None
        else:
            if kind == 2:
                f = "exp(-x/2)*abs(sin(%d*x))" % k
            elif kind == 3:
                f = "x*abs(sin(%d*x))" % k
            elif kind == 4:
                f = "abs(sin(%d*x))/(1+x^2)" % k
            else:
                f = "exp(-x/2)*abs(cos(%d*x+1))" % k
            phase = mp.pi / 2 + 1 if kind == 5 else 0

            def points(k=k, b=b, phase=phase):
                return KinkPoints(k, phase, mp.mpf(0), EndValue(b))

            def ref(f=f, points=points):
                return SplitQuad(MpFunction(f), points())

            def check(fm, points=points):
                pts = points()
                return sum(PanelsGL(fm, pts[i], pts[i + 1], pts[i + 1] - pts[i])
                           for i in range(len(pts) - 1))
            items.append(Item("kinks", "new", f, "0", b, ref, check,
                              "tanh-sinh between kinks; Gauss-Legendre between kinks"))
            continue

        def check(fm, k=k, b=b, f=f, kind=kind):
            ph = 0 if kind == 0 else EndValue(f.split("+")[1].rstrip(")")) + mp.pi / 2
            pts = KinkPoints(k, ph, mp.mpf(0), EndValue(b))
            return sum(PanelsGL(fm, pts[i], pts[i + 1], pts[i + 1] - pts[i])
                       for i in range(len(pts) - 1))
        items.append(Item("kinks", "new", f, "0", b, ref, check,
                          "closed form; Gauss-Legendre between kinks"))
    return items


def HugeRange(rnd, count):
    items = []
    fixed = [("exp(-x)", "0", "1e6"), ("exp(-x^2)", "-1e12", "1e12")]
    draws = []
    forms = [
        ("exp(-x)", False, lambda L: 1 - mp.exp(-L)),
        ("exp(-x^2)", True, lambda L: mp.sqrt(mp.pi) * mp.erf(L)),
        ("1/(1+x^2)", False, lambda L: mp.atan(L)),
        ("x*exp(-x^2)", False, lambda L: (1 - mp.exp(-L * L)) / 2),
        ("sech(x)", True, lambda L: 4 * mp.atan(mp.tanh(L / 2))),
        ("exp(-(x-2)^2)", False, lambda L: mp.sqrt(mp.pi) / 2 * (mp.erf(L - 2) + mp.erf(2))),
        ("1/(1+x)^2", False, lambda L: 1 - 1 / (1 + L)),
        ("exp(-x/100)", False, lambda L: 100 * (1 - mp.exp(-L / 100))),
        ("1/(1+x^2)", True, lambda L: 2 * mp.atan(L)),
    ]
    for f, lo, hi in fixed:
        draws.append((f, lo, hi))
    while len(draws) < count:
        f, sym, val = rnd.choice(forms)
        m = rnd.randint(3, 12)
        hi = "1e%d" % m
        lo = "-" + hi if sym else "0"
        draws.append((f, lo, hi))
    for f, lo, hi in draws:
        sym = lo.startswith("-")
        val = next(v for ff, s, v in forms if ff == f and s == sym)

        def points(lo=lo, hi=hi):
            a, b = EndValue(lo), EndValue(hi)
            pts = [a]
            for e in range(0, 13):
                for sgn in (-1, 1):
                    v = sgn * mp.mpf(10) ** e
                    if a < v < b:
                        pts.append(v)
            pts.append(b)
            if a < 0 < b:
                pts.append(mp.mpf(0))
            return sorted(set(pts))
        items.append(Item("huge-range", "new", f, lo, hi, (lambda val=val, hi=hi: val(EndValue(hi))),
                          TanhSinh(points), "closed form; tanh-sinh split by decades"))
    return items


def Zero(rnd, count):
    """Integrals whose value is 0 by symmetry or orthogonality."""
    fixed = [
        ("sin(x)", "0", "2*" + PI), ("x-1/2", "0", "1"), ("3*x^2-1", "-1", "1"),
        ("sin(x)*cos(x)", "0", PI), ("x*cos(x)", "-2", "2"), ("x*exp(-x^2)", "-" + INF, INF),
        ("cos(3*x)*cos(5*x)", "0", "2*" + PI), ("sin(2*x)*sin(3*x)", "-" + PI, PI),
        ("5*x^3-3*x", "-1", "1"), ("35*x^4-30*x^2+3", "-1", "1"), ("x^2-1/3", "0", "1"),
        ("(2*x-1)^3", "0", "1"), ("x/(1+x^2)^2", "-" + INF, INF), ("x^3*exp(-x^2)", "-" + INF, INF),
    ]
    draws = list(fixed)
    while len(draws) < count:
        kind = rnd.randrange(6)
        m = rnd.randint(1, 9)
        n = rnd.randint(1, 9)
        if kind == 0:
            draws.append(("sin(%d*x)" % m, "0", "%d*%s" % (2 * n, PI)))
        elif kind == 1 and m != n:
            draws.append(("cos(%d*x)*cos(%d*x)" % (m, n), "0", "2*" + PI))
        elif kind == 2 and m != n:
            draws.append(("sin(%d*x)*sin(%d*x)" % (m, n), "-" + PI, PI))
        elif kind == 3:
            draws.append(("sin(%d*x)*cos(%d*x)" % (m, n), "-" + PI, PI))
        elif kind == 4:
            a = rnd.choice(["1", "2", "3.5", PI])
            draws.append(("x*cos(%d*x)" % m, "-" + a, a))
        elif kind == 5:
            k = rnd.choice([1, 2, 5])
            draws.append(("sin(%d*x)/(1+x^2)" % k, "-" + INF, INF))
    items = []
    for f, lo, hi in draws:
        if hi == INF:
            check = ZeroLineCheck(f)
        else:
            def check(fm, lo=lo, hi=hi):
                return PanelsGL(fm, EndValue(lo), EndValue(hi), mp.mpf(1) / 4)
        items.append(Item("zero", "new", f, lo, hi, (lambda: mp.mpf(0)), check,
                          "0 by symmetry; Gauss-Legendre panels or tanh-sinh", mark="0"))
    return items


def ZeroLineCheck(f):
    if f.startswith("sin("):
        k = int(f[4:f.index("*")])
        return LineCheck(2 * mp.pi / k)
    return lambda fm: mp.quad(fm, [-mp.inf, -1, 0, 1, mp.inf])


def SlowTails(rnd, count):
    """Oscillating tails that decay like 1/x or slower."""
    items = []
    fixed = [
        ("sin(x)/x", "0", INF, lambda: mp.pi / 2, 2 * mp.pi, False),
        ("cos(x)/sqrt(x)", "0", INF, lambda: mp.sqrt(mp.pi / 2), 2 * mp.pi, True),
        ("x*sin(2*x)/(x^2+4)", "-" + INF, INF, lambda: mp.pi * mp.exp(-4), mp.pi, False),
    ]
    for f, lo, hi, ref, period, sing in fixed:
        check = LineCheck(period) if lo != "0" else Quadosc(lo, period, sing)
        items.append(Item("slow-tails", "new", f, lo, hi, ref, check, "closed form; quadosc",
                          absint="inf"))
    items.append(Item("slow-tails", "new", "cos(x)", "-" + INF, INF, None, None, "diverges",
                      mark="?", absint="inf"))
    while len(items) < count:
        kind = rnd.randrange(8)
        k = rnd.choice([1, 2, 3, 5, 10])
        period = 2 * mp.pi / k
        if kind == 0:
            a = rnd.choice(["1", "2", "0.5"])
            f = "sin(%d*x)/x" % k
            item = Item("slow-tails", "new", f, a, INF,
                        (lambda k=k, a=a: mp.pi / 2 - mp.si(k * EndValue(a))),
                        Quadosc(a, period), "closed form; quadosc", absint="inf")
        elif kind == 1:
            trig = rnd.choice(["sin", "cos"])
            f = "%s(%d*x)/sqrt(x)" % (trig, k)
            item = Item("slow-tails", "new", f, "0", INF, (lambda k=k: mp.sqrt(mp.pi / (2 * k))),
                        Quadosc("0", period, True), "closed form; quadosc", absint="inf")
        elif kind == 2:
            c = rnd.choice([1, 2])
            line = rnd.random() < 0.5
            f = "x*sin(%d*x)/(x^2+%d)" % (k, c * c)
            fa = 1 if line else mp.mpf(1) / 2
            item = Item("slow-tails", "new", f, "-" + INF if line else "0", INF,
                        (lambda k=k, c=c, fa=fa: fa * mp.pi * mp.exp(-k * c)),
                        LineCheck(period) if line else Quadosc("0", period),
                        "closed form; quadosc", absint="inf")
        elif kind == 3:
            a = rnd.choice(["1", "2", "3"])
            f = "cos(%d*x)/x" % k
            item = Item("slow-tails", "new", f, a, INF, (lambda k=k, a=a: -mp.ci(k * EndValue(a))),
                        Quadosc(a, period), "closed form; quadosc", absint="inf")
        elif kind == 4:
            f = "sin(%d*x)/x" % k
            item = Item("slow-tails", "new", f, "-" + INF, INF, (lambda: mp.pi),
                        LineCheck(period), "closed form; quadosc", absint="inf")
        elif kind == 5:
            mu = rnd.choice(["1/3", "2/3", "1/4"])
            trig = rnd.choice(["sin", "cos"])
            f = "%s(x)*x^(-%s)" % (trig, mu)

            def ref(mu=mu, trig=trig):
                m = 1 - EndValue(mu)
                g = mp.gamma(m)
                return g * (mp.sin(mp.pi * m / 2) if trig == "sin" else mp.cos(mp.pi * m / 2))
            item = Item("slow-tails", "new", f, "0", INF, ref, Quadosc("0", 2 * mp.pi, True),
                        "closed form; quadosc", absint="inf")
        elif kind == 6:
            f = rnd.choice(["cos(%d*x)" % k, "sin(%d*x)" % k, "x*cos(%d*x)" % k])
            item = Item("slow-tails", "new", f, "-" + INF, INF, None, None, "diverges", mark="?",
                        absint="inf")
        else:
            # Decays like sin(kx)/sqrt(x): converges, though not absolutely. The check writes
            # 1/(1+x) as the integral of e^(-t(1+x)) over t > 0, whose x-integral is
            # Gamma(3/2) Im (t - ik)^(-3/2): a smooth integral in t, not oscillating.
            f = "sin(%d*x)*sqrt(x)/(1+x)" % k
            item = Item("slow-tails", "new", f, "0", INF,
                        (lambda f=f, k=k: mp.quadosc(MpFunction(f), [0, mp.inf], omega=k)),
                        (lambda fm, k=k: mp.gamma(mp.mpf(3) / 2) * mp.quad(
                            lambda t: mp.exp(-t) * mp.im(mp.mpc(t, -k) ** (-mp.mpf(3) / 2)),
                            [0, 1, mp.inf])),
                        "quadosc; Laplace transform by tanh-sinh", absint="inf")
        items.append(item)
    return items


def HiddenFast(rnd, count):
    """Fast oscillation that the expression does not show as sin/cos of a linear argument."""
    items = [
        Item("hidden-fast", "new", "cos(1000000*x)^2+sin(1000000*x)^2", "0", "1",
             (lambda: mp.mpf(1)), IdentityCheck(mp.mpf(1), 0, 1), "identity; sampled",
             positive=True),
        Item("hidden-fast", "new", "1+1e-20*cos(100000000*x)", "0", "1",
             (lambda: 1 + mp.mpf("1e-20") * mp.sin(100000000) / 100000000),
             IdentityCheck(mp.mpf(1), 0, 1), "closed form; sampled bound", positive=True),
    ]
    while len(items) < count:
        kind = rnd.randrange(6)
        if kind == 0:
            k = rnd.choice([10, 100, 1000, 10000])
            trig = rnd.choice(["sin", "cos"])
            b = rnd.choice(["1", "2", "0.5"])
            f = "%s(%d*x^2)" % (trig, k)

            def ref(k=k, b=b, trig=trig):
                s = mp.sqrt(2 * k / mp.pi)
                fr = mp.fresnelc if trig == "cos" else mp.fresnels
                return fr(EndValue(b) * s) / s
            items.append(Osc("hidden-fast", "new", f, "0", b, ref,
                             mp.pi / (k * EndValue(b)), "Fresnel; Gauss-Legendre panels"))
        elif kind == 1:
            k = rnd.choice([10, 1000, 100000, 1000000])
            j = rnd.choice([2, 3])
            m = rnd.choice([1, 3])
            f = "cos(%d*x)^%d+sin(%d*x)^%d" % (k, j, k, j)
            if j == 2:
                items.append(Item("hidden-fast", "new", f, "0", str(m),
                                  (lambda m=m: mp.mpf(m)), IdentityCheck(mp.mpf(1), 0, m),
                                  "identity; sampled", positive=True))
                continue

            def ref(k=k, m=m):
                # cos^3 u = (3 cos u + cos 3u)/4, sin^3 u = (3 sin u - sin 3u)/4.
                u = k * mp.mpf(m)
                c3 = (3 * mp.sin(u) + mp.sin(3 * u) / 3) / 4
                s3 = (3 * (1 - mp.cos(u)) - (1 - mp.cos(3 * u)) / 3) / 4
                return (c3 + s3) / k
            items.append(Osc("hidden-fast", "new", f, "0", str(m), ref, 2 * mp.pi / (3 * k),
                             "closed form; Gauss-Legendre panels"))
        elif kind == 2:
            k = rnd.choice([1, 10, 100, 1000, 10000])
            n = rnd.choice([1, 2, 5])
            f = "exp(cos(%d*x))" % k
            hi = "%d*%s/%d" % (2 * n, PI, k) if k != 1 else "%d*%s" % (2 * n, PI)
            items.append(Osc("hidden-fast", "new", f, "0", hi,
                             (lambda n=n, k=k: 2 * n * mp.pi / k * mp.besseli(0, 1)),
                             mp.pi / (8 * k), "Bessel I0; Gauss-Legendre panels", positive=True))
        elif kind == 3:
            k = rnd.choice([1, 5, 20, 100, 1000])
            f = "cos(%d*sin(x))" % k
            items.append(Osc("hidden-fast", "new", f, "0", PI,
                             (lambda k=k: mp.pi * mp.besselj(0, k)),
                             2 * mp.pi / k, "Bessel J0; Gauss-Legendre panels"))
        elif kind == 4:
            k = rnd.choice([3, 100, 10000, 65537])
            n = rnd.choice([1, 3])
            f = "1/(2+sin(%d*x))" % k
            hi = "%d*%s/%d" % (2 * n, PI, k)
            items.append(Osc("hidden-fast", "new", f, "0", hi,
                             (lambda n=n, k=k: 2 * n * mp.pi / (k * mp.sqrt(3))),
                             mp.pi / (16 * k), "closed form; Gauss-Legendre panels",
                             positive=True))
        else:
            k = rnd.choice([1000, 30011, 65537])
            f = "(1+cos(%d*x))^2" % k
            b = rnd.choice(["1", "2"])

            def ref(k=k, b=b):
                u = k * EndValue(b)
                return EndValue(b) * mp.mpf(3) / 2 + (2 * mp.sin(u) + mp.sin(2 * u) / 4) / k
            items.append(Osc("hidden-fast", "new", f, "0", b, ref, mp.pi / k,
                             "closed form; Gauss-Legendre panels", positive=True))
    return items


def IdentityCheck(value, lo, hi):
    """For an integrand that equals value up to a term far below 1e-12 of it: the integrand
    sampled at many points must be value within 1e-15, so the integral is value * width."""
    def check(fm):
        rnd = random.Random(11)
        worst = mp.mpf(0)
        for _ in range(400):
            x = mp.mpf(lo) + (mp.mpf(hi) - lo) * mp.mpf(rnd.random())
            worst = max(worst, abs(fm(x) - value))
        if worst > mp.mpf("1e-15"):
            return mp.nan
        return value * (hi - lo)
    return check


# --- Building and writing -------------------------------------------------------------------

def Build():
    base = random.Random(102)
    new = random.Random(105)
    plan = [
        (OscFinite, base, 150), (OscHalfline, base, 60), (OscLine, base, 45),
        (Rational, base, 50), (EndpointSingular, base, 40), (Smooth, base, 45),
        (Divergent, base, 30),
        (NonzeroMean, new, 40), (OscPlusPlain, new, 36), (Kinks, new, 60), (HugeRange, new, 32),
        (Zero, new, 44), (SlowTails, new, 34), (HiddenFast, new, 34),
    ]
    seen = set()
    unique = []
    for family, rnd, count in plan:
        # Drawn with room to spare, the first count distinct integrals kept.
        taken = 0
        for item in family(rnd, 4 * count):
            if taken == count or item.text() in seen:
                continue
            seen.add(item.text())
            unique.append(item)
            taken += 1
    counts = {}
    for item in unique:
        counts[item.family] = counts.get(item.family, 0) + 1
        item.name = "%s-%03d" % (item.family, counts[item.family])
    return unique


ITEMS = []


def Compute(index):
    item = ITEMS[index]
    mp.mp.dps = 40
    lo, hi = EndValue(item.lo), EndValue(item.hi)
    if item.mark == "?":
        return index, None, None, "inf", ""
    ref = mp.mpf(item.ref())
    fm = MpFunction(item.f)
    mp.mp.dps = 30
    second = item.check(fm)
    mp.mp.dps = 40
    if item.absint == "inf":
        absint = "inf"
    elif item.positive:
        absint = float(abs(ref))
    else:
        absint = AbsIntegral(item.f, lo, hi)
    if mp.isnan(second):
        return index, ref, second, absint, "check gave no value"
    scale = abs(ref) if item.mark != "0" else (absint if absint != "inf" else 1)
    diff = abs(second - ref)
    if diff > AGREE * scale:
        return index, ref, second, absint, "methods differ by %s" % mp.nstr(diff / scale, 3)
    return index, ref, second, absint, ""


def Main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--out", default=__file__.rsplit("/", 1)[0] + "/integrals.tsv")
    parser.add_argument("--only", default="", help="a family to compute alone (for trying)")
    args = parser.parse_args()
    ITEMS.extend(Build())
    indices = [i for i, item in enumerate(ITEMS) if not args.only or item.family == args.only]
    with multiprocessing.get_context("fork").Pool(args.jobs) as pool:
        results = pool.map(Compute, indices, chunksize=1)
    lines = ["name\tfamily\tgroup\tintegral\treference\tabs_integral\tmark\thow"]
    dropped = 0
    for index, ref, second, absint, problem in sorted(results):
        item = ITEMS[index]
        if problem:
            dropped += 1
            print("dropped %s %s: %s (reference %s, check %s)" %
                  (item.name, item.text().replace(INF, "inf").replace(PI, "pi"), problem,
                   mp.nstr(ref, 17), mp.nstr(second, 17)), file=sys.stderr)
            continue
        ref_text = "?" if ref is None else mp.nstr(ref, 25, min_fixed=-mp.inf, max_fixed=-mp.inf)
        if item.mark == "0":
            ref_text = "0"
        abs_text = absint if absint == "inf" else "%.4g" % absint
        lines.append("\t".join([item.name, item.family, item.group, item.text(), ref_text,
                                abs_text, item.mark, item.how]))
    with open(args.out, "w", encoding="latin-1") as out:
        out.write("\n".join(lines) + "\n")
    print("%d integrals written, %d dropped" % (len(lines) - 1, dropped), file=sys.stderr)


if __name__ == "__main__":
    Main()

#!/usr/bin/env python3
"""Draws the sweep of definite integrals that judges Calculate's numeric integration, with a
reference value for each computed apart from the program.

Writes integrals.tsv (Latin-1, as the program's text reader takes infinity and pi as the bytes
0xB0 and 0xB9), one integral a line after a header:

    name  family  group  integral  reference  abs_integral  mark  how

group is "base" for the families of the first sweep, "new" for the later ones and "shown" for
those of the points an integrand's expression shows (peaks, poles, steps, interior singular and
removable points, kinks, wide ranges); reference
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
    "pi": mp.pi, "mpf": mp.mpf, "floor": mp.floor, "ceiling": mp.ceil,
    "round": lambda v: mp.floor(v + mp.mpf(1) / 2), "mod": lambda v, m: v - m * mp.floor(v / m),
    "max": max, "min": min,
}


def Sech(x):
    return 0.0 if abs(x) > 700 else 1 / math.cosh(x)


FLOAT_NAMES = {
    "sin": math.sin, "cos": math.cos, "tan": math.tan, "exp": math.exp, "ln": math.log,
    "sqrt": math.sqrt, "abs": abs, "sech": Sech, "cosh": math.cosh, "sinh": math.sinh,
    "arctan": math.atan, "pi": math.pi, "floor": math.floor, "ceiling": math.ceil,
    "round": lambda v: math.floor(v + 0.5), "mod": lambda v, m: v - m * math.floor(v / m),
    "max": max, "min": min,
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


# The families of the points an expression shows ----------------------------------------------
# Peaks, poles, steps, interior singular and removable points, kinks and wide ranges: each
# family has its own seed, so that a change to one leaves the others' draws as they were.

def Shift(c):
    """The text of x - c."""
    return "x+%s" % c[1:] if c.startswith("-") else "x-%s" % c


def Gauss(c, s):
    """The text of e^(-(x-c)^2/s), s a decimal text or "1"."""
    core = "(%s)^2" % Shift(c) if c != "0" else "x^2"
    return "exp(-%s)" % core if s == "1" else "exp(-%s/%s)" % (core, s)


def GaussInt(c, s, lo, hi):
    """The integral of e^(-(x-c)^2/s) over [lo, hi] (texts), by erf or erfc."""
    cm, sm = EndValue(c), EndValue(s)
    r = mp.sqrt(sm)
    a, b = (EndValue(lo) - cm) / r, (EndValue(hi) - cm) / r
    if a >= 0:
        d = mp.erfc(a) - mp.erfc(b)
    elif b <= 0:
        d = mp.erfc(-b) - mp.erfc(-a)
    else:
        d = mp.erf(b) - mp.erf(a)
    return mp.sqrt(mp.pi * sm) / 2 * d


def PeakPoints(lo, hi, centres):
    """The ends and, around each (centre, width), points from 1/8 width to 4^20 widths away
    (for the slow tails of 1/((x-c)^2+e^2)): the check's pieces."""
    a, b = EndValue(lo), EndValue(hi)
    pts = {a, b}
    for c, w in centres:
        for m in [0, 0.125, 0.5, 1, 2] + [4 ** k for k in range(1, 21)]:
            for sgn in (-1, 1):
                v = c + sgn * m * w
                if a < v < b:
                    pts.add(v)
    for v in (0, 1, 10):
        if a < v < b and not any(abs(v - c) < 64 * w for c, w in centres):
            pts.add(mp.mpf(v))
    return sorted(pts)


def PeakCheck(lo, hi, centres, method="gauss-legendre"):
    def check(fm):
        return SplitQuad(fm, PeakPoints(lo, hi, centres), method=method)
    return check


PEAK_WIDTHS = ["1", "0.01", "1e-4", "2.8e-6", "2", "0.1"]


def PeaksRead(rnd, count):
    """Peaks of e^(p(x)) with a quadratic p and of 1/((x-c)^2+e^2): far, narrow, on a baseline,
    two; over finite ranges, half-lines and the line."""
    items = []
    fixed = [
        ("200", "1", "0", INF), ("200", "1", "-" + INF, INF), ("1000", "1", "0", INF),
        ("777.7", "0.01", "0", "1000"), ("4.0798", "2.8e-6", "-5", "5"),
        ("50", "0.01", "-" + INF, INF), ("0", "1e-4", "0", INF), ("3", "0.01", "3", "10"),
    ]
    for c, s, lo, hi in fixed:
        items.append(Item("peaks-read", "shown", Gauss(c, s), lo, hi,
                          (lambda c=c, s=s, lo=lo, hi=hi: GaussInt(c, s, lo, hi)),
                          PeakCheck(lo, hi, [(EndValue(c), mp.sqrt(EndValue(s)))]),
                          "erf; Gauss-Legendre split around the peak", positive=True))
    while len(items) < count:
        kind = rnd.randrange(7)
        s = rnd.choice(PEAK_WIDTHS)
        w = mp.sqrt(EndValue(s))
        where = rnd.randrange(3)
        if where == 0:
            L = rnd.choice([10, 100, 1000])
            lo, hi = rnd.choice([("0", str(L)), ("-%d" % (L // 2), str(L))])
            c = "%.4f" % rnd.uniform(float(EndValue(lo)), float(L))
        elif where == 1:
            lo, hi = "0", INF
            c = rnd.choice(["30", "77.7", "200", "500", "1000", "12.5"])
        else:
            lo, hi = "-" + INF, INF
            c = rnd.choice(["-300", "30", "200", "1000", "-12.5"])
        cm = EndValue(c)
        if kind == 0:
            f = Gauss(c, s)
            ref = (lambda c=c, s=s, lo=lo, hi=hi: GaussInt(c, s, lo, hi))
            centres = [(cm, w)]
            how = "erf"
        elif kind == 1:
            # The same peak written as e^(-a x^2 + b x - d).
            a = rnd.choice([1, 2, 4])
            ci = rnd.choice([5, 12, 30]) * (1 if where != 2 else rnd.choice([-1, 1]))
            if where == 0:
                lo, hi = "0", "100"
            f = "exp(-%sx^2%+d*x-%d)" % ("%d*" % a if a != 1 else "", 2 * a * ci, a * ci * ci)
            sa = "1/%d" % a if a != 1 else "1"
            ref = (lambda ci=ci, sa=sa, lo=lo, hi=hi: GaussInt(str(ci), sa, lo, hi))
            centres = [(mp.mpf(ci), 1 / mp.sqrt(a))]
            how = "erf"
        elif kind == 2:
            e2 = rnd.choice(["1e-4", "1e-6", "1e-8", "0.01"])
            em = mp.sqrt(EndValue(e2))
            f = "1/((%s)^2+%s)" % (Shift(c), e2)

            def ref(c=c, e2=e2, lo=lo, hi=hi):
                e = mp.sqrt(EndValue(e2))
                return (mp.atan((EndValue(hi) - EndValue(c)) / e) -
                        mp.atan((EndValue(lo) - EndValue(c)) / e)) / e
            centres = [(cm, em)]
            how = "arctan"
        elif kind == 3:
            # A peak on a baseline.
            if where == 0:
                base, bref = "1", (lambda lo, hi: EndValue(hi) - EndValue(lo))
            elif where == 1:
                base, bref = "1/(1+x^2)", (lambda lo, hi: mp.pi / 2)
            else:
                base, bref = "exp(-x^2)", (lambda lo, hi: mp.sqrt(mp.pi))
            f = base + "+" + Gauss(c, s)
            ref = (lambda c=c, s=s, lo=lo, hi=hi, bref=bref: bref(lo, hi) + GaussInt(c, s, lo, hi))
            centres = [(cm, w), (mp.mpf(0), mp.mpf(1))]
            how = "erf and closed form"
        elif kind == 4:
            # Two peaks.
            s2 = rnd.choice(PEAK_WIDTHS)
            if where == 0:
                c2 = "%.4f" % rnd.uniform(float(EndValue(lo)), float(EndValue(hi)))
            else:
                c2 = rnd.choice(["3", "60", "150", "700"])
            if c2 == c:
                continue
            f = Gauss(c, s) + "+" + Gauss(c2, s2)
            ref = (lambda c=c, s=s, c2=c2, s2=s2, lo=lo, hi=hi:
                   GaussInt(c, s, lo, hi) + GaussInt(c2, s2, lo, hi))
            centres = [(cm, w), (EndValue(c2), mp.sqrt(EndValue(s2)))]
            how = "erf"
        elif kind == 5:
            # A peak at an end: the exponent's maximum at the range's start.
            lo = rnd.choice(["0", "2", "-3"])
            hi = rnd.choice([INF, "50"])
            f = Gauss(lo, s)
            ref = (lambda lo=lo, s=s, hi=hi: GaussInt(lo, s, lo, hi))
            centres = [(EndValue(lo), w)]
            how = "erf"
        else:
            # A peak whose maximum lies past the range: the integrand falls from an end.
            if where != 0:
                continue
            cx = "%.4f" % (float(EndValue(lo)) - rnd.choice([0.5, 2, 5]) * float(w))
            f = Gauss(cx, s)
            ref = (lambda cx=cx, s=s, lo=lo, hi=hi: GaussInt(cx, s, lo, hi))
            centres = [(EndValue(cx), w)]
            how = "erfc"
        items.append(Item("peaks-read", "shown", f, lo, hi, ref, PeakCheck(lo, hi, centres),
                          how + "; Gauss-Legendre split around the peaks", positive=True))
    return items


def Quartic(t):
    """An antiderivative of 1/(1+t^4)."""
    r = mp.sqrt(2)
    return (mp.log((t * t + r * t + 1) / (t * t - r * t + 1)) / (4 * r) +
            (mp.atan(r * t + 1) + mp.atan(r * t - 1)) / (2 * r))


def PeaksUnread(rnd, count):
    """Peaks of forms whose centre the expression does not give as a quadratic exponent or a
    shifted square: sech, a quartic, e^(-|x-c|/w), x^n e^(-x)."""
    items = []
    while len(items) < count:
        kind = rnd.randrange(4)
        where = rnd.randrange(3)
        w = rnd.choice(["1", "0.1", "0.01", "0.001"])
        if where == 0:
            L = rnd.choice([10, 100, 1000])
            lo, hi = "0", str(L)
            c = "%.3f" % rnd.uniform(0, L)
        elif where == 1:
            lo, hi = "0", INF
            c = rnd.choice(["20", "77.7", "200", "500"])
        else:
            lo, hi = "-" + INF, INF
            c = rnd.choice(["-150", "40", "300"])
        u = ("(%s)" % Shift(c)) if w == "1" else ("(%s)/%s" % (Shift(c), w))
        cm, wm = EndValue(c), EndValue(w)
        a, b = EndValue(lo), EndValue(hi)
        if kind == 0:
            f = "sech(%s)" % (Shift(c) if w == "1" else u)

            def ref(cm=cm, wm=wm, a=a, b=b):
                def g(x):
                    return mp.pi / 2 if x == mp.inf else (0 if x == -mp.inf else
                                                          mp.atan(mp.exp((x - cm) / wm)))
                return 2 * wm * (g(b) - g(a))
            how = "arctan of exp"
        elif kind == 1:
            f = "1/(1+(%s)^4)" % u

            def ref(cm=cm, wm=wm, a=a, b=b):
                def g(x):
                    if abs(x) == mp.inf:
                        return mp.sign(x) * mp.pi / (2 * mp.sqrt(2))
                    return Quartic((x - cm) / wm)
                return wm * (g(b) - g(a))
            how = "closed form"
        elif kind == 2:
            f = ("exp(-abs(%s)/%s)" % (Shift(c), w) if w != "1" else
                 "exp(-abs(%s))" % Shift(c))

            def ref(cm=cm, wm=wm, a=a, b=b):
                def g(x):
                    t = (x - cm) / wm
                    return mp.sign(t) * (1 - mp.exp(-abs(t))) if abs(t) != mp.inf else mp.sign(t)
                return wm * (g(b) - g(a))
            how = "closed form"
        else:
            n = rnd.choice([5, 10, 20, 30, 50, 100])
            lo = "0"
            hi = rnd.choice([INF, INF, str(n), str(2 * n), str(n // 2)])
            f = "x^%d*exp(-x)" % n
            ref = (lambda n=n, hi=hi: mp.gammainc(n + 1, 0, EndValue(hi)))
            cm, wm = mp.mpf(n), mp.sqrt(n)
            how = "incomplete gamma"
        items.append(Item("peaks-unread", "shown", f, lo, hi, ref,
                          PeakCheck(lo, hi, [(cm, wm)], method="tanh-sinh"),
                          how + "; tanh-sinh split around the peak", positive=True))
    return items


def PolesDivergent(rnd, count):
    """Integrands with a pole of order 1 or more inside the range or at a finite end, odd ones
    over symmetric ranges among them: each diverges."""
    fixed = [
        ("x/((x^2-1)*(x^2+1))", "-" + INF, INF), ("x*exp(-x^2)/(x^2-1)", "-" + INF, INF),
        ("x/((x^2-4)*(1+x^4))", "-" + INF, INF), ("x^3*exp(-x^2)/(x^4-1)", "-" + INF, INF),
        ("x/(x^2-1)", "-3", "3"), ("1/x^3", "-1", "1"), ("tan(x)", "-2", "2"),
        ("1/(x-1)", "1", "2"), ("1/(1-x^2)", "0", "1"), ("exp(-x)/x", "0", INF),
        ("1/ln(x)", "1", "2"), ("cos(x)/x", "0", "1"), ("1/sin(x)", "-1", "2"),
    ]
    items = [Item("poles-divergent", "shown", f, lo, hi, None, None, "diverges", mark="?",
                  absint="inf") for f, lo, hi in fixed]
    while len(items) < count:
        kind = rnd.randrange(8)
        a, a2 = rnd.choice([("1", "1"), ("2", "4"), ("3", "9"), ("0.5", "0.25"), ("1.5", "2.25")])
        L = "%g" % (float(a) + rnd.choice([0.5, 1, 2.5, 7]))
        if kind == 0:
            f = rnd.choice(["x/(x^2-%s)" % a2, "x/(x^2-%s)^2" % a2, "x^3/(x^4-%s)" % a2,
                            "sin(x)/(x^2-%s)" % a2])
            lo, hi = "-" + L, L
        elif kind == 1:
            f = rnd.choice(["x/((x^2-%s)*(x^2+1))" % a2, "x*exp(-x^2)/(x^2-%s)" % a2,
                            "x*exp(-x^2/4)/(x^2-%s)" % a2])
            lo, hi = "-" + INF, INF
        elif kind == 2:
            f = rnd.choice(["1/(x^2-%s)" % a2, "1/(x-%s)^2" % a, "exp(x)/(x-%s)" % a,
                            "1/((x-%s)*(x+5))" % a])
            lo, hi = rnd.choice([("0", L), ("-" + L, L), ("-1", L)])
        elif kind == 3:
            f = rnd.choice(["1/(x-%s)" % a, "1/(x-%s)^3" % a, "exp(-x)/(x-%s)" % a,
                            "1/(x^2-%s)" % a2])
            lo, hi = a, rnd.choice([L, INF])
        elif kind == 4:
            f = rnd.choice(["1/(%s-x)" % a, "1/(x^2-%s)" % a2, "x/(%s-x)^2" % a])
            lo, hi = "-" + L if rnd.random() < 0.5 else "0", a
        elif kind == 5:
            f = rnd.choice(["1/x", "1/x^3", "1/sin(x)", "cos(x)/x^3"])
            lo, hi = "-" + L, L
        elif kind == 6:
            f = rnd.choice(["1/(x^2-%s)" % a2, "exp(-x^2)/(x-%s)" % a, "1/(x^3-%s)" % a2])
            lo, hi = "-" + INF, INF
        else:
            # Each range holds a pole: pi/2 or -pi/2, and 0 for 1/(1-cos x).
            f = rnd.choice(["tan(x)", "1/cos(x)", "1/(1-cos(x))"])
            lo, hi = rnd.choice([("-2", "2"), ("0", "5"), ("1", "4"), ("-4", "1")])
            if f == "1/(1-cos(x))" and lo == "1":
                lo, hi = "-1", "4"
        items.append(Item("poles-divergent", "shown", f, lo, hi, None, None, "diverges",
                          mark="?", absint="inf"))
    return items


# A step's argument: its text, its value, and the x where it takes a given value (all on the
# line), so that the pieces between jumps are known exactly; k*x+c is made by StepArgument.
ARGUMENTS = {
    "x^2": ("x^2", lambda x: x * x,
            lambda L: [] if L < 0 else ([mp.mpf(0)] if L == 0 else [-mp.sqrt(L), mp.sqrt(L)])),
    "1/x": ("1/x", lambda x: 1 / x, lambda L: [] if L == 0 else [1 / L]),
    "sqrt(x)": ("sqrt(x)", lambda x: mp.sqrt(x), lambda L: [L * L] if L >= 0 else []),
    "x^3": ("x^3", lambda x: x ** 3, lambda L: [mp.sign(L) * abs(L) ** (mp.mpf(1) / 3)]),
}


def StepArgument(kind, k, c):
    if kind == "linear":
        text = ("%s*x" % k if k != "1" else "x") + ("" if c == "0" else "+%s" % c if not
                                                     c.startswith("-") else c)
        km, cm = EndValue(k), EndValue(c)
        return text, (lambda x: km * x + cm), (lambda L: [(L - cm) / km])
    return ARGUMENTS[kind]


def StepJumps(g, inverse, levels, a, b):
    """The x in (a, b) where g crosses one of the levels (offset, spacing), found through the
    argument's inverse."""
    offset, spacing = levels
    vals = [g(a), g(b)]
    if a < 0 < b:
        vals.append(g(mp.mpf(0)))
    lo_, hi_ = min(vals), max(vals)
    n = mp.ceil((lo_ - offset) / spacing)
    pts = set()
    while offset + n * spacing <= hi_:
        for x in inverse(offset + n * spacing):
            if a < x < b:
                pts.add(x)
        n += 1
    return sorted(pts)


STEPS = {
    # text of the step of u, its value, its levels (offset, spacing)
    "floor": (lambda u: "floor(%s)" % u, mp.floor, (0, 1)),
    "ceiling": (lambda u: "ceiling(%s)" % u, mp.ceil, (0, 1)),
    "round": (lambda u: "round(%s)" % u, lambda v: mp.floor(v + mp.mpf(1) / 2), (mp.mpf(1) / 2, 1)),
    "frac": (lambda u: "(%s-floor(%s))" % (u, u), lambda v: v - mp.floor(v), (0, 1)),
    "mod": (lambda u: "mod(%s,3)" % u, lambda v: v - 3 * mp.floor(v / 3), (0, 3)),
    "sign": (lambda u: "(%s)/abs(%s)" % (u, u), mp.sign, (0, 1e9)),
}


def StepItem(f, lo, hi, cut, jumps_of, value_of, factor, constant, root):
    """A step integral over [lo, hi] (hi may be infinity: then the pieces end at cut, past
    which the integrand is below 1e-45 of the value). Where the step is constant between
    jumps, the factor's antiderivative gives the reference, else tanh-sinh on each piece; the
    check is Gauss-Legendre panels no wider than 1 on each piece of the integrand's text, in
    t = sqrt(x) where the argument is sqrt(x) (root), so that no piece holds a root's end."""
    def pieces():
        a = EndValue(lo)
        b = EndValue(hi) if hi != INF else mp.mpf(cut)
        return [a] + jumps_of(a, b) + [b]

    def ref():
        pts = pieces()
        total = mp.mpf(0)
        for p, q in zip(pts, pts[1:]):
            if constant:
                total += value_of((p + q) / 2) * (factor[1](q) - factor[1](p))
            else:
                total += mp.quad(lambda x: value_of(x) * factor[0](x), [p, q])
        return total

    def check(fm):
        pts = pieces()
        if root:
            pts = [mp.sqrt(v) for v in pts]
            return sum(PanelsGL(lambda t: fm(t * t) * 2 * t, p, q, min(q - p, 1))
                       for p, q in zip(pts, pts[1:]))
        return sum(PanelsGL(fm, p, q, min(q - p, 1)) for p, q in zip(pts, pts[1:]))
    return Item("steps", "shown", f, lo, hi, ref, check,
                ("closed form on each piece" if constant else "tanh-sinh on each piece") +
                "; Gauss-Legendre on each piece")


FACTORS = {
    "1": (lambda x: 1, lambda x: x),
    "exp(-x)": (lambda x: mp.exp(-x), lambda x: -mp.exp(-x)),
    "exp(-x/10)": (lambda x: mp.exp(-x / 10), lambda x: -10 * mp.exp(-x / 10)),
    "exp(-x/3)": (lambda x: mp.exp(-x / 3), lambda x: -3 * mp.exp(-x / 3)),
}
CUTS = {"exp(-x)": 130, "exp(-x/10)": 1300, "exp(-x/3)": 390}


def Steps(rnd, count):
    """floor, ceiling, round, mod, frac and sign of linear and non-linear arguments over finite
    ranges, and over half-lines times a falling factor."""
    items = []

    def add(step, arg, lo, hi, factor="1", power=1):
        text_of, value, levels = STEPS[step]
        utext, g, inverse = arg
        s = text_of(utext) if power == 1 else "%s^%d" % (text_of(utext), power)
        f = s if factor == "1" else "%s*%s" % (s, factor)

        def value_of(x, value=value, g=g, power=power):
            return value(g(x)) ** power

        def jumps_of(a, b, g=g, inverse=inverse, levels=levels):
            return StepJumps(g, inverse, levels, a, b)
        items.append(StepItem(f, lo, hi, CUTS.get(factor, 0), jumps_of, value_of,
                              FACTORS[factor], step not in ("frac", "mod"),
                              utext == "sqrt(x)"))

    lin = StepArgument("linear", "1", "0")
    add("floor", lin, "0", "10.5")
    add("round", lin, "0", "3.2")
    add("floor", StepArgument("linear", "2", "0"), "0", INF, "exp(-x)")
    add("floor", ARGUMENTS["x^2"], "0", "3.3")
    add("floor", ARGUMENTS["1/x"], "0.05", "1")
    add("frac", lin, "0", INF, "exp(-x/10)", power=2)
    while len(items) < count:
        step = rnd.choice(sorted(STEPS))
        argkind = rnd.choice(["linear", "linear", "x^2", "1/x", "sqrt(x)", "x^3"])
        if argkind == "linear":
            k = rnd.choice(["1", "2", "3", "0.7", "5", "1/3"])
            c = rnd.choice(["0", "0", "0.3", "-1.25", "2"])
            arg = StepArgument("linear", k, c)
        else:
            arg = ARGUMENTS[argkind]
        half = rnd.random() < 0.35
        if half:
            factor = rnd.choice(["exp(-x)", "exp(-x/10)", "exp(-x/3)"])
            if argkind == "1/x":
                lo = rnd.choice(["0.05", "0.2", "0.5"])
            elif argkind == "sqrt(x)":
                lo = "0"
            else:
                lo = rnd.choice(["0", "0", "-2", "1"])
            hi = INF
            if argkind in ("x^2", "x^3") and factor == "exp(-x/10)":
                factor = "exp(-x)"
        else:
            factor = rnd.choice(["1", "1", "1", "exp(-x)"])
            if argkind == "1/x":
                lo, hi = rnd.choice(["0.01", "0.02", "0.1", "0.3"]), Decimal2(rnd, 1, 4)
            elif argkind == "sqrt(x)":
                lo, hi = "0", Decimal2(rnd, 1, 300)
            elif argkind in ("x^2", "x^3"):
                lo, hi = Decimal2(rnd, -5, 0), Decimal2(rnd, 0.5, 9)
            else:
                lo, hi = Decimal2(rnd, -20, 3), Decimal2(rnd, 3, 60)
        if (lo.startswith("-") and argkind in ("sqrt(x)", "1/x")) or (half and argkind == "x^3"):
            continue
        # At most 20,000 pieces, where the reference and its check stay within minutes.
        a, b = EndValue(lo), mp.mpf(CUTS[factor]) if half else EndValue(hi)
        g = arg[1]
        vals = [g(a), g(b)] + ([g(mp.mpf(0))] if a < 0 < b else [])
        if (max(vals) - min(vals)) / STEPS[step][2][1] > 20000:
            continue
        add(step, arg, lo, hi, factor)
    return items


def InteriorPoints(rnd, count):
    """Integrable singular points (|x-c|^(-1/2), |x-c|^(-1/3), ln|x-c|) and removable ones
    (x/x, sin(x-c)/(x-c), ...) inside finite ranges."""
    items = []
    fixed = [
        ("abs(x+0.604)^(-1/2)", "-1.67", "1.54", "-0.604"), ("x/x", "-1", "1", "0"),
        ("(x-1)/(x-1)", "0", "2", "1"), ("sin(x)/x", "-2", "5", "0"),
    ]
    draws = list(fixed)
    while len(draws) < count:
        kind = rnd.randrange(9)
        a = Decimal2(rnd, -6, 0.5)
        b = Decimal2(rnd, float(a) + 0.6, float(a) + 12)
        c = "%.3f" % rnd.uniform(float(a) + 0.05, float(b) - 0.05)
        shift = Shift(c)
        f = ["abs(%s)^(-1/2)", "abs(%s)^(-1/3)", "ln(abs(%s))", "(%s)/(%s)", "sin(%s)/(%s)",
             "(1-cos(%s))/(%s)^2", "(exp(%s)-1)/(%s)", "ln(abs(%s))*exp(-x^2)",
             "abs(%s)^(-1/2)*exp(-x)"][kind]
        f = f.replace("%s", shift)
        draws.append((f, a, b, c))
    for f, a, b, c in draws:
        items.append(Item("interior-points", "shown", f, a, b,
                          (lambda f=f, a=a, b=b, c=c: InteriorRef(f, a, b, c)),
                          SixthPowerCheck(a, b, c),
                          "closed form or tanh-sinh split at the point; Gauss-Legendre in s "
                          "where x = c +- s^6", positive=(f.startswith(("abs", "(x", "(1-cos",
                                                                        "(exp")) or f == "x/x")))
    return items


def InteriorRef(f, a, b, c):
    am, bm, cm = EndValue(a), EndValue(b), EndValue(c)
    p, q = cm - am, bm - cm   # distances to the ends
    if f.endswith(")^(-1/2)") and f.startswith("abs"):
        return 2 * (mp.sqrt(p) + mp.sqrt(q))
    if f.endswith(")^(-1/3)"):
        return mp.mpf(3) / 2 * (p ** (mp.mpf(2) / 3) + q ** (mp.mpf(2) / 3))
    if f.startswith("ln(abs(") and f.endswith("))"):
        return q * mp.log(q) - q + p * mp.log(p) - p
    if f.startswith("sin("):
        return mp.si(q) + mp.si(p)
    if f.startswith("(1-cos("):
        def g(u):
            return -(1 - mp.cos(u)) / u + mp.si(u)
        return g(q) - g(-p)
    if f.startswith("(exp("):
        def e(u):
            return mp.ei(u) - mp.log(abs(u)) - mp.euler
        return e(q) - e(-p)
    if f.startswith("(") or f == "x/x":
        return bm - am
    return SplitQuad(MpFunction(f), [am, cm, bm])


def SixthPowerCheck(a, b, c):
    """Gauss-Legendre on each side of c after x = c +- s^6, which makes |x-c|^(-1/2),
    |x-c|^(-1/3) and ln|x-c| times a smooth factor smooth enough for it."""
    def check(fm):
        am, bm, cm = EndValue(a), EndValue(b), EndValue(c)
        total = mp.mpf(0)
        for side, dist in ((1, bm - cm), (-1, cm - am)):
            top = dist ** (mp.mpf(1) / 6)
            total += SplitQuad(lambda s_: fm(cm + side * s_ ** 6) * 6 * s_ ** 5,
                               [0, top / 2, top], method="gauss-legendre")
        return total
    return check


def KinksShown(rnd, count):
    """Kinks of abs, min and max."""
    items = []
    fixed = [("max(0,1-abs(x-1000))", "0", INF, ["999", "1000", "1001"])]
    draws = list(fixed)
    while len(draws) < count:
        kind = rnd.randrange(9)
        a = Decimal2(rnd, -5, 1)
        b = Decimal2(rnd, 2, 9)
        c = "%.2f" % rnd.uniform(float(a), float(b))
        if kind == 0:
            draws.append(("abs(%s)" % Shift(c), a, b, [c]))
        elif kind == 1:
            draws.append(("x*abs(%s)" % Shift(c), a, b, [c]))
        elif kind == 2 and float(c) > 0:
            r = "sqrt(%s)" % c
            draws.append(("abs(x^2-%s)" % c, a, b, ["-" + r, r]))
        elif kind == 3:
            cf = rnd.choice(["30", "200", "1000", c])
            lo, hi = (("0", INF) if cf != c else (a, b))
            wd = rnd.choice(["1", "0.5", "2"])
            draws.append(("max(0,1-abs(%s)/%s)" % (Shift(cf), wd) if wd != "1" else
                          "max(0,1-abs(%s))" % Shift(cf), lo, hi,
                          ["%s-%s" % (cf, wd), cf, "%s+%s" % (cf, wd)]))
        elif kind == 4:
            draws.append(("min(x,%s)" % c, a, b, [c]))
        elif kind == 5 and float(c) > 0:
            r = "sqrt(%s)" % c
            draws.append(("max(x^2,%s)" % c, a, b, ["-" + r, r]))
        elif kind == 6:
            v = rnd.choice(["0.5", "0.1", "0.01"])
            draws.append(("min(exp(-x),%s)" % v, "0", INF, ["-ln(%s)" % v]))
        elif kind == 7:
            b = Decimal2(rnd, 1, 20)
            pts = ["%s/4+%d*%s" % (PI, j, PI) for j in range(0, 8)]
            draws.append(("max(sin(x),cos(x))", "0", b, pts))
        else:
            draws.append(("min(1,1/x^2)", rnd.choice(["0", "-" + INF, "-3"]),
                          rnd.choice([INF, "5"]), ["-1", "0", "1"]))
    for f, lo, hi, kinks in draws:
        def points(lo=lo, hi=hi, kinks=kinks):
            a, b = EndValue(lo), EndValue(hi)
            pts = sorted({a, b} | {v for v in map(EndValue, kinks) if a < v < b})
            if b == mp.inf and pts[-2] < 1:
                pts.insert(-1, mp.mpf(1))
            if a == -mp.inf and pts[1] > -1:
                pts.insert(1, mp.mpf(-1))
            return pts
        items.append(Item("kinks-shown", "shown", f, lo, hi,
                          (lambda f=f, points=points: SplitQuad(MpFunction(f), points())),
                          GaussLegendreCheck(points),
                          "tanh-sinh split at the kinks; Gauss-Legendre split at the kinks",
                          positive=not (f.startswith("x*") or f.startswith("min(x,") or
                                        f.startswith("max(sin"))))
    return items


def WideRanges(rnd, count):
    """Huge finite ranges that are not symmetric about the integrand's mass."""
    forms = [
        ("exp(-x^2)", lambda a, b: mp.sqrt(mp.pi) / 2 * (mp.erf(b) - mp.erf(a)), True),
        ("exp(-x)", lambda a, b: mp.exp(-a) - mp.exp(-b), False),
        ("1/(1+x^2)", lambda a, b: mp.atan(b) - mp.atan(a), True),
        ("sech(x)", lambda a, b: 2 * (mp.atan(mp.exp(b)) - mp.atan(mp.exp(a))), True),
        ("x*exp(-x)", lambda a, b: (1 + a) * mp.exp(-a) - (1 + b) * mp.exp(-b), False),
        ("1/(1+x)^2", lambda a, b: 1 / (1 + a) - 1 / (1 + b), False),
        ("exp(-(x-7)^2)", lambda a, b: mp.sqrt(mp.pi) / 2 * (mp.erf(b - 7) - mp.erf(a - 7)), True),
        ("exp(-x/100)", lambda a, b: 100 * (mp.exp(-a / 100) - mp.exp(-b / 100)), False),
    ]
    draws = [("exp(-x^2)", "-1e4", "3e4"), ("exp(-x)", "0", "1e280"),
             ("exp(-x^2)", "-10", "1e8"), ("1/(1+x^2)", "-1e3", "1e9")]
    while len(draws) < count:
        f, val, two = rnd.choice(forms)
        m = rnd.randint(3, 15) if rnd.random() < 0.8 else rnd.choice([30, 100, 280])
        hi = "%de%d" % (rnd.choice([1, 2, 3, 5, 7]), m)
        if two:
            lo = rnd.choice(["-1e%d" % rnd.randint(1, 8), "-3", "-%d" % rnd.randint(1, 40)])
        else:
            lo = rnd.choice(["0", "-1", "-5", "0.5"])
            if f == "1/(1+x)^2" and lo.startswith("-"):
                lo = "0"
            if f == "x*exp(-x)" and lo == "-1":
                lo = "-2"  # from -1 the integral is 0 within e^(-b)
        draws.append((f, lo, hi))
    items = []
    for f, lo, hi in draws:
        val = next(v for ff, v, t in forms if ff == f)

        def points(lo=lo, hi=hi):
            a, b = EndValue(lo), EndValue(hi)
            pts = {a, b}
            for e in range(0, 300):
                for sgn in (-1, 1):
                    v = sgn * mp.mpf(10) ** e
                    if a < v < b:
                        pts.add(v)
            if a < 0 < b:
                pts.add(mp.mpf(0))
            if a < 7 < b:
                pts.add(mp.mpf(7))
            return sorted(pts)
        items.append(Item("wide-ranges", "shown", f, lo, hi,
                          (lambda val=val, lo=lo, hi=hi: val(EndValue(lo), EndValue(hi))),
                          TanhSinh(points), "closed form; tanh-sinh split by decades",
                          positive=True))
    return items

# The families of the forms the expression's readers miss ---------------------------------
# Steps and ramps of narrow peaks, peaks on a baseline in forms no reader reads, small poles
# beside a regular part, narrow Lorentzians, integrands 0 but not as written, steps with
# thousands of jumps, integrands that overflow on part of the range and real odd roots of
# negative bases: each family from a seed of its own.

def Root(g, target, inside, outside):
    """The x between inside (g above target) and outside (g below) where g(x) = target, by
    bisection to the working precision."""
    for _ in range(mp.mp.prec + 10):
        middle = (inside + outside) / 2
        if g(middle) >= target:
            inside = middle
        else:
            outside = middle
    return (inside + outside) / 2


def Clip(points, a, b):
    return [a] + sorted(p for p in points if a < p < b) + [b]


def PeakSteps(rnd, count):
    """round, a ramp max(0, 2g-1) and a clamp min(1, 5g) of a narrow Gaussian peak g, over a
    finite range around it or the line: the pieces between the points where the step changes
    are known exactly (by the logarithm), and checked by tanh-sinh split at those points found
    by a root finder on the integrand's own peak."""
    items = []
    while len(items) < count:
        kind = rnd.randrange(3)
        w = rnd.choice(["1e-2", "1.5e-3", "1e-4", "1e-5", "1e-6", "2.8e-7", "1e-7"])
        if rnd.random() < 0.2:
            lo, hi = "-" + INF, INF
            c = "%.3f" % rnd.uniform(-30, 30)
        else:
            L = rnd.choice([1, 10, 40])
            lo, hi = "0", str(L)
            c = "%.3f" % rnd.uniform(0.1 * L, 0.9 * L)
        g = Gauss(c, w)
        cm, wm = EndValue(c), EndValue(w)
        a, b = EndValue(lo), EndValue(hi)
        if kind == 0:
            f, level = "round(%s)" % g, mp.mpf(1) / 2
        elif kind == 1:
            f, level = "max(0,2*%s-1)" % g, mp.mpf(1) / 2
        else:
            f, level = "min(1,5*%s)" % g, mp.mpf(1) / 5
        r = mp.sqrt(wm * mp.log(1 / level))

        def ref(kind=kind, c=c, w=w, cm=cm, r=r, lo=lo, hi=hi):
            inner = (mp.mpf(2) * r) if kind != 1 else 0
            if kind == 0:
                return inner
            if kind == 1:
                return 2 * GaussInt(c, w, str(cm - r), str(cm + r)) - 2 * r
            return inner + 5 * (GaussInt(c, w, lo, str(cm - r)) + GaussInt(c, w, str(cm + r), hi))

        def check(fm, cm=cm, wm=wm, level=level, a=a, b=b):
            peak = lambda x: mp.exp(-(x - cm) ** 2 / wm)  # noqa: E731
            left = Root(peak, level, cm, cm - 4 * mp.sqrt(wm))
            right = Root(peak, level, cm, cm + 4 * mp.sqrt(wm))
            pts = [left, right] + [cm + s * k * mp.sqrt(wm) for s in (-1, 1)
                                   for k in (4, 16, 64, 256)]
            lo_ = a if a != -mp.inf else -mp.inf
            return SplitQuad(fm, Clip(pts, lo_, b))
        items.append(Item("peak-steps", "hidden", f, lo, hi, ref, check,
                          "closed form by erf; tanh-sinh split at the roots found by bisection",
                          positive=True))
    return items


def BaselinePeaks(rnd, count):
    """Narrow peaks of forms no reader reads (sech^2, e^(-|x-c|/w), sech, a quartic) beside a
    baseline (1, e^(-x), e^(-x^2))."""
    items = []
    while len(items) < count:
        kind = rnd.randrange(4)
        w = rnd.choice(["1e-2", "8.9e-4", "1e-4", "1.2e-6", "1e-5"])
        L = rnd.choice([10, 56, 40])
        lo = "%.2f" % rnd.uniform(0, L / 2)
        hi = "%.2f" % rnd.uniform(L / 2 + 1, L)
        c = "%.3f" % rnd.uniform(float(lo) + 0.1, float(hi) - 0.1)
        cm, wm = EndValue(c), EndValue(w)
        a, b = EndValue(lo), EndValue(hi)
        u = "(%s)/%s" % (Shift(c), w)
        if kind == 0:
            f = "1+sech(%s)^2" % u
            ref = (lambda a=a, b=b, cm=cm, wm=wm:
                   (b - a) + wm * (mp.tanh((b - cm) / wm) - mp.tanh((a - cm) / wm)))
        elif kind == 1:
            f = "exp(-x)+exp(-abs(%s)/%s)" % (Shift(c), w)
            ref = (lambda a=a, b=b, cm=cm, wm=wm: mp.exp(-a) - mp.exp(-b) +
                   wm * (2 - mp.exp(-(cm - a) / wm) - mp.exp(-(b - cm) / wm)))
        elif kind == 2:
            lo, hi, a, b = "0", INF, mp.mpf(0), mp.inf
            f = "exp(-x^2)+sech(%s)" % u
            ref = (lambda cm=cm, wm=wm: mp.sqrt(mp.pi) / 2 +
                   2 * wm * (mp.pi / 2 - mp.atan(mp.exp(-cm / wm))))
        else:
            f = "exp(-x^2)+1/(1+(%s)^4)" % u
            ref = (lambda a=a, b=b, cm=cm, wm=wm: mp.sqrt(mp.pi) / 2 * (mp.erf(b) - mp.erf(a)) +
                   wm * (Quartic((b - cm) / wm) - Quartic((a - cm) / wm)))
        items.append(Item("baseline-peaks", "hidden", f, lo, hi, ref,
                          PeakCheck(lo, hi, [(cm, wm), (mp.mpf(0), mp.mpf(1))],
                                    method="tanh-sinh"),
                          "closed form; tanh-sinh split around the peak", positive=True))
    return items


def SmallPoles(rnd, count):
    """A pole with a residue from 1e-2 to 1e-14 beside a regular part: each diverges."""
    fixed = [("1e-8/(x-0.5)+1", "0", "1"), ("1e-11/(x-0.5)+1", "0", "1"),
             ("1e-12/(x-0.5)^2+1", "0", "1"), ("1e-8/sin(x)+1", "-1", "2")]
    items = [Item("small-poles", "hidden", f, lo, hi, None, None, "diverges", mark="?",
                  absint="inf") for f, lo, hi in fixed]
    while len(items) < count:
        r = "1e-%d" % rnd.randint(2, 14)
        kind = rnd.randrange(5)
        c = "%.4f" % rnd.uniform(0.1, 0.9)
        if kind == 0:
            f, lo, hi = "%s/(%s)+1" % (r, Shift(c)), "0", "1"
        elif kind == 1:
            f, lo, hi = "%s/(%s)^2+cos(x)" % (r, Shift(c)), "0", "1"
        elif kind == 2:
            f, lo, hi = "%s/sin(x)+exp(-x)" % r, "-1", "2"
        elif kind == 3:
            f, lo, hi = "%s*tan(x)+x^2" % r, "0", "2"
        else:
            f, lo, hi = "%s/(x-%s)+exp(-x^2)" % (r, c), "-" + INF, INF
        items.append(Item("small-poles", "hidden", f, lo, hi, None, None, "diverges", mark="?",
                          absint="inf"))
    return items


def NarrowLorentzians(rnd, count):
    """1/((x-c)^2+e^2), e from 1e-3 to 1e-9 (e^2 written as a decimal), alone or on a
    baseline, over finite ranges and the line."""
    items = [Item("narrow-lorentzians", "hidden", "1/((x-9.2072)^2+1.156e-15)", "-5", "15",
                  lambda: (mp.atan((15 - mp.mpf("9.2072")) / mp.sqrt(mp.mpf("1.156e-15"))) -
                           mp.atan((-5 - mp.mpf("9.2072")) / mp.sqrt(mp.mpf("1.156e-15")))) /
                  mp.sqrt(mp.mpf("1.156e-15")),
                  PeakCheck("-5", "15", [(mp.mpf("9.2072"), mp.sqrt(mp.mpf("1.156e-15")))],
                            method="tanh-sinh"),
                  "arctan; tanh-sinh split around the peak", positive=True)]
    while len(items) < count:
        e = mp.mpf(rnd.choice([1, 2, 3.4, 5])) * mp.mpf(10) ** -rnd.randint(3, 9)
        e2 = "%.4g" % float(e * e)
        em = mp.sqrt(mp.mpf(e2))
        where = rnd.randrange(3)
        if where == 2:
            lo, hi = "-" + INF, INF
            c = "%.4f" % rnd.uniform(-20, 20)
        else:
            lo, hi = rnd.choice([("-5", "15"), ("0", "1"), ("-100", "100")])
            c = "%.4f" % rnd.uniform(float(lo) + 0.01 * (float(hi) - float(lo)),
                                     float(hi) - 0.01 * (float(hi) - float(lo)))
        cm = EndValue(c)
        a, b = EndValue(lo), EndValue(hi)
        base = where == 1
        f = ("1/((%s)^2+%s)" % (Shift(c), e2)) + ("+1" if base else "")

        def ref(a=a, b=b, cm=cm, em=em, base=base):
            v = (mp.atan((b - cm) / em) - mp.atan((a - cm) / em)) / em
            return v + ((b - a) if base else 0)
        items.append(Item("narrow-lorentzians", "hidden", f, lo, hi, ref,
                          PeakCheck(lo, hi, [(cm, em)], method="tanh-sinh"),
                          "arctan; tanh-sinh split around the peak", positive=True))
    return items


def ZeroUnwritten(rnd, count):
    """Integrands 0 over their range that the expression does not write as 0."""
    fixed = [("abs(x)-x", "0", "1"), ("sin(x)-abs(sin(x))", "0", "3"),
             ("max(x,0)-x", "0", "2"), ("min(1,cos(x))-cos(x)", "-1", "1"),
             ("x+abs(x)", "-3", "0"), ("(abs(x)-x)*exp(x)", "0", "2"),
             ("max(0,sin(x))-sin(x)", "0", "3"), ("round(x)-floor(x)", "3", "3.4"),
             ("ceiling(x)-floor(x)-1", "1.2", "1.8"), ("x/abs(x)-1", "0.5", "2")]
    draws = list(fixed)
    while len(draws) < count:
        kind = rnd.randrange(5)
        a = "%.3g" % rnd.uniform(0.1, 3)
        k = rnd.choice(["1", "2", "3", "0.5"])
        if kind == 0:
            draws.append(("(abs(x)-x)*cos(%s*x)" % k, "0", a))
        elif kind == 1:
            draws.append(("max(x^2,%s)-x^2" % "0", "-%s" % a, a))
        elif kind == 2:
            draws.append(("min(exp(x),exp(x)+%s)-exp(x)" % k, "-%s" % a, a))
        elif kind == 3:
            draws.append(("abs(x^2+%s)-(x^2+%s)" % (k, k), "-%s" % a, a))
        else:
            draws.append(("sin(x)-abs(sin(x))", "0.%d" % rnd.randint(1, 9), "3"))
    items = []
    for f, lo, hi in draws:
        items.append(Item("zero-unwritten", "hidden", f, lo, hi, (lambda: mp.mpf(0)),
                          IdentityCheck(0, EndValue(lo), EndValue(hi)),
                          "0 on the range; sampled at 400 points", mark="0", positive=False))
    return items


def FloorInt(u):
    """The integral of floor(t) from 0 to u."""
    n = mp.floor(u)
    return n * (u - n) + n * (n - 1) / 2


def ManyJumps(rnd, count):
    """floor, ceiling, round and mod of linear arguments with 1,000 to 10,000 jumps over the
    range: the closed form of the integral of floor, checked by the sum of the integrand's
    value at the middle of each piece times its width."""
    fixed = [("floor(x)", "0", "2000"), ("floor(x)", "0", "900")]
    draws = list(fixed)
    while len(draws) < count:
        step = rnd.choice(["floor", "ceiling", "round", "mod", "floor"])
        jumps = rnd.randint(1000, 10000)
        k = rnd.choice(["1", "3", "0.5", "7"])
        c = rnd.choice(["0", "0.25", "-0.5"])
        lo = rnd.choice(["0", "-3.5", "1.25"])
        hi = "%g" % (float(lo) + jumps / float(k))
        u = StepArgument("linear", k, c)[0]
        f = {"floor": "floor(%s)", "ceiling": "ceiling(%s)", "round": "round(%s)",
             "mod": "mod(%s,3)"}[step] % u
        draws.append((f, lo, hi))
    items = []
    for f, lo, hi in draws:
        m = re.match(r"(\w+)\((?:(\d+(?:\.\d+)?)\*)?x([+-][\d.]+)?(,3)?\)$", f)
        step, k, c = m.group(1), mp.mpf(m.group(2) or 1), mp.mpf(m.group(3) or 0)

        def ref(step=step, k=k, c=c, lo=lo, hi=hi):
            a, b = k * EndValue(lo) + c, k * EndValue(hi) + c
            if step == "floor":
                return (FloorInt(b) - FloorInt(a)) / k
            if step == "ceiling":  # ceiling(t) = -floor(-t)
                return (FloorInt(-b) - FloorInt(-a)) / k
            if step == "round":
                return (FloorInt(b + mp.mpf(1) / 2) - FloorInt(a + mp.mpf(1) / 2)) / k
            # mod(t, 3) = t - 3 floor(t/3)
            return ((b * b - a * a) / 2 - 9 * (FloorInt(b / 3) - FloorInt(a / 3))) / k

        def check(fm, step=step, k=k, c=c, lo=lo, hi=hi):
            a, b = EndValue(lo), EndValue(hi)
            spacing, offset = (3, 0) if step == "mod" else (1, mp.mpf(1) / 2 if step == "round"
                                                              else 0)
            ua, ub = k * a + c, k * b + c
            n0 = mp.ceil((ua - offset) / spacing)
            pts = [a]
            n = n0
            while offset + n * spacing < ub:
                pts.append((offset + n * spacing - c) / k)
                n += 1
            pts.append(b)
            total = mp.mpf(0)
            for p, q in zip(pts, pts[1:]):
                if q > p:
                    # floor is constant on the piece; mod is linear on it: the middle value times
                    # the width is exact for both.
                    total += fm((p + q) / 2) * (q - p)
            return total
        items.append(Item("many-jumps", "hidden", f, lo, hi, ref, check,
                          "closed form of the integral of floor; middle values of the pieces",
                          positive=False))
    return items


LARGEST = mp.mpf("1.7976931348623157e308")


def OverflowPart(rnd, count):
    """Integrands whose values overflow doubles on part of the range: the integral's value
    where doubles hold it, else "?" (it overflows)."""
    draws = [("exp(1000*x)", "0", "1"), ("exp(800*x)*cos(10*x)", "0", "1"),
             ("exp(10000*x)", "0", "1"), ("x*exp(1000*x)", "0", "1"),
             ("abs(x-0.5)*exp(1000*x)", "0", "1"), ("floor(2*x)*exp(1000*x)", "0", "1"),
             ("exp(1000*x)/sqrt(abs(x-0.5))", "0", "1"), ("floor(x)*x^400", "0", "10"),
             ("exp(x)", "0", "720"), ("exp(x)", "0", "700"), ("x^400", "0", "5"),
             ("exp(x)/(1+exp(2*x))", "0", "800"), ("exp(1000*x)*exp(-1000)", "0", "1"),
             ("exp(x-800)", "0", "805"), ("1/(1+exp(x))", "-800", "800")]
    while len(draws) < count:
        kind = rnd.randrange(5)
        a = rnd.choice([300, 700, 709, 720, 1000, 5000])
        if kind == 0:
            draws.append(("exp(%d*x)" % a, "0", rnd.choice(["1", "0.9", "1.1"])))
        elif kind == 1:
            draws.append(("exp(x)/(1+exp(2*x))", "-%d" % rnd.randint(1, 9), str(a)))
        elif kind == 2:
            n = rnd.choice([200, 300, 350, 400, 500])
            draws.append(("x^%d" % n, "0", rnd.choice(["2", "5", "8", "10"])))
        elif kind == 3:
            draws.append(("1/(1+exp(x))", "-%d" % a, str(a)))
        else:
            draws.append(("exp(x-%d)" % a, "0", str(a + rnd.randint(1, 9))))
    items = []
    for f, lo, hi in draws:
        fm = MpFunction(f)
        a, b = EndValue(lo), EndValue(hi)

        def ref(a=a, b=b, fm=fm):
            with mp.workdps(60):
                return mp.quad(fm, mp.linspace(a, b, 200))
        with mp.workdps(15):
            value = mp.quad(fm, mp.linspace(a, b, 20))
        mark = "?" if abs(value) > LARGEST or not mp.isfinite(value) else ""

        def check(fm2, a=a, b=b):
            return PanelsGL(fm2, a, b, (b - a) / 4000)
        if mark:
            items.append(Item("overflow-part", "hidden", f, lo, hi, None, None,
                              "beyond what doubles hold", mark="?", absint="inf"))
        else:
            items.append(Item("overflow-part", "hidden", f, lo, hi, ref, check,
                              "tanh-sinh on 200 pieces; Gauss-Legendre on 4000 panels",
                              positive=False))
    return items


def OddRoots(rnd, count):
    """(x-c)^(p/q) with q odd, read as the real root of a negative base, over ranges across
    c: the closed form of sign(u)^p |u|^(p/q), checked by tanh-sinh split at c on the real
    root computed apart."""
    fixed = [("1", "3", "0", "-2", "1"), ("2", "3", "0", "-1", "8"), ("1", "5", "0", "-3", "2"),
             ("-1", "3", "0", "-1", "1"), ("-2", "3", "0", "-1", "2")]
    draws = list(fixed)
    while len(draws) < count:
        p, q = rnd.choice([(1, 3), (2, 3), (1, 5), (2, 5), (4, 3), (3, 5), (-1, 3), (-2, 3),
                           (-1, 5), (5, 3), (7, 9)])
        c = rnd.choice(["0", "0.5", "-1.25", "2"])
        lo = "%g" % (float(c) - rnd.choice([0.5, 1, 2, 3.5]))
        hi = "%g" % (float(c) + rnd.choice([0.25, 1, 2, 5]))
        draws.append((str(p), str(q), c, lo, hi))
    items = []
    for p, q, c, lo, hi in draws:
        pm, qm, cm = int(p), int(q), EndValue(c)
        base = "x" if c == "0" else "(%s)" % Shift(c)
        f = "%s^(%s/%s)" % (base, p, q)

        def power(u, pm=pm, qm=qm):
            s = mp.sign(u) ** pm
            return s * abs(u) ** (mp.mpf(pm) / qm)

        def ref(pm=pm, qm=qm, cm=cm, lo=lo, hi=hi):
            e = mp.mpf(pm) / qm + 1

            def F(u):
                return (mp.sign(u) ** (pm + 1)) * abs(u) ** e / e
            return F(EndValue(hi) - cm) - F(EndValue(lo) - cm)

        def check(fm, power=power, cm=cm, lo=lo, hi=hi):
            return SplitQuad(lambda x: power(x - cm), [EndValue(lo), cm, EndValue(hi)])
        items.append(Item("odd-roots", "hidden", f, lo, hi, ref, check,
                          "closed form; tanh-sinh split at the root's base 0",
                          positive=False))
    return items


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
        (PeaksRead, random.Random(7001), 40), (PeaksUnread, random.Random(7002), 32),
        (PolesDivergent, random.Random(7003), 34), (Steps, random.Random(7004), 80),
        (InteriorPoints, random.Random(7005), 36), (KinksShown, random.Random(7006), 36),
        (WideRanges, random.Random(7007), 32),
        (PeakSteps, random.Random(7101), 36), (BaselinePeaks, random.Random(7102), 32),
        (SmallPoles, random.Random(7103), 32), (NarrowLorentzians, random.Random(7104), 32),
        (ZeroUnwritten, random.Random(7105), 30), (ManyJumps, random.Random(7106), 32),
        (OverflowPart, random.Random(7107), 32), (OddRoots, random.Random(7108), 32),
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
    if scale == 0:
        # A value 0 by symmetry in a family of values (x^(1/3) over [-1, 1]): judged as a 0 is.
        scale = absint if absint not in ("inf", 0) else 1
    diff = abs(second - ref)
    if diff > AGREE * scale:
        return index, ref, second, absint, "methods differ by %s" % mp.nstr(diff / scale, 3)
    return index, ref, second, absint, ""


def Main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--out", default=__file__.rsplit("/", 1)[0] + "/integrals.tsv")
    parser.add_argument("--only", default="",
                        help="families to compute alone, split by commas (for trying)")
    args = parser.parse_args()
    ITEMS.extend(Build())
    only = set(args.only.split(",")) if args.only else None
    indices = [i for i, item in enumerate(ITEMS) if only is None or item.family in only]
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

// Sampling one expression at 10^6 points: the project's evaluation (the compiled program,
// with the interpreter where it must) against muParser evaluating point by point, and
// against the same expression written in C++ and compiled with the benchmark (called per
// point, as a plotting program calls a compiled function), in one run on the same points.
// Each side is timed seven times, in turns; the medians and the ratios are reported (a ratio
// below 1 means the project is faster; ratio_cpp is the one held to 2). Besides the three
// scalars, a curve point (a 2-vector in one variable) and a surface node (a 3-vector in
// two) are sampled as graphs sample them, through the plot sampler into stored plot points,
// against muParser's scalar of the same points.

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <muParser.h>
#include <span>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_notebook.h"
#include "graph/graph_geometry.h"
#include "graph/plot_sampler.h"
#include "math/declarations.h"
#include "math/knowledge.h"
#include "math/numbers.h"
#include "math/store.h"
#include "math/symbols.h"
#include "math/types.h"
#include "notebook/graph_objects.h"
#include "numeric/calc.h"
#include "numeric/compiled_eval.h"

namespace qv {
namespace {

constexpr int32_t POINTS = 1'000'000;
constexpr double LOW = -5;
constexpr double HIGH = 5;
constexpr int32_t REPETITIONS = 7;
// The most the project's time may be of the compiled C++ expression's.
constexpr double CPP_LIMIT = 2.0;

MathObj X() {
    MathObj x = NewNameObj("x");
    BindNumberOrName(x);
    return x;
}

MathObj TrigonometricExpr() {
    return NewSumObj(NewProductObj(NewFunctionCallObj(SIN_CODE, X()), NewSquareObj(X())),
                     NewFunctionCallObj(EXP_CODE, NewNegObj(NewQuotientObj(X(), NewThreeObj()))));
}

MathObj PolynomialExpr() {
    constexpr int32_t DEGREE = 8;
    MathObj sum = NewNaryObj(OBJ_SUM, DEGREE + 1);
    SetSubObj(sum, 0, NewOneObj());
    for (int32_t k = 1; k <= DEGREE; ++k) {
        MathObj power = k == 1 ? X() : NewPowerObj(X(), NewIntObj(k));
        SetSubObj(sum, k, NewProductObj(NewIntObj(k + 1), power));
    }
    return sum;
}

MathObj RootQuotientExpr() {
    return NewQuotientObj(NewSqrtObj(NewSumObj(NewSquareObj(X()), NewOneObj())),
                          NewSumObj(NewOneObj(), NewAbsObj(X())));
}

double TrigonometricCpp(double x) {
    return std::sin(x) * x * x + std::exp(-x / 3);
}

double PolynomialCpp(double x) {
    return 1 + 2 * x + 3 * x * x + 4 * x * x * x + 5 * x * x * x * x + 6 * x * x * x * x * x +
           7 * x * x * x * x * x * x + 8 * x * x * x * x * x * x * x +
           9 * x * x * x * x * x * x * x * x;
}

double RootQuotientCpp(double x) {
    return std::sqrt(x * x + 1) / (1 + std::fabs(x));
}

struct Case {
    MathObj (*make)() = nullptr;
    const char* muParserText = "";
    double (*cpp)(double) = nullptr;
};

const std::array<Case, 3> CASES = {{
    {TrigonometricExpr, "sin(x)*x^2+exp(-x/3)", TrigonometricCpp},
    {PolynomialExpr, "1+2*x+3*x^2+4*x^3+5*x^4+6*x^5+7*x^6+8*x^7+9*x^8", PolynomialCpp},
    {RootQuotientExpr, "sqrt(x^2+1)/(1+abs(x))", RootQuotientCpp},
}};

template <class F>
double Seconds(F run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::array<double, REPETITIONS> seconds) {
    std::sort(seconds.begin(), seconds.end());
    return seconds[REPETITIONS / 2];
}

void BM_SamplingAgainstMuParser(benchmark::State& state) {
    const Case& c = CASES[static_cast<size_t>(state.range(0))];
    const bench::BenchNotebook notebook;
    MathObj expr = c.make();
    MathObj x = X();
    std::vector<double> points(POINTS);
    for (int32_t i = 0; i < POINTS; ++i) {
        points[static_cast<size_t>(i)] = LOW + (HIGH - LOW) * i / (POINTS - 1);
    }
    const std::unique_ptr<CompiledExpr> program = CompiledExpr::ForSampling(expr, x);
    double muValue = 0;
    mu::Parser parser;
    parser.DefineVar("x", &muValue);
    parser.SetExpr(c.muParserText);
    for (auto _ : state) { // NOLINT(clang-analyzer-deadcode.DeadStores): the loop idiom
        double ours = 0;
        double theirs = 0;
        const auto ourRun = [&] {
            double total = 0;
            for (const double p : points) {
                total += program->at(p);
            }
            ours = total;
        };
        const auto theirRun = [&] {
            double total = 0;
            for (const double p : points) {
                muValue = p;
                total += parser.Eval();
            }
            theirs = total;
        };
        double native = 0;
        // Through a pointer the compiler cannot see past, as a function compiled elsewhere.
        double (*volatile cppFunction)(double) = c.cpp;
        const auto cppRun = [&] {
            double (*const f)(double) = cppFunction;
            double total = 0;
            for (const double p : points) {
                total += f(p);
            }
            native = total;
        };
        // The sides take turns, so a burst of load on the machine falls on each.
        std::array<double, REPETITIONS> ourSeconds{};
        std::array<double, REPETITIONS> theirSeconds{};
        std::array<double, REPETITIONS> cppSeconds{};
        for (int32_t r = 0; r < REPETITIONS; ++r) {
            ourSeconds[static_cast<size_t>(r)] = Seconds(ourRun);
            theirSeconds[static_cast<size_t>(r)] = Seconds(theirRun);
            cppSeconds[static_cast<size_t>(r)] = Seconds(cppRun);
        }
        const double project = Median(ourSeconds);
        const double peer = Median(theirSeconds);
        const double cpp = Median(cppSeconds);
        benchmark::DoNotOptimize(ours);
        benchmark::DoNotOptimize(theirs);
        benchmark::DoNotOptimize(native);
        state.counters["project_ns"] = project * 1e9 / POINTS;
        state.counters["muparser_ns"] = peer * 1e9 / POINTS;
        state.counters["cpp_ns"] = cpp * 1e9 / POINTS;
        state.counters["ratio"] = project / peer;
        state.counters["ratio_cpp"] = project / cpp;
        state.counters["limit_cpp"] = CPP_LIMIT;
        state.counters["compiled"] = program->compiled() ? 1 : 0;
    }
    DisposeObj(x);
    DisposeObj(expr);
}

BENCHMARK(BM_SamplingAgainstMuParser)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

MathObj Y() {
    MathObj y = NewNameObj("y");
    BindNumberOrName(y);
    return y;
}

MathObj VectorOf(std::initializer_list<MathObj> components) {
    MathObj v = NewMatrixObj(static_cast<int32_t>(components.size()), 1);
    int32_t i = 0;
    for (MathObj c : components) {
        SetSubObj(v, i++, c);
    }
    return v;
}

// (x, sin(x)*x^2+exp(-x/3))
MathObj CurvePointExpr() {
    return VectorOf({X(), TrigonometricExpr()});
}

// (x, y, sin(x)*cos(y))
MathObj SurfaceNodeExpr() {
    return VectorOf(
        {X(), Y(),
         NewProductObj(NewFunctionCallObj(SIN_CODE, X()), NewFunctionCallObj(COS_CODE, Y()))});
}

struct PointCase {
    MathObj (*make)() = nullptr;
    int32_t variables = 1;
    int32_t dimension = 2;
    const char* muParserText = "";
};

const std::array<PointCase, 2> POINT_CASES = {{
    {CurvePointExpr, 1, 2, "sin(x)*x^2+exp(-x/3)"},
    {SurfaceNodeExpr, 2, 3, "sin(x)*cos(y)"},
}};

// The plot box of the sampled square, -5:5 each way, as a graph's geometry sets it.
void SetSampledBox(int32_t dimension) {
    _graphGeom.is3D = dimension == 3;
    for (GraphAxisScale& axis : _graphGeom.axes) {
        axis.low = LOW;
        axis.high = HIGH;
        axis.width = HIGH - LOW;
        axis.centre = (LOW + HIGH) / 2;
        axis.factor = 2 / (HIGH - LOW);
    }
}

// The points of a 1000 x 1000 grid, or 10^6 points along a range.
void PointValues(int32_t variables, std::vector<double>& xs, std::vector<double>& ys) {
    constexpr int32_t SIDE = 1000;
    xs.resize(POINTS);
    ys.resize(POINTS);
    for (int32_t i = 0; i < POINTS; ++i) {
        const auto k = static_cast<size_t>(i);
        if (variables == 1) {
            xs[k] = LOW + (HIGH - LOW) * i / (POINTS - 1);
            ys[k] = 0;
        } else {
            xs[k] = LOW + (HIGH - LOW) * (i % SIDE) / (SIDE - 1);
            ys[k] = LOW + (HIGH - LOW) * (i / SIDE) / (SIDE - 1);
        }
    }
}

void BM_PointSamplingAgainstMuParser(benchmark::State& state) {
    const PointCase& c = POINT_CASES[static_cast<size_t>(state.range(0))];
    const bench::BenchNotebook notebook;
    DeclareVar("y", CLASS_VARIABLE, notebook.root());
    RebuildKnowledge(notebook.root());
    MathObj expr = c.make();
    MathObj x = X();
    MathObj y = Y();
    MathObj vars[] = {x, y};
    std::vector<double> xs;
    std::vector<double> ys;
    PointValues(c.variables, xs, ys);
    const std::span<const MathObj> running(vars, static_cast<size_t>(c.variables));
    // Points are evaluated and stored as a graph's sampling does: the one sampler, into the
    // 4.12 fixed point of the plot box that sample buffers keep.
    SetSampledBox(c.dimension);
    PlotSampler sampler(expr, running, c.dimension);
    std::vector<PlotPoint> stored(POINTS);
    double muX = 0;
    double muY = 0;
    mu::Parser parser;
    parser.DefineVar("x", &muX);
    parser.DefineVar("y", &muY);
    parser.SetExpr(c.muParserText);
    std::vector<double> theirStored(POINTS);
    for (auto _ : state) { // NOLINT(clang-analyzer-deadcode.DeadStores): the loop idiom
        const auto ourRun = [&] {
            for (size_t i = 0; i < xs.size(); ++i) {
                const std::array<double, 2> values{xs[i], ys[i]};
                PlotPoint& point = stored[i];
                point.flags = 0;
                sampler.evaluate(std::span<const double>(values.data(), running.size()), point);
            }
        };
        const auto theirRun = [&] {
            for (size_t i = 0; i < xs.size(); ++i) {
                muX = xs[i];
                muY = ys[i];
                theirStored[i] = parser.Eval();
            }
        };
        std::array<double, REPETITIONS> ourSeconds{};
        std::array<double, REPETITIONS> theirSeconds{};
        for (int32_t r = 0; r < REPETITIONS; ++r) {
            ourSeconds[static_cast<size_t>(r)] = Seconds(ourRun);
            theirSeconds[static_cast<size_t>(r)] = Seconds(theirRun);
        }
        const double project = Median(ourSeconds);
        const double peer = Median(theirSeconds);
        benchmark::DoNotOptimize(stored.data());
        benchmark::DoNotOptimize(theirStored.data());
        state.counters["project_ns"] = project * 1e9 / POINTS;
        state.counters["muparser_ns"] = peer * 1e9 / POINTS;
        state.counters["ratio"] = project / peer;
        state.counters["compiled"] = sampler.compiled() ? 1 : 0;
    }
    DisposeObj(y);
    DisposeObj(x);
    DisposeObj(expr);
}

BENCHMARK(BM_PointSamplingAgainstMuParser)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace qv

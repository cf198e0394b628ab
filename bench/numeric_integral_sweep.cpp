// Numeric integration as Calculate does it over a list of integrals read from standard input,
// one "name<TAB>integral" a line in the expression text of the tests: writes
// "name<TAB>value<TAB>evaluations<TAB>milliseconds of CPU" a line (the evaluations of the
// methods and the trials of the expression's readers together), the value "nan" where the
// integral has none, "error <code>" where it raised one. A checker compares the values with
// references computed apart.

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <string>

#include "base/error_stack.h"
#include "bench_notebook.h"
#include "math/store.h"
#include "numeric/calc.h"
#include "numeric/calc_integral.h"
#include "numeric/calc_stack.h"
#include "numeric/trial_value.h"
#include "support/expr_text.h"

namespace {

double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// The value of one integral's text, or the error it raised.
std::string ValueText(const std::string& text) {
    qv::MathObj integral = qv::test::ReadExpr(text);
    qv::ForEachObj(integral, qv::BindNumberOrName);
    std::string out;
    try {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.17g", qv::CalcReal(integral));
        out = buffer;
    } catch (const qv::QvError& e) {
        qv::ResetCalcStack();
        out = "error " + std::to_string(e.code);
    }
    qv::DisposeObj(integral);
    return out;
}

} // namespace

int main() {
    const qv::bench::BenchNotebook notebook;
    qv::DeclareVar("t", qv::CLASS_VARIABLE, notebook.root());
    qv::RebuildKnowledge(notebook.root());
    std::string line;
    while (std::getline(std::cin, line)) {
        const size_t tab = line.find('\t');
        if (tab == std::string::npos) {
            continue;
        }
        qv::_integrandEvaluations = 0;
        qv::_trialEvaluations = 0;
        const double start = CpuSeconds();
        const std::string value = ValueText(line.substr(tab + 1));
        const double ms = 1000 * (CpuSeconds() - start);
        std::cout << line.substr(0, tab) << '\t' << value << '\t'
                  << qv::_integrandEvaluations + qv::_trialEvaluations << '\t' << ms << std::endl;
    }
    return 0;
}

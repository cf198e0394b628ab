#pragma once

// ODE tables: a system dy/dx = f(x, y, ...) of first-order equations, one per selected
// statement, integrated at a fixed separation by the classical fourth-order Runge-Kutta
// method or by Euler's method, each solution written into its own value table.

#include <cstdint>
#include <span>
#include <vector>

#include "math/forward.h"

namespace qv {

// The settings the dialog offers, kept from one use to the next.
struct OdeSettings {
    double start = 0;
    double end = 6.3;
    int32_t numPoints = 64;
    double separation = 0.0984375;
    // 0 Runge-Kutta, otherwise Euler.
    int32_t algorithm = 0;
};
extern OdeSettings _odeSettings;

struct OdeEquation {
    // Borrowed from the statement.
    MathObj depVar = nullptr;
    MathObj f = nullptr;
    MathObj statement = nullptr;
    MathObj table = nullptr;
    double initial = 0;
    double y = 0;
    double k1 = 0;
    double kt = 0;
    double km = 0;
    double trialY = 0;
};
// One record per selected statement; grows when more statements are selected than before,
// keeping the earlier records' initial values.
extern std::vector<OdeEquation> _odeEquations;

// Reads dy/dx = f (or (d/dx) y = f) from the statement into eq's dependent variable and
// right side and answers the independent variable, all borrowed from the statement. Throws
// 66282 when the row holds no equation, 66284 when its left side is no derivative, 66205
// when the derivative is not taken with respect to a variable.
MathObj ODEReadEquation(MathObj statement, OdeEquation& eq);

// Integrates from each equation's y (its initial value) and writes the values into the
// equations' tables (each with room for the settings' points). `stored` counts the points
// written so far, also when an evaluation throws. Variables stay bound on an error; the
// caller unbinds them with ODEUnbindAll.
void ODEIntegrate(std::span<OdeEquation> equations, MathObj x, const OdeSettings& settings,
                  int32_t& stored);
void ODEUnbindAll(std::span<OdeEquation> equations, MathObj x);

// The dialog's consistency rules: points = floor((end - start) / separation + 0.5) + 1, and
// separation = (end - start) / (points - 1).
[[nodiscard]] double ODEPointsFor(double start, double end, double separation);
[[nodiscard]] double ODESeparationFor(double start, double end, double points);

} // namespace qv

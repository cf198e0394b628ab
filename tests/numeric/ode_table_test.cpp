#include "numeric/ode_table.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "base/error_codes.h"
#include "base/error_stack.h"
#include "math/declarations.h"
#include "math/knowledge.h"
#include "math/statement.h"
#include "math/store.h"
#include "numeric/value_table.h"
#include "support/expr_text.h"
#include "support/math_dump.h"
#include "support/notebook_fixture.h"

namespace qv {
namespace {

using test::ObjPtr;

class OdeTables : public test::SymbolsFixture {
protected:
    OdeTables() {
        for (const char* name : {"x", "y", "z"}) {
            DeclareVar(name, CLASS_VARIABLE, root());
        }
    }

    // The equations of the statements, read and given their tables and initial values.
    MathObj Read(std::vector<MathObj> rows, std::vector<double> initial,
                 std::vector<OdeEquation>& equations, int32_t points) {
        RebuildKnowledge(root());
        MathObj x = nullptr;
        for (size_t k = 0; k < rows.size(); ++k) {
            OdeEquation eq;
            x = ODEReadEquation(rows[k], eq);
            eq.initial = eq.y = initial[k];
            eq.table = NewRealTable(0, 0.1, points, nullptr);
            tables.emplace_back(eq.table);
            equations.push_back(eq);
        }
        return x;
    }

    // The last value of a table of y' = y, y(0) = 1, h = 0.1, 64 points.
    double LastOfExponential(int32_t algorithm) {
        std::vector<OdeEquation> equations;
        MathObj x = Read({AddStatement("DOverDx(x)*y=y")}, {1}, equations, 64);
        OdeSettings settings;
        settings.separation = 0.1;
        settings.numPoints = 64;
        settings.algorithm = algorithm;
        int32_t stored = 0;
        SetTheoryImmature(root());
        ODEIntegrate(equations, x, settings, stored);
        ODEUnbindAll(equations, x);
        ClearCurrentTheory();
        EXPECT_EQ(stored, 64);
        return TableValues(equations[0].table)[63];
    }

    std::vector<ObjPtr> tables;
};

TEST_F(OdeTables, RungeKuttaAndEulerGiveTheirReferenceValues) {
    EXPECT_NEAR(LastOfExponential(0), 544.56927946045, 544.56927946045 * 1e-9);
    EXPECT_NEAR(LastOfExponential(1), 405.26506222963, 405.26506222963 * 1e-9);
}

TEST_F(OdeTables, ASystemIsSteppedTogether) {
    std::vector<OdeEquation> equations;
    MathObj x = Read({AddStatement("DOverDx(x)*y=z"), AddStatement("DOverDx(x)*z=-y")}, {0, 1},
                     equations, 64);
    OdeSettings settings;
    settings.separation = 0.1;
    int32_t stored = 0;
    SetTheoryImmature(root());
    ODEIntegrate(equations, x, settings, stored);
    ODEUnbindAll(equations, x);
    ClearCurrentTheory();
    for (const int32_t i : {1, 17, 63}) {
        EXPECT_NEAR(TableValues(equations[0].table)[i], std::sin(0.1 * i), 1e-5) << i;
        EXPECT_NEAR(TableValues(equations[1].table)[i], std::cos(0.1 * i), 1e-5) << i;
    }
}

TEST_F(OdeTables, EquationsAreReadInBothForms) {
    RebuildKnowledge(root());
    OdeEquation eq;
    MathObj row = AddStatement("(d*y)/(d*x)=x");
    RebuildKnowledge(root());
    MathObj x = nullptr;
    try {
        x = ODEReadEquation(row, eq);
    } catch (const QvError& e) {
        FAIL() << e.code << " " << test::DumpObj(StatementExpr(row));
    }
    EXPECT_EQ(test::WriteExpr(x), "x");
    EXPECT_EQ(test::WriteExpr(eq.depVar), "y");
    EXPECT_EQ(test::WriteExpr(eq.f), "x");
}

TEST_F(OdeTables, WhatIsNoDerivativeEquationIsRefused) {
    struct Case {
        const char* text;
        int32_t code;
    };
    for (const Case c :
         {Case{"y=x^2", BadODENoDerivError}, Case{"x^2", BadODEEquationError},
          Case{"DOverDx(2)*y=y", BadPartialDerivError}, Case{"(d*y)/x=y", BadODENoDerivError}}) {
        SCOPED_TRACE(c.text);
        MathObj row = AddStatement(c.text);
        RebuildKnowledge(root());
        OdeEquation eq;
        try {
            (void)ODEReadEquation(row, eq);
            ADD_FAILURE() << "no error";
        } catch (const QvError& e) {
            EXPECT_EQ(e.code, c.code);
        }
    }
}

TEST(OdeDialogRules, PointsAndSeparationFollowEachOther) {
    EXPECT_EQ(ODEPointsFor(0, 1, 0.1), 11);
    EXPECT_EQ(ODESeparationFor(0, 1, 5), 0.25);
}

} // namespace
} // namespace qv

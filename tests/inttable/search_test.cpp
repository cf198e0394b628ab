// The first-match search over the substituted table.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "inttable/int_table.h"
#include "inttable/int_table_search.h"
#include "inttable/integrand_set.h"
#include "inttable/real_values.h"
#include "inttable/search_policies.h"
#include "inttable/table_fixture.h"
#include "math/declarations.h"
#include "math/integration.h"
#include "math/knowledge.h"
#include "math/match.h"
#include "math/numbers.h"
#include "math/store.h"
#include "math/symbol_codes.h"
#include "math/symbol_naming.h"
#include "math/type_chars.h"
#include "math/value_class.h"
#include "support/expr_text.h"
#include "support/notebook_fixture.h"
#include "support/scripted_answers.h"

namespace qv {
namespace {

using test::ObjPtr;

class IntTableSearch : public test::BuiltTableFixture {
protected:
    // The number of the first rule that matches the integral of `integrand` d x (the integrand
    // a product whose factors stand beside d and x, as an unsolved integral holds them).
    static int32_t FirstRule(const std::string& integrand) {
        ObjPtr integral = test::ReadOwned("Integral(" + integrand + "*d*x)");
        ForEachObj(integral.get(), BindNumberOrName);
        IntTableMatch found = SearchIntTable(integral.get());
        DisposeObj(found.result);
        return found.rule;
    }
};

TEST_F(IntTableSearch, SymbolLettersBecomeTheNotebooksSymbols) {
    EXPECT_FALSE(IntTableSubstStale());
    // Rule 1: the pattern's e and d, the result's e, all built-in symbols now.
    EXPECT_EQ(test::WriteExpr(GetSubObj(_intTableSubst[1], 1)), "2*e^sqrt(?x)+(Integral(0))");
    EXPECT_EQ(test::WriteExpr(_intTableSubst[INT_TABLE_MARKER]), "e");
}

struct FirstCase {
    const char* integrand;
    int32_t rule;
};

// Integrands whose first matching rule is known, among them rules that stand behind an
// earlier, more general one.
constexpr FirstCase FIRST[] = {
    {"x*e^x", 545},        {"tan(x)^3", 1050},       {"x^3*ln(x)", 532},
    {"sin(x)^2", 543},     {"1/(3+2*sin(x))", 283},  {"1/(3+3*sin(x))", 245},
    {"ln(x^2+(-4))", 969}, {"e^sqrt(x)/sqrt(x)", 1},
};

TEST_F(IntTableSearch, TheFirstMatchingRuleAnswers) {
    for (const FirstCase& c : FIRST) {
        EXPECT_EQ(FirstRule(c.integrand), c.rule) << c.integrand;
    }
}

// Later rules whose pattern an earlier rule repeats, with letters of one class renamed at
// most: the earlier one always answers.
constexpr std::pair<int32_t, int32_t> REPEATED[] = {
    {59, 57},     {116, 27},    {117, 28},    {118, 29},    {291, 267},   {292, 266},
    {359, 354},   {400, 322},   {407, 394},   {416, 234},   {417, 235},   {418, 236},
    {422, 420},   {452, 26},    {482, 38},    {483, 37},    {488, 70},    {489, 69},
    {490, 108},   {491, 107},   {509, 249},   {672, 515},   {673, 523},   {674, 519},
    {675, 527},   {741, 738},   {777, 64},    {778, 63},    {784, 66},    {785, 65},
    {792, 78},    {798, 111},   {799, 110},   {816, 113},   {858, 441},   {873, 492},
    {874, 492},   {875, 493},   {876, 493},   {877, 494},   {878, 494},   {879, 495},
    {880, 495},   {882, 881},   {885, 884},   {887, 886},   {888, 511},   {889, 512},
    {931, 500},   {932, 506},   {933, 507},   {934, 513},   {958, 514},   {963, 531},
    {977, 973},   {978, 974},   {979, 975},   {980, 976},   {995, 533},   {1007, 989},
    {1015, 532},  {1016, 534},  {1039, 543},  {1046, 544},  {1059, 535},  {1064, 1050},
    {1069, 285},  {1070, 283},  {1073, 939},  {1081, 504},  {1090, 251},  {1106, 1065},
    {1114, 1113}, {1119, 1051}, {1120, 1056}, {1127, 39},   {1128, 40},   {1129, 71},
    {1130, 72},   {1133, 105},  {1134, 106},  {1146, 552},  {1147, 551},  {1151, 265},
    {1162, 502},  {1170, 370},  {1171, 371},  {1172, 372},  {1173, 376},  {1174, 378},
    {1175, 362},  {1176, 363},  {1177, 266},  {1241, 1215}, {1242, 502},  {1243, 502},
    {1245, 1213}, {1246, 1212}, {1248, 1214}, {1277, 1202}, {1278, 1203}, {1285, 1086},
    {1295, 451},  {1296, 1075}, {1306, 1084}, {1322, 1318}, {1325, 909},  {1334, 467},
};

// The integral of a rule's pattern with its letters given values: parameters distinct
// primes, integer letters small integers, x the variable x.
ObjPtr PatternInstance(int32_t rule) {
    ObjPtr integral(DupObj(GetSubObj(_intTableSubst[static_cast<size_t>(rule)], 0)));
    std::function<void(MathObj)> fill = [&](MathObj obj) {
        for (int32_t i = 0; i < SubObjCount(obj); ++i) {
            MathObj child = GetSubObj(obj, i);
            if (child == nullptr) {
                continue;
            }
            if (ObjType(child) != OBJ_PATTERN) {
                fill(child);
                continue;
            }
            const std::string letter = ObjText(child);
            const char* value = letter == "a"   ? "2"
                                : letter == "b" ? "3"
                                : letter == "c" ? "5"
                                : letter == "d" ? "7"
                                : letter == "m" ? "4"
                                : letter == "n" ? "6"
                                : letter == "p" ? "11"
                                : letter == "q" ? "13"
                                                : "x";
            MathObj made = test::ReadExpr(value);
            BindNumberOrName(made);
            SetSubObj(obj, i, made);
        }
    };
    fill(integral.get());
    return integral;
}

TEST_F(IntTableSearch, ARepeatedPatternIsAlwaysAnsweredByTheEarlierRule) {
    for (const auto& [later, earlier] : REPEATED) {
        ObjPtr integral = PatternInstance(later);
        IntTableMatch found = SearchIntTable(integral.get());
        DisposeObj(found.result);
        // 1007 goes further back still, to the general x^n ln(x) of 532.
        EXPECT_GT(found.rule, 0) << later;
        EXPECT_LE(found.rule, earlier) << later << ": " << test::WriteExpr(integral.get());
    }
}

// The first rule whose pattern matches, with or without putting bindings back after a
// failed order-free attempt.
int32_t FirstMatch(MathObj integral, bool restoring) {
    _matchRestoresBindings = restoring;
    int32_t found = 0;
    for (int32_t n = 1; n <= INT_TABLE_LAST_RULE && found == 0; ++n) {
        MathObj rule = _intTableSubst[static_cast<size_t>(n)];
        if (ObjType(rule) == OBJ_RULE && MatchPattern(integral, GetSubObj(rule, 0))) {
            found = n;
        }
    }
    _matchRestoresBindings = false;
    return found;
}

// Over an instance of every rule's own pattern, a greedy match finds a rule and a match that
// puts bindings back finds the same or an earlier one: it only mends false negatives (x
// taken by a whole factor, so that the pattern's own x no longer fits).
TEST_F(IntTableSearch, PuttingBindingsBackOnlyFindsEarlierRules) {
    int32_t earlier = 0;
    for (int32_t n = 1; n <= INT_TABLE_LAST_RULE; ++n) {
        if (ObjType(_intTable[static_cast<size_t>(n)]) != OBJ_RULE) {
            continue;
        }
        ObjPtr integral = PatternInstance(n);
        const int32_t greedy = FirstMatch(integral.get(), false);
        const int32_t restoring = FirstMatch(integral.get(), true);
        EXPECT_NE(greedy, 0) << n;
        EXPECT_NE(restoring, 0) << n;
        EXPECT_LE(restoring, greedy) << n;
        EXPECT_LE(restoring, n) << n;
        earlier += restoring < greedy ? 1 : 0;
    }
    // 546 to 545, 874 to 880 to 492 to 495, 1081 and 1082 to 504, 1146 to 552, 1218 to
    // 1217, 1242 and 1243 to 502, 1263 to 1262, 1325 to 909.
    EXPECT_EQ(earlier, 13);
}

// The rule a plain walk of the whole table answers with: every pattern tried, the match
// refused where p or q takes an expression in x or the answer is unusable.
int32_t FirstAnsweringRule(MathObj integral) {
    const bool saved = _matchRestoresBindings;
    _matchRestoresBindings = true;
    MathObj x = FindIntegrationVar(GetSubObj(integral, 0));
    int32_t found = 0;
    for (int32_t n = 1; n <= INT_TABLE_LAST_RULE && found == 0; ++n) {
        MathObj rule = _intTableSubst[static_cast<size_t>(n)];
        if (ObjType(rule) != OBJ_RULE || !MatchPattern(integral, GetSubObj(rule, 0))) {
            continue;
        }
        bool linear = true;
        for (const char letter : {'p', 'q'}) {
            MathObj bound = _matchBindings[static_cast<size_t>(letter - 'a')];
            linear = linear && (bound == nullptr || IsConstantWrt(bound, x));
        }
        MathObj result =
            linear ? AcceptTableResult(InstantiatePattern(DupObj(GetSubObj(rule, 1)))) : nullptr;
        found = result != nullptr ? n : 0;
        DisposeObj(result);
    }
    _matchRestoresBindings = saved;
    return found;
}

// The search passes over a rule without walking its pattern when the integrand has fewer
// operators of some kind than the pattern; that never changes the rule found, over every
// rule's own pattern and the seeded set of drawn integrands.
TEST_F(IntTableSearch, TheOperatorCountsPassOverNoAnsweringRule) {
    std::vector<OwnedObj> integrals = test::DrawIntegrandSet();
    for (int32_t n = 1; n <= INT_TABLE_LAST_RULE; ++n) {
        if (ObjType(_intTable[static_cast<size_t>(n)]) == OBJ_RULE) {
            integrals.emplace_back(PatternInstance(n).release());
        }
    }
    int32_t answered = 0;
    for (const OwnedObj& integral : integrals) {
        const int32_t expected = FirstAnsweringRule(integral.get());
        IntTableMatch found = SearchIntTable(integral.get());
        DisposeObj(found.result);
        // Where no rule answers as written, the search may answer with negated terms
        // written as coefficients.
        if (expected != 0) {
            EXPECT_EQ(found.rule, expected) << test::WriteExpr(integral.get());
            ++answered;
        }
    }
    EXPECT_GT(answered, 1000);
}

struct PolicyCase {
    const char* integrand;
    int32_t rule; // 0: no rule answers
};

// Matches the search passes over: no row holds for the values (1 + sin x with 285, 1 + cos x
// with 1061, 1 + cos 2x with 302, cosh x - 1 and cosh x + 1 with 99), the result divides by
// zero or takes the root of a negative number (1085 with sqrt(-4); 1290, after which the
// general reduction 1304 comes before 1350), the result is open (355).
constexpr PolicyCase POLICIES[] = {
    {"1/(1+sin(x))", 0},
    {"1/(1+cos(x))", 0},
    {"1/(1+cos(2*x))", 1115},
    {"1/(cosh(x)+1)", 821},
    {"1/(cosh(x)+(-1))", 820},
    {"sqrt(x^2+(-4))/x", 1095},
    {"1/((x^2+(-4))^2*x^2)", 1304},
    {"1/(2*cos(3*x)+sin(x))", 0},
};

TEST_F(IntTableSearch, UnusableMatchesArePassedOver) {
    for (const PolicyCase& c : POLICIES) {
        EXPECT_EQ(FirstRule(c.integrand), c.rule) << c.integrand;
    }
}

std::string Answer(const std::string& integrand, int32_t& rule) {
    ObjPtr integral = test::ReadOwned("Integral(" + integrand + "*d*x)");
    ForEachObj(integral.get(), BindNumberOrName);
    IntTableMatch found = SearchIntTable(integral.get());
    rule = found.rule;
    ObjPtr result(found.result);
    return found.result != nullptr ? test::WriteExpr(found.result) : "-";
}

TEST_F(IntTableSearch, ADecidedPiecewiseGivesTheValueOfItsRow) {
    int32_t rule = 0;
    // a = -4: the row for a < 0.
    EXPECT_EQ(Answer("ln(x^2+(-4))", rule),
              "x*ln(-4+x^2)+(2*(sqrt(abs(-4))*arcoth(x/sqrt(abs(-4))))-2*x)");
    EXPECT_EQ(rule, 969);
    // b = -a: the second row, whose divisor is not zero there.
    EXPECT_EQ(Answer("e^(2*x)*sinh((-2)*x)", rule), "(-2)/2*(e^(2*(2*x))/(4*2)-1/2*x)");
    EXPECT_EQ(rule, 1353);
    // With a symbolic constant the rows cannot be decided: the piecewise stays.
    DeclareVar("k", CLASS_CONSTANT, root());
    RebuildKnowledge(root());
    const std::string symbolic = Answer("ln(x^2+k)", rule);
    EXPECT_EQ(rule, 969);
    EXPECT_EQ(symbolic.rfind("Conditional(", 0), 0U) << symbolic;
}

// A row whose condition the knowledge decides is not kept: with nothing known of k, k^2 < 0
// never holds and only the row for k^2 > 0 stays; with k > 0 known, k^2 > 0 holds and its
// row is the answer.
// The rows a table result keeps: with a = k^2 (rule 225) the row for a < 0 never holds;
// two rows of one value (rule 1082 for a > 0 and for b > 0) are one row. Once k > 0 is
// known, k^2 > 0 holds and its row's value is the answer.
struct OpenRowsCase {
    const char* result = "";
    const char* left = ""; // the result accepted, or "-" for none
    const char* leftWithPositiveK = "";
};

constexpr OpenRowsCase OPEN_ROWS[] = {
    {"Conditional(ln(x)/k^2,(k^2>0);ln(x)/abs(k^2),(k^2<0))", "Conditional((ln(x))/k^2,(k^2>0))",
     "(ln(x))/k^2"},
    {"Conditional(arctan(x)/m,(k^2>0);arctan(x)/m,(m^2>0))", "Conditional((arctan(x))/m,(k^2>0))",
     "(arctan(x))/m"},
    {"Conditional(arctan(x)/m,(m^2>0);arctan(x)/m,(k^2>0))", "Conditional((arctan(x))/m,(m^2>0))",
     "(arctan(x))/m"},
    {"Conditional(ln(x)/k,(k<0);?,(1>0))", "-", "-"},
    {"Conditional(ln(x)/k,(k^3>0);?,(1>0))", "-", "(ln(x))/k"},
};

std::string Accepted(const char* result) {
    ObjPtr made = test::ReadOwned(result);
    ForEachObj(made.get(), BindNumberOrName);
    ObjPtr accepted(AcceptTableResult(made.release()));
    return accepted != nullptr ? test::WriteExpr(accepted.get()) : "-";
}

TEST_F(IntTableSearch, AConditionalKeepsOnlyTheRowsTheKnowledgeLeavesOpen) {
    DeclareVar("k", CLASS_CONSTANT, root());
    DeclareVar("m", CLASS_CONSTANT, root());
    RebuildKnowledge(root());
    int32_t rule = 0;
    const std::string open = Answer("1/(x*(x^2+k^2))", rule);
    EXPECT_EQ(rule, 225);
    EXPECT_EQ(open.rfind("Conditional(", 0), 0U) << open;
    EXPECT_EQ(open.find("k^2<0"), std::string::npos) << open;
    for (const OpenRowsCase& c : OPEN_ROWS) {
        EXPECT_EQ(Accepted(c.result), c.left) << c.result;
    }
    (void)AddStatement("k>0");
    RebuildKnowledge(root());
    for (const OpenRowsCase& c : OPEN_ROWS) {
        EXPECT_EQ(Accepted(c.result), c.leftWithPositiveK) << c.result;
    }
    for (const char* integrand : {"1/(x*(x^2+k^2))", "1/(x*(x^2+k^3))", "1/(x*(x^2+2*k^2))"}) {
        const std::string decided = Answer(integrand, rule);
        EXPECT_EQ(rule, 225) << integrand;
        EXPECT_EQ(decided.find("Conditional("), std::string::npos) << decided;
    }
}

// The rules write exponentials as powers of e; exp(u) is matched as e^u, so both spellings
// get the same rule and a right answer. The integral searched keeps its own spelling.
TEST_F(IntTableSearch, ExpIsMatchedAsAPowerOfE) {
    constexpr std::pair<const char*, const char*> SPELLINGS[] = {
        {"x*exp(x)", "x*e^x"},
        {"exp(2*x)*sin(3*x)", "e^(2*x)*sin(3*x)"},
        {"x^2*exp(3*x)", "x^2*e^(3*x)"},
        {"1/(2+3*exp(5*x))", "1/(2+3*e^(5*x))"},
        {"exp(sqrt(x))/sqrt(x)", "e^sqrt(x)/sqrt(x)"},
    };
    for (const auto& [withExp, withE] : SPELLINGS) {
        const int32_t expected = FirstRule(withE);
        ASSERT_NE(expected, 0) << withE;
        ObjPtr integral = test::ReadOwned(std::string("Integral(") + withExp + "*d*x)");
        ForEachObj(integral.get(), BindNumberOrName);
        const std::string before = test::WriteExpr(integral.get());
        IntTableMatch found = SearchIntTable(integral.get());
        const ObjPtr answer(found.result);
        EXPECT_EQ(found.rule, expected) << withExp;
        EXPECT_EQ(test::WriteExpr(integral.get()), before);
        const test::DerivativeCheck check =
            test::CheckDerivativeAtPoints(integral.get(), answer.get(), {0.7L, 1.3L, 2.2L});
        EXPECT_EQ(check.points, 3) << withExp;
        EXPECT_EQ(check.failures, 0) << withExp << ": " << test::WriteExpr(answer.get());
    }
}

// The copy is made again when a symbol's declaration goes, without a question: the rules
// that use the symbol then match nothing. Declared again, the symbol lets them match.
TEST_F(IntTableSearch, FreeingASymbolsDeclarationMakesTheCopyAgainBeforeTheNextSearch) {
    MathObj e = FindDecl(root(), "e");
    ASSERT_NE(e, nullptr);
    DisposeObj(DetachSubObj(ParentOf(e), IndexInParent(e)));
    RebuildKnowledge(root());
    EXPECT_TRUE(IntTableSubstStale());
    {
        const test::ScriptedAnswers none;
        PrepareIntTableSearch();
    }
    EXPECT_FALSE(IntTableSubstStale());
    EXPECT_EQ(_intTable[INT_TABLE_MARKER], nullptr);
    EXPECT_EQ(_intTableSubst[INT_TABLE_MARKER], nullptr);
    EXPECT_GT(FirstRule("x*sin(x)"), 0);
    DeclareSpecialSymbol(root(), E_CODE);
    RebuildKnowledge(root());
    PrepareIntTableSearch();
    MathObj declared = FindDecl(root(), "e");
    ASSERT_NE(declared, nullptr);
    EXPECT_EQ(getvardef(_intTable[INT_TABLE_MARKER]), declared);
    EXPECT_EQ(getvardef(_intTableSubst[INT_TABLE_MARKER]), declared);
    EXPECT_EQ(FirstRule("x*e^x"), 545);
    // Freeing another row leaves the copy as it is.
    DeclareVar("y", CLASS_VARIABLE, root());
    MathObj y = FindDecl(root(), "y");
    DisposeObj(DetachSubObj(ParentOf(y), IndexInParent(y)));
    EXPECT_FALSE(IntTableSubstStale());
}

} // namespace
} // namespace qv

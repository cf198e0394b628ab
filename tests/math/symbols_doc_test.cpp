/*
 * Checks the catalog of built-in symbols and the rules keyed by symbol code: lookup by code and by
 * name, inverse codes with their flags, and the derivative, antiderivative and inverse call of a
 * function. The plain tests read the catalog and the name lookups directly, while the SymbolRules
 * tests build expressions from text and compare the printed results. LoadSymbolNames replaces
 * names shared by the whole program, so a test that loads them must call FreeSymbolNames before it
 * ends, or later tests would meet other names.
 */
#include "math/symbols.h"

#include <map>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "base/string_resources.h"
#include "gen/rids.h"
#include "math/store.h"
#include "support/expr_text.h"
#include "support/math_dump.h"
#include "support/notebook_fixture.h"
#include "x11/dialog.h"

namespace qv {
namespace {

using test::ObjPtr;
using test::ReadOwned;
using test::WriteExpr;

// Built-in symbols come from the notebook's declarations.
class SymbolRules : public test::SymbolsFixture {};

TEST(Symbols, CatalogHoldsEachCodeOnceInItsOrder) {
    const auto& symbols = qv::SpecialSymbols();
    std::set<int32_t> codes;
    for (const SpecialSymbol& symbol : symbols) {
        // The second part of the insert result is false for a code already in the set, so a
        // duplicate fails here with its code in the message.
        EXPECT_TRUE(codes.insert(symbol.code).second) << "code " << symbol.code;
        EXPECT_NE(symbol.defaultName, nullptr) << "code " << symbol.code;
    }
    EXPECT_EQ(codes.size(), SPECIAL_SYMBOL_COUNT);
    // Name searches take the first match, so the order is part of the catalog.
    EXPECT_EQ(symbols[0].code, PI_CODE);
    EXPECT_EQ(symbols[4].code, DEGREE_CODE);
    EXPECT_EQ(symbols[5].code, 38);
    EXPECT_EQ(symbols[SPECIAL_SYMBOL_COUNT - 1].code, 53);
    EXPECT_EQ(SpecialSymbolIndex(PI_CODE), 0);
    // A code without a record answers -1, so callers must test the index before they use it as a
    // subscript.
    EXPECT_EQ(SpecialSymbolIndex(999), -1);
}

TEST(Symbols, KindsOfTheSymbols) {
    struct Case {
        int32_t code;
        int32_t kind;
    };
    for (const Case& c :
         {Case{1, 1}, Case{3, 1}, Case{6, 1}, Case{16, 4}, Case{32, 5}, Case{35, 5}, Case{64, 1},
          Case{72, 1}, Case{128, 5}, Case{171, 5}, Case{310, 5}, Case{53, 5}}) {
        SCOPED_TRACE(c.code);
        const int32_t index = SpecialSymbolIndex(c.code);
        // Stops the test before the cast below could turn -1 into a huge subscript.
        ASSERT_GE(index, 0);
        EXPECT_EQ(qv::SpecialSymbols()[static_cast<size_t>(index)].kind, c.kind);
    }
}

// An inverse of -1 means that the code has none. The flags are compared as a whole word, so one
// bit too many fails as well as one missing.
struct InverseCase {
    int32_t code;
    int32_t inverse;
    uint32_t flags;
};

// Inverses pair up in both directions, but flags belong to one code: 291 and 307 name each other,
// yet 291 carries 0x03 and 307 carries 0x00.
constexpr InverseCase INVERSES[] = {
    {291, 307, 0x03}, {307, 291, 0x00}, {32, -1, 0x00},   {129, 128, 0x00}, {128, 129, 0x25},
    {130, 131, 0x45}, {132, 133, 0x81}, {133, 132, 0x00}, {256, 272, 0x19}, {260, 276, 0x19},
    {257, 273, 0x09}, {261, 277, 0x09}, {258, 274, 0x05}, {262, 278, 0x05}, {289, 305, 0x08},
    {293, 309, 0x08}, {288, 304, 0x00}, {272, 256, 0x00}, {1, -1, 0x00},    {127, -1, 0x00},
};

TEST(Symbols, InverseCodesAndFunctionFlags) {
    for (const InverseCase& c : INVERSES) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(InverseFunctionCode(c.code), c.inverse);
        const FunctionInfo info = FunctionCodeInfo(c.code);
        EXPECT_EQ(info.inverse, c.inverse);
        EXPECT_EQ(info.flags, c.flags);
    }
}

TEST(Symbols, NamesAndCodes) {
    // An unknown code reads as "normal", and that name maps to 0 below, so 999 does not survive
    // the way to a name and back.
    EXPECT_EQ(PredefNameOf(999), "normal");
    EXPECT_EQ(PredefNameOf(256), "sin");
    EXPECT_EQ(PredefNameOf(PI_CODE), "\xB9");
    struct Case {
        const char* text;
        int32_t code;
    };
    // Leading digits are read as a code, four at most: "291abc" gives 291 and "12345" gives 1234.
    // Other texts must match a name exactly, including case, so "Sin" and the empty text give -1.
    for (const Case& c :
         {Case{"normal", 0}, Case{"291abc", 291}, Case{"12345", 1234}, Case{"7", 7},
          Case{"sin", 256}, Case{"e", E_CODE}, Case{"d", 16}, Case{"Sin", -1}, Case{"", -1}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SymbolCodeByName(c.text), c.code);
    }
    // Matches fill the three places from the front and -1 marks the unused ones.
    EXPECT_EQ(FindCodesByDefaultName("e"), (std::array<int32_t, 3>{E_CODE, -1, -1}));
    EXPECT_EQ(FindCodesByDefaultName("nothing"), (std::array<int32_t, 3>{-1, -1, -1}));
}

TEST(Symbols, EveryRecordHasItsBehaviourLabelAndANameThatFindsIt) {
    // The tests' string provider serves the English texts of the interface file.
    LoadSymbolNames();
    for (const SpecialSymbol& symbol : qv::SpecialSymbols()) {
        SCOPED_TRACE(symbol.code);
        EXPECT_EQ(xPopupValueOfItem(rid_BehaviorMenu, symbol.labelId), symbol.code);
        EXPECT_EQ(SymbolCodeByName(PredefNameOf(symbol.code)), symbol.code);
        // An empty second place means that no other record shares this name. With a shared name,
        // the lookup above could find only the first of the two.
        EXPECT_EQ(FindCodesByDefaultName(PredefNameOf(symbol.code))[1], -1);
        if (symbol.defaultNameId != 0) {
            // Without the interface file the engine uses the same English names.
            FreeSymbolNames();
            // Held in a string of its own, so the text outlives the reload on the next line.
            const std::string builtIn = PredefNameOf(symbol.code);
            LoadSymbolNames();
            EXPECT_EQ(PredefNameOf(symbol.code), builtIn);
            EXPECT_STREQ(xGetResString(symbol.defaultNameId), builtIn.c_str());
        }
    }
    FreeSymbolNames();
    EXPECT_EQ(PredefNameOf(CEILING_CODE), "ceiling");
    EXPECT_EQ(PredefNameOf(APPEND_LIST_CODE), "appendlist");
}

// Names in another language: each text is its id with a prefix.
class OtherNames final : public StringProvider {
public:
    OtherNames()
        : installed(*this) {}
    ~OtherNames() override = default;
    OtherNames(const OtherNames&) = delete;
    OtherNames& operator=(const OtherNames&) = delete;
    OtherNames(OtherNames&&) = delete;
    OtherNames& operator=(OtherNames&&) = delete;

    const char* getString(int32_t id) override {
        // Nodes of a map stay where they are, so pointers handed out earlier remain valid while
        // more ids are added. Asking again for an id returns the text made the first time, "n7"
        // for 7.
        return texts.try_emplace(id, "n" + std::to_string(id)).first->second.c_str();
    }

private:
    std::map<int32_t, std::string> texts;
    // Declared after the texts and so destroyed before them: the provider is uninstalled while its
    // strings still exist.
    ScopedSeam<StringProvider> installed;
};

TEST(Symbols, NamesFollowTheInterfaceLanguageAndComeBackWhenFreed) {
    {
        const OtherNames other;
        LoadSymbolNames();
        // Loading again releases the first copies only after the records left them.
        LoadSymbolNames();
    }
    // The provider is gone by now, so these names must come from the copies made while loading.
    const std::string sine = "n" + std::to_string(rid_PDsinString);
    EXPECT_EQ(PredefNameOf(SIN_CODE), sine);
    EXPECT_EQ(SymbolCodeByName(sine), SIN_CODE);
    EXPECT_EQ(SymbolCodeByName("sin"), -1);
    // Fixed names are no resources.
    EXPECT_EQ(PredefNameOf(PI_CODE), "\xB9");
    EXPECT_EQ(PredefNameOf(BESSEL_J_CODE), "J");
    FreeSymbolNames();
    EXPECT_EQ(PredefNameOf(SIN_CODE), "sin");
    EXPECT_EQ(SymbolCodeByName("sin"), SIN_CODE);
}

struct RuleCase {
    int32_t code;
    const char* expected;
};

// The results are compared as printed text, so an equal formula in another form fails. Code 32
// keeps its base through log(e): since ln(x) is log(x)/log(e), the derivative is log(e)/x.
constexpr RuleCase DERIVATIVES[] = {
    {32, "(log(e))/x"},
    {256, "cos(x)"},
    {257, "-sin(x)"},
    {258, "(sec(x))^2"},
    {260, "-csc(x)*cot(x)"},
    {272, "1/sqrt(1-x^2)"},
    // |x|: arccsc falls on both sides of the gap (-1, 1).
    {276, "-1/(abs(x)*sqrt(x^2-1))"},
    {294, "-(csch(x))^2"},
    {304, "1/sqrt(x^2+1)"},
    {307, "1/x"},
    {308, "-1/(abs(x)*sqrt(1+x^2))"},
    {310, "1/(1-x^2)"},
};

// No constant of integration is added. For code 32, x*log(x/e) is x*log(x)-x*log(e) folded into
// one term.
constexpr RuleCase ANTIDERIVATIVES[] = {
    {32, "x*log(x/e)"},
    {256, "-cos(x)"},
    {258, "-ln(abs(cos(x)))"},
    {260, "ln(csc(x)-cot(x))"},
    {273, "x*arccos(x)-sqrt(1-x^2)"},
    {274, "x*arctan(x)-1/2*ln(1+x^2)"},
    {292, "ln(tanh(x/2))"},
    {293, "arctan(sinh(x))"},
    {307, "x*ln(x)-x"},
    {309, "x*arsech(x)+arcsin(x)"},
    {310, "x*arcoth(x)+1/2*ln(x^2-1)"},
};

TEST_F(SymbolRules, DerivativeTable) {
    ObjPtr x = ReadOwned("x");
    for (const RuleCase& c : DERIVATIVES) {
        SCOPED_TRACE(c.code);
        ObjPtr result(FunctionDerivative(c.code, x.get()));
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(WriteExpr(result.get()), c.expected);
    }
    // A code without a rule gives null instead of an error, so callers must check the result.
    EXPECT_EQ(FunctionDerivative(33, x.get()), nullptr);
    // The argument is copied, never taken.
    EXPECT_EQ(ParentOf(x.get()), nullptr);
}

TEST_F(SymbolRules, AntiderivativeTable) {
    ObjPtr u = ReadOwned("x");
    for (const RuleCase& c : ANTIDERIVATIVES) {
        SCOPED_TRACE(c.code);
        ObjPtr result(AntiderivativeOfFunction(c.code, u.get()));
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(WriteExpr(result.get()), c.expected);
    }
    EXPECT_EQ(AntiderivativeOfFunction(38, u.get()), nullptr);
}

TEST_F(SymbolRules, InverseFunctionCall) {
    ObjPtr x = ReadOwned("x+1");
    // The inverse of the base 10 logarithm is built as a power, with the whole argument as
    // exponent, and not as a function call.
    ObjPtr power(InverseFunctionCall(LOG10_CODE, x.get()));
    EXPECT_EQ(WriteExpr(power.get()), "10^(x+1)");
    ObjPtr arcsin(InverseFunctionCall(SIN_CODE, x.get()));
    EXPECT_EQ(WriteExpr(arcsin.get()), "arcsin(x+1)");
    EXPECT_EQ(InverseFunctionCall(33, x.get()), nullptr);
    EXPECT_EQ(WriteExpr(x.get()), "x+1");
}

} // namespace
} // namespace qv

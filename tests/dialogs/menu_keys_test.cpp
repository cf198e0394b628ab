// Insert-menu items that type several keys in a row build the templates those keys build.

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "dispatch/dispatch.h"
#include "math/store.h"
#include "notebook/selection.h"
#include "support/key_session.h"
#include "support/math_dump.h"
#include "support/notebook_fixture.h"

struct _WidgetRec;

namespace qv {

using Widget = _WidgetRec*;
using XtPointer = void*;

// The interface file binds these; the generated table declares them the same way.
void IInteg__i4CB(Widget, XtPointer, XtPointer);
void IInteg__i5CB(Widget, XtPointer, XtPointer);
void IHighOps__i10CB(Widget, XtPointer, XtPointer);
void IRoot__i4CB(Widget, XtPointer, XtPointer);
void IDeriv__i2CB(Widget, XtPointer, XtPointer);

namespace {

using Callback = void (*)(Widget, XtPointer, XtPointer);

class MenuKeysTest : public test::NotebookFixture {
protected:
    // The expression of a fresh row "a" with its name selected, after `item` ran on it.
    std::string After(Callback item) {
        MathObj row = AddStatement("a");
        SelectObj(Expr(row), SEL_WHOLE);
        item(nullptr, nullptr, nullptr);
        return test::DumpObj(Expr(row));
    }
};

// How many times `op` stands at the head of a node in `dump`.
int Count(std::string_view dump, std::string_view op) {
    int n = 0;
    for (size_t at = dump.find(op); at != std::string_view::npos; at = dump.find(op, at + 1)) {
        ++n;
    }
    return n;
}

TEST_F(MenuKeysTest, DoubleAndTripleIntegralsNestTwoAndThreeIntegrals) {
    const std::string once =
        After(+[](Widget, XtPointer, XtPointer) { test::SendCodes({0x4600}); });
    const std::string integral = once.substr(0, once.find(' '));
    ASSERT_EQ(Count(once, integral), 1) << once;
    EXPECT_EQ(Count(After(&IInteg__i4CB), integral), 2);
    EXPECT_EQ(Count(After(&IInteg__i5CB), integral), 3);
}

TEST_F(MenuKeysTest, InverseTypesMinusOneAsASuperscript) {
    EXPECT_EQ(After(&IHighOps__i10CB), R"((^ (' "a") (- (n "1"))))");
}

TEST_F(MenuKeysTest, RootOfAFractionTypesASuperscriptHoldingAQuotient) {
    EXPECT_EQ(After(&IRoot__i4CB), R"((^ (' "a") (/ (?) (?))))");
}

// After the space the variable typed next is a name of its own, not the end of "d".
TEST_F(MenuKeysTest, DifferentialEndsTheNameD) {
    MathObj row = AddStatement("?");
    SelectObj(Expr(row), SEL_WHOLE);
    IDeriv__i2CB(nullptr, nullptr, nullptr);
    test::TypeKeys("x");
    const std::string dump = test::DumpObj(Expr(row));
    EXPECT_NE(dump.find(R"("d")"), std::string::npos) << dump;
    EXPECT_NE(dump.find(R"("x")"), std::string::npos) << dump;
}

} // namespace
} // namespace qv

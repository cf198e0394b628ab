// A row typed key by key until it holds a thousand terms: each key is a command of its own, so
// its undo record holds what that key changed, never more than a short row's key does; nothing
// typed is lost and the last key still undoes.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "base/command_codes.h"
#include "math/declarations.h"
#include "math/knowledge.h"
#include "math/numbers.h"
#include "math/statement.h"
#include "math/store.h"
#include "math/types.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "notebook/undo.h"
#include "support/key_session.h"
#include "support/notebook_fixture.h"

namespace qv {
namespace {

constexpr int32_t TERMS = 1000;
// The most entries one key of this typing records: the replaced slot before and after, a
// name bound and a row inserted, with room to spare.
constexpr int32_t ENTRIES_PER_KEY = 8;

class LongRowTyping : public test::NotebookFixture {
protected:
    // The expression of the one statement row.
    MathObj RowExpr() const {
        MathObj row = GetSubObj(root(), SubObjCount(root()) - 1);
        return SubObjCount(row) > 0 ? GetSubObj(row, 0) : nullptr;
    }
};

struct TermCase {
    const char* name;
    std::string_view term;
    bool declared;
};

class LongRowTerms : public LongRowTyping, public ::testing::WithParamInterface<TermCase> {};

TEST_P(LongRowTerms, EveryTermIsKeptAndEachKeyRecordsOnlyItsOwnChange) {
    const TermCase& c = GetParam();
    const test::DeclineDeclarations noQuestions;
    if (c.declared) {
        (void)DeclareVar("x", CLASS_VARIABLE, root());
    }
    MathObj placeholder = NewPlaceholderObj();
    AppendRow(NewStatementObj(placeholder), root());
    UnselectAll();
    SelectObj(placeholder, SEL_WHOLE);
    int32_t mostEntries = 0;
    // A key as a window takes it: the command, then the drawing, which binds what it typed.
    const auto key = [&mostEntries](std::string_view typed) {
        test::TypeKeys(typed);
        FlushKnowledgeLight();
        mostEntries = std::max(mostEntries, _undoCount);
    };
    for (int32_t i = 0; i < TERMS; ++i) {
        if (i > 0) {
            key("+");
        }
        for (const char ch : c.term) {
            key(std::string_view(&ch, 1));
        }
    }
    MathObj sum = RowExpr();
    ASSERT_NE(sum, nullptr);
    ASSERT_EQ(ObjType(sum), OBJ_SUM);
    EXPECT_EQ(SubObjCount(sum), TERMS);
    EXPECT_LE(mostEntries, ENTRIES_PER_KEY);
    // The last key typed the last term's last character; Undo takes back only that.
    const std::string before = test::DumpSettled(GetSubObj(sum, TERMS - 1));
    test::SendCodes({CMD_UNDO});
    sum = RowExpr();
    ASSERT_NE(sum, nullptr);
    EXPECT_EQ(SubObjCount(sum), TERMS);
    test::SendCodes({CMD_UNDO});
    sum = RowExpr();
    ASSERT_NE(sum, nullptr);
    ASSERT_EQ(SubObjCount(sum), TERMS);
    EXPECT_EQ(test::DumpSettled(GetSubObj(sum, TERMS - 1)), before);
}

INSTANTIATE_TEST_SUITE_P(Terms, LongRowTerms,
                         ::testing::Values(TermCase{"UndeclaredName", "a", false},
                                           TermCase{"DeclaredVariable", "x", true},
                                           TermCase{"Number", "12", false},
                                           TermCase{"Product", "2*a", false}),
                         [](const auto& param) { return std::string(param.param.name); });

// A declaration renamed to a name typed a thousand times captures every copy. The command
// records each copy it binds, and past half the record the copies of one row together: the
// record never overflows, and Undo frees every copy and gives the declaration its old name.
TEST_F(LongRowTyping, ADeclarationRenamedToANameTypedAThousandTimesIsUndoneWhole) {
    const test::DeclineDeclarations noQuestions;
    MathObj decl = DeclareVar("b", CLASS_VARIABLE, root());
    MathObj placeholder = NewPlaceholderObj();
    AppendRow(NewStatementObj(placeholder), root());
    UnselectAll();
    SelectObj(placeholder, SEL_WHOLE);
    for (int32_t i = 0; i < TERMS; ++i) {
        test::TypeKeys(i > 0 ? "+a" : "a");
        FlushKnowledgeLight();
    }
    MathObj sum = RowExpr();
    ASSERT_NE(sum, nullptr);
    ASSERT_EQ(SubObjCount(sum), TERMS);
    ASSERT_EQ(ObjType(GetSubObj(sum, 0)), OBJ_NAME);
    UnselectAll();
    SelectObj(GetSubObj(decl, 0), SEL_WHOLE);
    test::TypeKeys("a");
    FlushKnowledgeLight();
    ASSERT_EQ(FindDecl(root(), "a"), decl);
    sum = RowExpr();
    ASSERT_EQ(SubObjCount(sum), TERMS);
    for (int32_t i = 0; i < TERMS; ++i) {
        EXPECT_EQ(ObjType(GetSubObj(sum, i)), OBJ_VAR) << i;
    }
    EXPECT_LT(_undoCount, UNDO_OVERFLOWED);
    test::SendCodes({CMD_UNDO});
    EXPECT_EQ(FindDecl(root(), "b"), decl);
    EXPECT_EQ(FindDecl(root(), "a"), nullptr);
    sum = RowExpr();
    ASSERT_NE(sum, nullptr);
    ASSERT_EQ(SubObjCount(sum), TERMS);
    for (int32_t i = 0; i < TERMS; ++i) {
        EXPECT_EQ(ObjType(GetSubObj(sum, i)), OBJ_NAME) << i;
    }
}

} // namespace
} // namespace qv

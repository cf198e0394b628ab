// The per-type size table: which routine lays out each type of object.

#include <array>

#include "app/assert_log.h"
#include "display/layout.h"
#include "display/size_routines.h"
#include "math/store.h"

namespace qv {
namespace {

using SizeRoutine = void (*)(MathObj);

constexpr std::array<SizeRoutine, OBJ_TYPE_COUNT> MakeSizeTable() {
    std::array<SizeRoutine, OBJ_TYPE_COUNT> table{};
    table.fill(&UnSize);
    const auto set = [&table](char type, SizeRoutine routine) {
        table[static_cast<size_t>(type - OBJ_FIRSTTYPE)] = routine;
    };
    for (const char type : {'+', '*', '-', ':', '=', '<', '>', '[', ']', '\\', 'c', 'd'}) {
        set(type, &SizeOperands);
    }
    for (const char type : {'i', 'r', 'n'}) {
        set(type, &SizeNumber);
    }
    set('\'', &SizeName);
    set('v', &SizeVariable);
    set('?', &SizePlaceholder);
    set('`', &SizePatternLetter);
    set('(', &SizeParenthesised);
    set('/', &SizeQuotient);
    set('^', &SizePower);
    set('_', &SizeSubscript);
    set(';', &SizeApplication);
    set('!', &SizeFactorial);
    set('a', &SizeConjugate);
    set('|', &SizeAbsolute);
    set('{', &SizePiecewise);
    set('%', &SizeSquareRoot);
    set('$', &SizeRoot);
    set('j', &SizeIntegral);
    set('s', &SizeSummation);
    set('x', &SizeIndexProduct);
    set('l', &SizeLimit);
    set(')', &SizeEvaluationBar);
    set('p', &SizeDerivative);
    set('m', &SizeMatrix);
    set('A', &SizeStatementRow);
    set('C', &SizeConclusionRow);
    set('B', &SizePageBreakRow);
    set('G', &SizeGraphRow);
    set('Z', &SizeGraphRow);
    set('N', &SizeTableRow);
    set('M', &SizeRootTheory);
    set('T', &SizeSubTheory);
    set('Q', &SizeCommentRow);
    for (const char type : {'D', 'F', 'H', 'I', 'L', 'O', 'R', 'S', 'V', 'X', 'Y'}) {
        set(type, &SizeWordedRow);
    }
    return table;
}

constexpr std::array<SizeRoutine, OBJ_TYPE_COUNT> SIZE_TABLE = MakeSizeTable();

} // namespace

void UnSize(MathObj /*obj*/) {
    QV_CHECK(false, "UnSize");
}

void SizeByType(MathObj obj) {
    const auto index = static_cast<unsigned char>(ObjType(obj));
    if (index < static_cast<unsigned char>(OBJ_FIRSTTYPE) ||
        index > static_cast<unsigned char>(OBJ_LASTTYPE)) {
        UnSize(obj);
        return;
    }
    SIZE_TABLE[index - static_cast<unsigned char>(OBJ_FIRSTTYPE)](obj);
}

} // namespace qv

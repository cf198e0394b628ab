#include "inttable/blocks.h"

#include "inttable/rule_data.h"
#include "inttable/rule_reader.h"
#include "math/numbers.h"
#include "math/symbol_codes.h"
#include "math/symbol_naming.h"

namespace qv {

namespace {

constexpr int32_t BLOCK_SIZE = 100;
constexpr int32_t E_MARKER_NUMBER = 1355;

// Rule n of block k, or a new integer 0 when n is outside the block or has no rule.
MathObj BuildBlockRule(int32_t block, int32_t n) {
    const int32_t first = BLOCK_SIZE * (block - 1) + 1;
    const int32_t last = BLOCK_SIZE * block;
    if (n < first || n > last) {
        return NewZeroObj();
    }
    const IntRuleRow* row = FindIntRuleRow(n);
    if (row == nullptr) {
        return NewZeroObj();
    }
    RuleReadResult rule = ReadRule(row->pattern, row->result, row->notation);
    // The rows are checked when they are written (the table's own tests read every one), so
    // a row the reader refuses cannot reach a user; should it, the slot holds no rule.
    return rule.tree != nullptr ? rule.tree : NewZeroObj();
}

} // namespace

MathObj IntTableBlock1(int32_t n) {
    return BuildBlockRule(1, n);
}
MathObj IntTableBlock2(int32_t n) {
    return BuildBlockRule(2, n);
}
MathObj IntTableBlock3(int32_t n) {
    return BuildBlockRule(3, n);
}
MathObj IntTableBlock4(int32_t n) {
    return BuildBlockRule(4, n);
}
MathObj IntTableBlock5(int32_t n) {
    return BuildBlockRule(5, n);
}
MathObj IntTableBlock6(int32_t n) {
    return BuildBlockRule(6, n);
}
MathObj IntTableBlock7(int32_t n) {
    return BuildBlockRule(7, n);
}
MathObj IntTableBlock8(int32_t n) {
    return BuildBlockRule(8, n);
}
MathObj IntTableBlock9(int32_t n) {
    return BuildBlockRule(9, n);
}
MathObj IntTableBlock10(int32_t n) {
    return BuildBlockRule(10, n);
}
MathObj IntTableBlock11(int32_t n) {
    return BuildBlockRule(11, n);
}
MathObj IntTableBlock12(int32_t n) {
    return BuildBlockRule(12, n);
}
MathObj IntTableBlock13(int32_t n) {
    return BuildBlockRule(13, n);
}
MathObj IntTableBlock14(int32_t n) {
    if (n == E_MARKER_NUMBER) {
        return FindSpecialSymbolObj(E_CODE);
    }
    return BuildBlockRule(14, n);
}
MathObj IntTableBlock15(int32_t n) {
    (void)n;
    return NewZeroObj();
}

} // namespace qv

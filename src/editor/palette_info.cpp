/*
 * Turns a palette button's command code into the string id of its help text. kPaletteInfoText
 * tries the table of single codes through ownText first and falls back to groupText, which sorts
 * the code by its high byte. The palette kind matters only in that second step, and there only for
 * sub-palette cells. No state is kept, and 0 means no text at each stage, so a table entry counts
 * as a match only if its string id is not 0.
 */
#include "editor/palette_info.h"

#include <array>
#include <cstddef>
#include <utility>

#include "gen/rids.h"

namespace qv {
namespace {

using CodeText = std::pair<int32_t, int32_t>;

// A code splits into a high byte for its group and a low byte for the key within it: 0x6805 gives
// 0x68 and 5.
constexpr int32_t INFO_HIGH_SHIFT = 8;
constexpr int32_t INFO_LOW_BYTE = 0xFF;
constexpr int32_t CHAR_KEY_LAST = 0x3FFF;
constexpr int32_t LETTER_KEYS = 0x0F;
constexpr int32_t INFO_DIGIT_PAIR = 0x49;
constexpr int32_t MATRIX_KEY = 0x52;
constexpr int32_t SYMBOL_KEY = 0x53;
constexpr int32_t PATTERN_KEY = 0x55;
constexpr int32_t INFO_VARIABLE_KEY = 0x56;
constexpr int32_t STYLE_KEY = 0x60;
constexpr int32_t COLOUR_KEY = 0x67;
constexpr int32_t SUB_PALETTE = 0x68;
constexpr int32_t INFO_KEY_E = 0x5330;

// Codes with a text of their own, for every kind.
constexpr std::array<CodeText, 91> CODE_TEXTS = {{
    {0x4001, rid_ParenthesesButHelpString},  {0x4004, rid_AbsoluteValueButHelpString},
    {0x4202, rid_SuperscriptButHelpString},  {0x4203, rid_SubscriptButHelpString},
    {0x4303, rid_GeneralRootButHelpString},  {0x4304, rid_SquareRootButHelpString},
    {0x4600, rid_IntegralButHelpString},     {0x4608, rid_EvalAtButHelpString},
    {0x4721, rid_FactorialButHelpString},    {0x472A, rid_TimesButHelpString},
    {0x472B, rid_PlusButHelpString},         {0x472F, rid_DivideButHelpString},
    {0x473C, rid_LessThanButHelpString},     {0x473D, rid_EqualsButHelpString},
    {0x473E, rid_GreaterThanButHelpString},  {0x4800, rid_IntegralIndefButHelpString},
    {0x4801, rid_ConditionalButHelpString},  {0x4802, rid_GreaterEqualsButHelpString},
    {0x4803, rid_NotEqualsButHelpString},    {0x4804, rid_LessEqualsButHelpString},
    {0x4805, rid_CrossProdButHelpString},    {0x4806, rid_DotProdButHelpString},
    {0x4808, rid_AdjointButHelpString},      {0x4809, rid_PartialButHelpString},
    {0x480A, rid_SummationButHelpString},    {0x480B, rid_PiProductButHelpString},
    {0x480C, rid_PalNegateButHelpString},    {0x480D, rid_PalMinusButHelpString},
    {0x480E, rid_LimitButHelpString},        {0x4810, rid_RangeButHelpString},
    {0x4811, rid_LimitPButHelpString},       {0x4812, rid_LimitNButHelpString},
    {0x4814, rid_PartialDButHelpString},     {0x4815, rid_IntegralIndefNoDButHelpStB0},
    {0x4816, rid_IntegralNoDButHelpString},  {0x6111, rid_UndoButHelpString},
    {0x6113, rid_CutButHelpString},          {0x6114, rid_CopyButHelpString},
    {0x6115, rid_PasteButHelpString},        {0x6116, rid_ClearButHelpString},
    {0x6203, rid_RulerButHelpString},        {0x6208, rid_AutoSimplifyButHelpString},
    {0x6209, rid_AutoCasingButHelpString},   {0x6300, rid_SelectInButHelpString},
    {0x6301, rid_SelectOutButHelpString},    {0x6303, rid_SelectFirstButHelpString},
    {0x6304, rid_SelectNextButHelpString},   {0x6306, rid_SelectAllButHelpString},
    {0x6400, rid_FSSButHelpString},          {0x6645, rid_NewVarDefButHelpString},
    {0x7001, rid_SimpButHelpString},         {0x7002, rid_ExpandButHelpString},
    {0x7003, rid_TransformButHelpString},    {0x7004, rid_CalcButHelpString},
    {0x7005, rid_MiniExpButHelpString},      {0x7006, rid_CollectButHelpString},
    {0x7007, rid_FactorButHelpString},       {0x7009, rid_IsolateButHelpString},
    {0x700A, rid_MoveOverButHelpString},     {0x700B, rid_CommuteButHelpString},
    {0x700C, rid_TaylorButHelpString},       {0x700D, rid_ApplyButHelpString},
    {0x700E, rid_UnCalcButHelpString},       {0x700F, rid_IntByPartsButHelpString},
    {0x7010, rid_SubstButHelpString},        {0x7400, rid_Graph2DStuffButHelpString},
    {0x7401, rid_ScatGrButHelpString},       {0x7402, rid_Graph3DStuffButHelpString},
    {0x7403, rid_ContourGrButHelpString},    {0x7406, rid_AddGridButHelpString},
    {0x7407, rid_AddAxisButHelpString},      {0x7408, rid_PolarGrButHelpString},
    {0x740A, rid_ParametricGrButHelpString}, {0x740B, rid_LinearGrButHelpString},
    {0x740D, rid_SurfGrButHelpString},       {0x7410, rid_ContourGrButHelpString},
    {0x7449, rid_VectorGrButHelpString},     {0x7461, rid_StartAnimationButHelpString},
    {0x7502, rid_ClarifyButHelpString},      {0x7520, rid_NewTableButHelpString},
    {0x6643, rid_NewIndepDeclButHelpString}, {0x6644, rid_NewRuleButHelpString},
    {0x7409, rid_GraphSizeBoxHelpString},    {0x740E, rid_GraphOrientationBoxHelpStB0},
    {0x740F, rid_GraphSizeBoxHelpString},    {0x7447, rid_NewTableButHelpString},
    {0x7448, rid_Scat3DGrButHelpString},     {0x7505, rid_NewCaseTheoryButHelpString},
    {0x7507, rid_GetInfoButHelpString},      {0x750D, rid_MkWorkingStmtButHelpString},
    {0x750E, rid_LockPropButHelpString},
}};

// The sub-palette cells 0x68nn by nn: what the sub-palette holds (kinds 0, 1 and 3).
constexpr std::array<int32_t, 19> SUB_PALETTE_TEXTS = {
    rid_LGreekPopHelpString,
    rid_UGreekPopHelpString,
    rid_SymbolPopHelpString,
    rid_WildPopHelpString,
    rid_OpPopHelpString,
    rid_MatrixPopHelpString,
    rid_LRomanPopHelpString,
    rid_CommentPopHelpString,
    rid_ConstantPopupButHelpString,
    rid_VariablePopupButHelpString,
    rid_MLinearOpPopupButHelpString,
    rid_DLinearOpPopupButHelpString,
    rid_FunctionPopupButHelpString,
    rid_SummationOriginButHelpStr3E,
    rid_LimitOriginButHelpString,
    rid_RootOriginButHelpString,
    rid_PartialOriginButHelpString,
    rid_IntegralOriginButHelpString,
    rid_IntegralIndefOriginButHelE7,
};

// Takes the first match from the front. The entries are not ascending throughout (0x6643 comes
// after 0x7520), so a binary search would need the table sorted first. A result of 0 sends the
// caller on to the group text.
int32_t ownText(int32_t code) {
    for (const CodeText& entry : CODE_TEXTS) {
        if (entry.first == code) {
            return entry.second;
        }
    }
    return 0;
}

// The text of a code's group. The second table (kinds 2 and 4) says of every sub-palette
// cell how it opens rather than what it holds.
int32_t groupText(int32_t code, bool second) {
    // The shift keeps everything above the low byte, so a code beyond 0xFFFF matches no group:
    // 0x16805 gives 0x168 and ends at the default with 0.
    const int32_t high = code >> INFO_HIGH_SHIFT;
    // This has to precede the switch: the high byte of 0x5330 is 0x53, so SYMBOL_KEY would
    // otherwise claim it and give it the symbol text.
    if (code == INFO_KEY_E || high == INFO_DIGIT_PAIR) {
        return rid_NumHelpString;
    }
    // This has to precede the range test below: 0x0F41 is under 0x3FFF and would get the general
    // character text. Letter keys share the text of sub-palette 6.
    if (high == LETTER_KEYS) {
        return rid_LRomanPopHelpString;
    }
    if (code <= CHAR_KEY_LAST) {
        return rid_CharButHelpString;
    }
    // Only codes above the character range arrive here. Some cases reuse a text from the tables
    // above: symbol keys that of sub-palette 2, pattern keys that of sub-palette 3, style keys
    // that of code 0x6400.
    switch (high) {
    case MATRIX_KEY:
        return rid_MatrixButHelpString;
    case SYMBOL_KEY:
        return rid_SymbolPopHelpString;
    case PATTERN_KEY:
        return rid_WildPopHelpString;
    case INFO_VARIABLE_KEY:
        return rid_VarRefButHelpString;
    case STYLE_KEY:
        return rid_FSSButHelpString;
    case COLOUR_KEY:
        return rid_ColorButHelpString;
    case SUB_PALETTE: {
        // Tested before the low byte is looked at, so in the second table even a number past the
        // end of SUB_PALETTE_TEXTS gets the opening text.
        if (second) {
            return rid_PopupButHelpString;
        }
        const auto nn = static_cast<size_t>(code & INFO_LOW_BYTE);
        // The table has 19 entries, so 0x6812 (nn 18) reads the last one and 0x6813 gets 0 instead
        // of reading past the end. The text of a sub-palette must sit at the index equal to its
        // number.
        return nn < SUB_PALETTE_TEXTS.size() ? SUB_PALETTE_TEXTS[nn] : 0;
    }
    default:
        return 0;
    }
}

} // namespace

int32_t kPaletteInfoText(int32_t code, int32_t kind) {
    // Zero is the code of an empty cell. Negative codes have to stop here too, as they would pass
    // groupText's character range test.
    if (code <= 0) {
        return 0;
    }
    const int32_t own = ownText(code);
    if (own != 0) {
        return own;
    }
    constexpr int32_t SECOND_TABLE_KIND = 2;
    constexpr int32_t SECOND_LARGE_KIND = 4;
    // Any kind other than 2 and 4 uses the first table. For 0x6805, kind 1 gives the matrix
    // palette's text and kind 2 the text on how the cell opens.
    return groupText(code, kind == SECOND_TABLE_KIND || kind == SECOND_LARGE_KIND);
}

} // namespace qv

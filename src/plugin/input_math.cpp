/*
 * Holds the table of input-math keyboard keys and carries out a press. InputMathKeyAction takes a
 * key's item number, finds its row through InputMathKeyOf and, provided the current notebook has a
 * selection, either applies a built-in function to that selection or issues the row's command
 * codes one after another. The table is constant, so what a key sends is settled by its row alone.
 * Rows are found by position, so they must stay in unbroken ascending item order.
 */
#include "plugin/input_math.h"

#include "base/error_codes.h"
#include "dispatch/dispatch.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "plugin/apply_function.h"
#include "x11/alert.h"

namespace qv {
namespace {

// Item, picture, action. Digits, letters and punctuation type their character; the
// apostrophe and the question mark lead a special letter or a wildcard; the 0x4xxx codes
// build templates and operators, 0x52rc an r by c matrix; the rest are selection and
// notebook commands or built-in functions (symbol codes).
constexpr std::array<InputMathKey, INPUT_MATH_KEY_COUNT> KEYS{{
    {8, "SquareRootOEImage", InputMathKind::COMMANDS, {0x4304, 0}},
    {9, "SubscriptOEImage", InputMathKind::COMMANDS, {0x4203, 0}},
    {10, "SuperscriptOEImage", InputMathKind::COMMANDS, {0x4202, 0}},
    {11, "GeneralRootOEImage", InputMathKind::COMMANDS, {0x4303, 0}},
    {12, "AbsoluteValueOEImage", InputMathKind::COMMANDS, {0x4004, 0}},
    {13, "NegateOEImage", InputMathKind::COMMANDS, {0x4807, 0}},
    {14, "ParenthesesOEImage", InputMathKind::COMMANDS, {0x4001, 0}},
    {15, "IntegralOEImage", InputMathKind::COMMANDS, {0x4600, 0}},
    {16, "IntegralIndefOEImage", InputMathKind::COMMANDS, {0x4800, 0}},
    {17, "ConditionalOEImage", InputMathKind::COMMANDS, {0x4801, 0}},
    {18, "LimitOpOEImage", InputMathKind::COMMANDS, {0x480E, 0}},
    {19, "LimitOpPOEImage", InputMathKind::COMMANDS, {0x4811, 0}},
    {20, "LimitOpNOEImage", InputMathKind::COMMANDS, {0x4812, 0}},
    {21, "DotProdOEImage", InputMathKind::COMMANDS, {0x4806, 0}},
    {22, "CrossProdOEImage", InputMathKind::COMMANDS, {0x4805, 0}},
    {23, "PartialOEImage", InputMathKind::COMMANDS, {0x4809, 0}},
    {24, "PartialDOEImage", InputMathKind::COMMANDS, {0x4814, 0}},
    {25, "TanButtonOEImage", InputMathKind::FUNCTION, {0x102, 0}},
    {26, "CotButtonOEImage", InputMathKind::FUNCTION, {0x106, 0}},
    {27, "SecButtonOEImage", InputMathKind::FUNCTION, {0x105, 0}},
    {28, "ArcSinButtonOEImage", InputMathKind::FUNCTION, {0x110, 0}},
    {29, "ArcCosButtonOEImage", InputMathKind::FUNCTION, {0x111, 0}},
    {30, "ArcTanButtonOEImage", InputMathKind::FUNCTION, {0x112, 0}},
    {31, "LnButtonOEImage", InputMathKind::FUNCTION, {0x133, 0}},
    {32, "ExpButtonOEImage", InputMathKind::FUNCTION, {0x123, 0}},
    {33, "x10ButtonOEImage", InputMathKind::FUNCTION, {-2, 0}},
    {34, "LogButtonOEImage", InputMathKind::FUNCTION, {0x20, 0}},
    {35, "CscButtonOEImage", InputMathKind::FUNCTION, {0x104, 0}},
    {36, "CosButtonOEImage", InputMathKind::FUNCTION, {0x101, 0}},
    {37, "SinButtonOEImage", InputMathKind::FUNCTION, {0x100, 0}},
    {38, "Matrix1x2OEImage", InputMathKind::COMMANDS, {0x5212, 0}},
    {39, "ThetaButtonOEImage", InputMathKind::COMMANDS, {0x27, 0x71}},
    {40, "ImagButtonOEImage", InputMathKind::FUNCTION, {0x4, 0}},
    {41, "PiButtonOEImage", InputMathKind::COMMANDS, {0x27, 0x70}},
    {42, "InfButtonOEImage", InputMathKind::COMMANDS, {0x27, 0x4E}},
    {43, "DegreeButtonOEImage", InputMathKind::COMMANDS, {0x27, 0x6F}},
    {44, "DecimalButtonOEImage", InputMathKind::COMMANDS, {0x2E, 0}},
    {45, "WildXButtonOEImage", InputMathKind::COMMANDS, {0x3F, 0x78}},
    {46, "WildYButtonOEImage", InputMathKind::COMMANDS, {0x3F, 0x79}},
    {47, "Matrix1x3OEImage", InputMathKind::COMMANDS, {0x5213, 0}},
    {48, "Matrix1x4OEImage", InputMathKind::COMMANDS, {0x5214, 0}},
    {49, "Matrix2x2OEImage", InputMathKind::COMMANDS, {0x5222, 0}},
    {50, "Matrix2x4OEImage", InputMathKind::COMMANDS, {0x5224, 0}},
    {51, "Matrix3x1OEImage", InputMathKind::COMMANDS, {0x5231, 0}},
    {52, "Matrix3x2OEImage", InputMathKind::COMMANDS, {0x5232, 0}},
    {53, "Matrix4x2OEImage", InputMathKind::COMMANDS, {0x5242, 0}},
    {54, "Matrix4x3OEImage", InputMathKind::COMMANDS, {0x5243, 0}},
    {55, "Matrix4x4OEImage", InputMathKind::COMMANDS, {0x5244, 0}},
    {56, "Matrix4x1OEImage", InputMathKind::COMMANDS, {0x5241, 0}},
    {57, "Matrix3x3OEImage", InputMathKind::COMMANDS, {0x5233, 0}},
    {58, "Matrix2x3OEImage", InputMathKind::COMMANDS, {0x5223, 0}},
    {59, "PlusOEImage", InputMathKind::COMMANDS, {0x472B, 0}},
    {60, "MinusOEImage", InputMathKind::COMMANDS, {0x472D, 0}},
    {61, "TimesOEImage", InputMathKind::COMMANDS, {0x472A, 0}},
    {62, "DivideOEImage", InputMathKind::COMMANDS, {0x472F, 0}},
    {63, "GreaterThanOEImage", InputMathKind::COMMANDS, {0x473E, 0}},
    {64, "LessThanOEImage", InputMathKind::COMMANDS, {0x473C, 0}},
    {65, "GreaterEqualsOEImage", InputMathKind::COMMANDS, {0x4802, 0}},
    {66, "LessEqualsOEImage", InputMathKind::COMMANDS, {0x4804, 0}},
    {67, "EqualsOEImage", InputMathKind::COMMANDS, {0x473D, 0}},
    {68, "NotEqualsOEImage", InputMathKind::COMMANDS, {0x4803, 0}},
    {69, "FactorialOEImage", InputMathKind::COMMANDS, {0x4721, 0}},
    {70, "AdjointOEImage", InputMathKind::COMMANDS, {0x4808, 0}},
    {71, "RangeOEImage", InputMathKind::COMMANDS, {0x4810, 0}},
    {72, "MkWorkingStmtButtonOEImage", InputMathKind::COMMANDS, {0x750D, 0}},
    {73, "SelectAllOEImage", InputMathKind::COMMANDS, {0x6302, 0}},
    {74, "SelectFirstOEImage", InputMathKind::COMMANDS, {0x6303, 0}},
    {75, "SelectNextOEImage", InputMathKind::COMMANDS, {0x6304, 0}},
    {76, "SelectOutOEImage", InputMathKind::COMMANDS, {0x6301, 0}},
    {77, "SelectInOEImage", InputMathKind::COMMANDS, {0x6300, 0}},
    {78, "ClarifyButtonOEImage", InputMathKind::COMMANDS, {0x7502, 0}},
    {79, "Keyboard1OEImage", InputMathKind::COMMANDS, {0x31, 0}},
    {80, "Keyboard2OEImage", InputMathKind::COMMANDS, {0x32, 0}},
    {81, "Keyboard3OEImage", InputMathKind::COMMANDS, {0x33, 0}},
    {82, "Keyboard4OEImage", InputMathKind::COMMANDS, {0x34, 0}},
    {83, "Keyboard5OEImage", InputMathKind::COMMANDS, {0x35, 0}},
    {84, "Keyboard6OEImage", InputMathKind::COMMANDS, {0x36, 0}},
    {85, "Keyboard8OEImage", InputMathKind::COMMANDS, {0x38, 0}},
    {86, "Keyboard0OEImage", InputMathKind::COMMANDS, {0x30, 0}},
    {87, "Keyboard9OEImage", InputMathKind::COMMANDS, {0x39, 0}},
    {88, "Keyboard7OEImage", InputMathKind::COMMANDS, {0x37, 0}},
    {89, "KeyboardTabOEImage", InputMathKind::COMMANDS, {0x9, 0}},
    {90, "KeyboardXOEImage", InputMathKind::COMMANDS, {0x78, 0}},
    {91, "KeyboardYOEImage", InputMathKind::COMMANDS, {0x79, 0}},
    {92, "KeyboardZOEImage", InputMathKind::COMMANDS, {0x7A, 0}},
    {93, "KeyboardAOEImage", InputMathKind::COMMANDS, {0x61, 0}},
    {94, "KeyboardBOEImage", InputMathKind::COMMANDS, {0x62, 0}},
    {95, "KeyboardCOEImage", InputMathKind::COMMANDS, {0x63, 0}},
    {96, "KeyboardSemiColonOEImage", InputMathKind::COMMANDS, {0x3B, 0}},
    {97, "KeyboardCommaOEImage", InputMathKind::COMMANDS, {0x2C, 0}},
    {98, "KeyboardDOEImage", InputMathKind::COMMANDS, {0x64, 0}},
}};

} // namespace

// Gives a view of the whole table in item order without copying it. The rows are static constants,
// so the span and pointers taken from it stay valid as long as the program runs.
std::span<const InputMathKey> InputMathKeys() {
    return KEYS;
}

// Turns the item into an index by subtraction and does not compare it with the row's own item
// number, so a row inserted, dropped or moved would shift the answers for its neighbours. The
// first row is item 8, so INPUT_MATH_FIRST_ITEM has to be 8 as well; item 45 then gives slot 37,
// the row with codes 0x3F and 0x78.
const InputMathKey* InputMathKeyOf(int32_t item) {
    const int32_t slot = item - INPUT_MATH_FIRST_ITEM;
    // Both ends are tested on the signed value. Item 7 gives slot -1, which would become a huge
    // index once cast to size_t; item 99 gives slot 91, one past the last listed row.
    if (slot < 0 || slot >= INPUT_MATH_KEY_COUNT) {
        return nullptr;
    }
    // Points into the static table, so the caller neither owns nor frees it.
    return &KEYS[static_cast<size_t>(slot)];
}

// The checks run from cheap to visible: first whether the item is a key at all, then whether there
// is something to work on, and only then is the notebook touched.
void InputMathKeyAction(int32_t item) {
    const InputMathKey* key = InputMathKeyOf(item);
    // An item outside the table ends here quietly, so it raises no alert even when nothing is
    // selected.
    if (key == nullptr) {
        return;
    }
    // Keys work on the notebook behind the keyboard: without a selection there they would
    // start rows nobody asked for.
    if (CurrentNotebook() == nullptr || SelectionEmpty()) {
        (void)xErrorAlert(NeedToSelectFirstError);
        // The press is dropped and not kept for later; after selecting something the user has to
        // press the key again.
        return;
    }
    // The kind decides how the codes are read. The 0x20 in the LogButtonOEImage row is a symbol
    // code for a function, not a character to type.
    if (key->kind == InputMathKind::FUNCTION) {
        // A function row uses its first code only: item 37 passes 0x100. The code goes on
        // unchanged and may be negative, as the -2 of item 33 is.
        ApplyFunctionToSelection(key->codes[0]);
        return;
    }
    // The order of the codes matters: item 39 sends 0x27 and then 0x71, so that the leading
    // character arrives before the letter it changes. The selection was tested once, before the
    // first code, and is not tested again between the two.
    for (const int32_t code : key->codes) {
        // A 0 fills the unused second place, so item 58 issues just 0x5223, the 2 by 3 matrix. It
        // also means that 0 itself can never be sent as a command from this table.
        if (code != 0) {
            DoCommand(code);
        }
    }
}

} // namespace qv

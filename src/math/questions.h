#pragma once

// The questions the engine asks the user while it works: declaring a name, naming a built-in
// symbol, choosing among transformation results, confirming a very large expansion, building
// the integral table. The
// records and answers are the engine's; the dialogs that ask them sit in a higher layer, which
// provides them (SeamDefault<Questions>).

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/seam.h"
#include "math/forward.h"

namespace qv {

// Data of the four declaration dialogs: the class proposed and chosen, the name shown, and
// the built-in meanings offered. A dialog closed without a button keeps the class proposed.
struct DeclareDialogRecord {
    int32_t kind = 2;
    MathObj name = nullptr;
    // Candidate built-in symbols (0 where there is none).
    std::array<int32_t, 3> codes{};
};

// Answers of the declaration dialogs.
constexpr int32_t DECLARE_FIRST_SYMBOL = 1;
constexpr int32_t DECLARE_STOP = 3;
constexpr int32_t DECLARE_SECOND_SYMBOL = 5;
constexpr int32_t DECLARE_THIRD_SYMBOL = 6;
constexpr int32_t DECLARE_KIND_1 = 11;
constexpr int32_t DECLARE_KIND_2 = 12;
constexpr int32_t DECLARE_KIND_5 = 15;

// Data of the two dialogs that name a built-in symbol.
constexpr size_t PREDEF_NAME_TEXT_SIZE = 256;
struct PredefNameRecord {
    int32_t code = 0;
    // The name in its typed form: an apostrophe and a letter stand for a special character.
    std::array<char, PREDEF_NAME_TEXT_SIZE> editText{};
};

// Answers of the confirm dialog.
constexpr int32_t PREDEF_CANCEL = 0;
constexpr int32_t PREDEF_ACCEPT = 1;
constexpr int32_t PREDEF_CHOOSE_OTHER = 2;

struct TransformAmbiguityRecord {
    // The expression being transformed, shown above the results. Not owned.
    MathObj original = nullptr;
    // The results on offer, in rule order. Not owned.
    std::vector<MathObj> results;
    // The index of the result shown in the first item.
    int32_t scroll = 0;
};

// Results shown at once, one per item.
constexpr int32_t TRANSFORM_ITEMS = 4;
// Answers: 0 cancels, 1 to 4 choose the result of that item, 5 and 6 page on and back.
constexpr int32_t TRANSFORM_CANCEL = 0;
constexpr int32_t TRANSFORM_FORWARD = 5;
constexpr int32_t TRANSFORM_BACKWARD = 6;

struct BigExpandRecord {
    // The expression about to be expanded, shown in the dialog. Not owned.
    MathObj expr = nullptr;
    // In and out: the "don't ask again" check box.
    int32_t dontAsk = 0;
    // Whether the numeric expansion button is offered.
    bool numericAllowed = false;
};

// Answers of the question.
constexpr int32_t BIG_EXPAND_NO = 0;
constexpr int32_t BIG_EXPAND_YES = 1;
constexpr int32_t BIG_EXPAND_NUMERICALLY = 2;

// Each question runs its dialog and gives the dialog's answer.
class Questions {
public:
    Questions() = default;
    virtual ~Questions() = default;
    Questions(const Questions&) = delete;
    Questions& operator=(const Questions&) = delete;
    Questions(Questions&&) = delete;
    Questions& operator=(Questions&&) = delete;

    // Declaring a name, offered no, one, two or three built-in meanings.
    virtual int32_t declareName(DeclareDialogRecord& record) = 0;
    virtual int32_t declareSpecialName(DeclareDialogRecord& record) = 0;
    virtual int32_t declareSpecialName2(DeclareDialogRecord& record) = 0;
    virtual int32_t declareSpecialName3(DeclareDialogRecord& record) = 0;
    virtual int32_t confirmPredefName(PredefNameRecord& record) = 0;
    virtual int32_t choosePredefName(PredefNameRecord& record) = 0;
    virtual int32_t chooseTransformResult(TransformAmbiguityRecord& record) = 0;
    virtual int32_t confirmBigExpand(BigExpandRecord& record) = 0;
    // Whether to build the integral table now: 0 declines.
    virtual int32_t confirmLoadIntegralTable() = 0;
};

template <>
struct SeamDefault<Questions> {
    static Questions& instance();
};

} // namespace qv

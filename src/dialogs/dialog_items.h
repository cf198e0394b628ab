#pragma once

// The items dialogs draw themselves: the expression a dialog is about, the picture that marks
// the kind of question, and objects the user picks by pressing them. Every handler first
// checks that its own dialog holds the running record, so an item never reads another
// dialog's data.

#include <array>
#include <cstdint>

#include "math/forward.h"

namespace qv {

class oGraphPort;
class oWidget;

// The objects of the information dialogs in item order (item index 1 first); null where the
// variable has no such object. Not owned.
constexpr int32_t INFO_OBJECTS = 7;
struct InfoObjectsRecord {
    std::array<MathObj, INFO_OBJECTS> objects{};
};

// Where a pressable item finds its object.
enum class ChoiceKind : uint8_t {
    // The transformation candidates: first shown + index (TransformAmbiguityRecord).
    EXPR_LIST,
    // The information object of that index (InfoObjectsRecord).
    INFO_OBJECT,
    // The dialog object itself.
    DIALOG_OBJECT,
};

struct ChoiceItem {
    int32_t dialogRid = 0;
    ChoiceKind kind = ChoiceKind::DIALOG_OBJECT;
    // A press released over the item ends the dialog with index + 1.
    int32_t index = 0;
};

// The dialog object for a runner's run: set on entry, the previous one put back on return.
class DialogObjScope {
public:
    explicit DialogObjScope(MathObj obj);
    ~DialogObjScope();
    DialogObjScope(const DialogObjScope&) = delete;
    DialogObjScope& operator=(const DialogObjScope&) = delete;
    DialogObjScope(DialogObjScope&&) = delete;
    DialogObjScope& operator=(DialogObjScope&&) = delete;

private:
    MathObj previous = nullptr;
};

// The object the item shows now; null when there is none (nothing drawn, presses ignored).
[[nodiscard]] MathObj ChoiceItemObject(const ChoiceItem& item);
// Draws obj centred in the port; nothing for null.
void DrawItemObject(oGraphPort& port, MathObj obj);

// The item messages of the three families, given the item's port.
void ExpressionItemMessage(int32_t dialogRid, oGraphPort& port, int32_t message);
void PictureItemMessage(int32_t pictureRid, oGraphPort& port, int32_t message);
void ChoiceItemMessage(const ChoiceItem& item, oWidget& port, int32_t message);

// Handlers of the items, named after them.
void BigExpandmyExprHandler(int32_t message);
void TransformAmbiguityOriginalHandler(int32_t message);
void DeclareNormalmyExprHandler(int32_t message);
void DeclareSpecialmyExprHandler(int32_t message);
void DeclareSpecial2myExprHandler(int32_t message);
void DeclareSpecial3myExprHandler(int32_t message);
void GetInfoExpressionHandler(int32_t message);

void TransformAmbiguityBox1Handler(int32_t message);
void TransformAmbiguityBox2Handler(int32_t message);
void TransformAmbiguityBox3Handler(int32_t message);
void TransformAmbiguityBox4Handler(int32_t message);
void MoreVarInfoDeclarationHandler(int32_t message);
void MoreVarInfoDefinitionHandler(int32_t message);
void MoreVarInfoRangeMinHandler(int32_t message);
void MoreVarInfoRangeMaxHandler(int32_t message);
void MoreVarInfoIncrementHandler(int32_t message);
void MoreVarInfoOrderHandler(int32_t message);
void MoreContigInfoProp1Handler(int32_t message);
void MoreContigInfoProp2Handler(int32_t message);
void MoreContigInfoProp3Handler(int32_t message);
void MoreContigInfoProp4Handler(int32_t message);
void MoreContigInfoProp5Handler(int32_t message);
void MoreContigInfoProp6Handler(int32_t message);
void MoreContigInfoProp7Handler(int32_t message);
void MorePdefInfoPDefNameHandler(int32_t message);

} // namespace qv

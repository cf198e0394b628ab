// The engine's questions, asked through their dialogs.

#include "dialogs/big_expand_dialog.h"
#include "dialogs/name_dialogs.h"
#include "dialogs/transform_dialog.h"
#include "math/questions.h"
#include "x11/app_dialogs.h"

namespace qv {
namespace {

// Answers each question of the engine by running the matching dialog. The caller's record goes
// through by reference, so what the dialog writes there reaches the engine, and the runner's
// result is returned unchanged. The class keeps no state between questions.
class DialogQuestions final : public Questions {
public:
    int32_t declareName(DeclareDialogRecord& record) override {
        return RunDeclareNormalDialog(record);
    }
    int32_t declareSpecialName(DeclareDialogRecord& record) override {
        return RunDeclareSpecialDialog(record);
    }
    int32_t declareSpecialName2(DeclareDialogRecord& record) override {
        return RunDeclareSpecial2Dialog(record);
    }
    int32_t declareSpecialName3(DeclareDialogRecord& record) override {
        return RunDeclareSpecial3Dialog(record);
    }
    int32_t confirmPredefName(PredefNameRecord& record) override {
        return RunConfirmPredefNameDialog(record);
    }
    int32_t choosePredefName(PredefNameRecord& record) override {
        return RunChoosePredefNameDialog(record);
    }
    int32_t chooseTransformResult(TransformAmbiguityRecord& record) override {
        return RunTransformAmbiguityDialog(record);
    }
    int32_t confirmBigExpand(BigExpandRecord& record) override {
        return RunBigExpandDialog(record);
    }
    // This question has no record to fill: the runner gets null, and its result is the whole
    // answer.
    int32_t confirmLoadIntegralTable() override { return RunLoadIntTablesDialog(nullptr); }
};

} // namespace

Questions& SeamDefault<Questions>::instance() {
    // Built at the first call and kept until the program ends, so the reference handed out stays
    // valid.
    static DialogQuestions questions;
    return questions;
}

} // namespace qv

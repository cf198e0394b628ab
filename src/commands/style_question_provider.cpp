// The font, size and style question, asked through its dialog.

#include "commands/pref_dialogs.h"
#include "editor/style_question.h"

namespace qv {
namespace {

static_assert(FSS_ANSWER_CANCEL == PREF_CANCEL && FSS_ANSWER_OK == PREF_OK,
              "the question answers with its dialog's buttons");

class FSSDialogQuestion final : public StyleQuestion {
public:
    int32_t askFontSizeStyle(FSSRecord& record) override { return RunFSSDialog(record); }
};

} // namespace

StyleQuestion& SeamDefault<StyleQuestion>::instance() {
    static FSSDialogQuestion question;
    return question;
}

} // namespace qv

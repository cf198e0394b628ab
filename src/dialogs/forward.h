#pragma once

// Forward declarations of the dialog runners and their records.

namespace qv {

struct AboutRecord;
struct AlertRecord;
struct BigExpandRecord;
struct ChangeLanguageRecord;
struct DeclareDialogRecord;
class DialogRunnerProvider;
struct PicturePageRecord;
struct PredefNameRecord;
struct QuestionRecord;
struct UidCallbackEntry;
struct WebSurfErrorRecord;

} // namespace qv

#pragma once

// Runners of the application's alert, question and information dialogs. Each opens its
// dialog (0 at once when it cannot), keeps the record in _dialogData, resets its labels,
// asks for its pictures' ports, fills its texts, runs the modal loop and answers its result.

#include <cstdint>

namespace qv {

class oDlgWidget;

// The alerts: the port of the alert's picture.
struct AlertRecord {
    oDlgWidget* iconPort = nullptr;
};
// About: the port of its picture.
struct AboutRecord {
    oDlgWidget* picturePort = nullptr;
};
// The replace question: the port of its picture.
struct QuestionRecord {
    oDlgWidget* picturePort = nullptr;
};
// The notice that no browser started: the address, editable, in and out.
struct WebSurfErrorRecord {
    char url[256] = {};
};
// An information page: the port of each picture item, in the page's slot order.
constexpr int PICTURE_PAGE_SLOTS = 16;
struct PicturePageRecord {
    oDlgWidget* slots[PICTURE_PAGE_SLOTS] = {};
};

// 1 (OK), 0 when it cannot be opened or is closed.
int32_t RunxErrorDialog(AlertRecord* record);
int32_t RunxInfoDialog(AlertRecord* record);
int32_t RunxoContextHelpDialog(void* record);
// 1 replace, 0 anything else.
int32_t RunxReplaceFileDialog(QuestionRecord* record);
// 1 go on to the help page, 0 not now.
int32_t RunWebSurfDialog(void* record);
// 1; the edited address comes back in the record.
int32_t RunWebSurfErrorDialog(WebSurfErrorRecord* record);
// 1 OK, 2 the acknowledgements.
int32_t RunAboutDialog(AboutRecord* record);
int32_t RunAckDialog(PicturePageRecord* record);
// 1 build the integral table now, 0 not now; the record is not used.
int32_t RunLoadIntTablesDialog(void* record);
} // namespace qv

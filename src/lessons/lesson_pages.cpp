#include "lessons/lesson_pages.h"

#include "dialogs/dialog_items.h"
#include "x11/dialog.h"
#include "x11/dialog_item.h"
#include "x11/resources.h"

namespace qv {
namespace {

struct SlotOf {
    const LessonPage* page = nullptr;
    size_t slot = 0;
};

// The page and slot of user item `itemRid`; no page when no page has the item.
SlotOf FindSlot(int32_t itemRid) {
    for (const LessonPage& page : xLessonPages()) {
        for (size_t i = 0; i < page.slots.size(); ++i) {
            if (page.slots[i].itemRid == itemRid) {
                return {&page, i};
            }
        }
    }
    return {};
}

// The port in the handled item's slot, while its own page runs; null otherwise.
oDlgWidget* SlotPort(const SlotOf& found) {
    if (found.page == nullptr) {
        return nullptr;
    }
    const auto* record = static_cast<const LessonPageRecord*>(xDialogDataOf(found.page->dialogRid));
    return record != nullptr ? record->slots.at(found.slot) : nullptr;
}

} // namespace

const LessonPage* xLessonPage(std::string_view name) {
    for (const LessonPage& page : xLessonPages()) {
        if (name == page.name) {
            return &page;
        }
    }
    return nullptr;
}

int32_t ShowLessonPage(const LessonPage& page, LessonPageRecord& record) {
    _WidgetRec* dialog = xOpenDialog(page.dialogRid);
    if (dialog == nullptr) {
        return 0;
    }
    xSetDefaultButton(dialog, page.okRid);
    // The record is the page's only while the page runs; a nested page puts this one back.
    const DialogDataScope scope(&record, page.dialogRid);
    for (const int32_t label : page.labels) {
        (void)xResetItemText(label);
    }
    for (size_t i = 0; i < page.slots.size(); ++i) {
        record.slots.at(i) = xGetDlgWidget(page.slots[i].itemRid);
    }
    return xModalDialog(dialog) == 1 ? 1 : 0;
}

void LessonPictureHandler(int32_t message) {
    if (message != ItemDraw) {
        return;
    }
    const SlotOf found = FindSlot(xHandledItemRid());
    oDlgWidget* port = SlotPort(found);
    if (port == nullptr) {
        return;
    }
    const LessonSlot& slot = found.page->slots[found.slot];
    if (slot.kind == LessonItemKind::PICTURE && slot.pictureRid != 0) {
        xDrawImageRes(*port, slot.pictureRid);
    }
}

void LessonExprItemHandler(int32_t message) {
    const SlotOf found = FindSlot(xHandledItemRid());
    if (oDlgWidget* port = SlotPort(found)) {
        ExpressionItemMessage(found.page->dialogRid, *port, message);
    }
}

} // namespace qv

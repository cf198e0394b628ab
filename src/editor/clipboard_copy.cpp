/*
 * Puts the selected content on the clipboard as a picture, as text, or as text together with
 * expression code. kCopySelection first gathers copies from all records into one temporary string
 * and builds each form from that, so the edited tree is only read. When nothing was gathered, or
 * the clipboard does not open, nothing is stored.
 */
#include "editor/clipboard_copy.h"

#include <memory>
#include <string>
#include <utility>

#include "base/assert_log.h"
#include "editor/expr.h"
#include "editor/expr_code.h"
#include "editor/expr_pixmap.h"
#include "editor/selection.h"
#include "editor/text_catalog.h"
#include "editor/text_generate.h"
#include "editor/text_items.h"
#include "framework/colour.h"
#include "x11/clip_store.h"
#include "x11/clipboard.h"
#include "x11/pixmap.h"

namespace qv {

namespace {

// Copies of every record's content, in table order, in one plain string.
Owned<eSimpString> CollectSelection(const eEditContext& context) {
    Owned<eSimpString> s = eNewEmptyString();
    eString* string = s.get();
    for (const eSelection& record : context.records()) {
        if (record.owner == nullptr) {
            continue;
        }
        OwnedItem part = record.owner->extract(record);
        // A record with an empty range may give no item, as eAsian::extract does.
        if (part == nullptr) {
            continue;
        }
        string = eStringSplice(string, string->slotCount(), string->slotCount(), std::move(part));
    }
    // A string no container holds is spliced in place.
    QV_CHECK(string == s.get(), "kCopySelection");
    return s;
}

ExprBackground BackgroundOf(const eEditContext& context) {
    return ExprBackground{context.background, context.noBackground != 0};
}

void StorePicture(oPixMap* picture) {
    // The null test comes first, so the clipboard is not opened with nothing to store.
    if (picture == nullptr || !xClipboardOpen()) {
        return;
    }
    xClipboardPutPixMap(picture);
    (void)xClipboardClose();
}

} // namespace

void kCopySelection(bool /*forCut*/, bool asPicture, bool withCode) {
    if (_editContext == nullptr) {
        return;
    }
    Owned<eSimpString> s = CollectSelection(*_editContext);
    if (s->slotCount() == 0) {
        return;
    }
    const ExprBackground background = BackgroundOf(*_editContext);
    // A lone picture is stored as itself, whatever asPicture and withCode say.
    if (s->slotCount() == 1 && s->getSlot(0) != nullptr && s->getSlot(0)->isPicture()) {
        StorePicture(static_cast<eUFO*>(s->getSlot(0))->picture.get());
        return;
    }
    if (asPicture) {
        const oColor colour{background.rgb[0], background.rgb[1], background.rgb[2], 0};
        std::unique_ptr<oPixMap> picture = xExprToPixMap(*s, colour, background.none);
        StorePicture(picture.get());
        return;
    }
    // Both texts are made before the clipboard opens, so it is held only while finished data is
    // stored.
    std::string code = etExprCodeText(*s, "\n", background, /*picturePng=*/true,
                                      /*selfContained=*/false);
    etLoadCatalog(_textCatalog);
    std::string text = etGenerate(*s, background, _textCatalog);
    if (!xClipboardOpen()) {
        return;
    }
    if (withCode) {
        xClipboardPutData(std::move(code), CLIP_KIND_EXPR_CODE);
    }
    xClipboardPutData(std::move(text), CLIP_KIND_TEXT);
    (void)xClipboardClose();
}

} // namespace qv

/*
 * Stands in for the clipboard with one in-memory slot per kind of content, and counts reads,
 * writes and closes for tests to check. Opens may nest: the outermost one empties the slots and
 * counts as the write, and only its matching close is counted.
 */
#include "support/stub_clipboard.h"

#include <utility>

#include "x11/clip_replies.h"
#include "x11/clip_store.h"
#include "x11/pixmap.h"

namespace qv::test {

StubClipboard::StubClipboard()
    : scope(*this) {
}

StubClipboard::~StubClipboard() = default;

bool StubClipboard::open() {
    if (nesting++ == 0) {
        clear();
        ++writes;
    }
    return true;
}

void StubClipboard::putData(std::string bytes, int32_t kind) {
    // Any kind other than these two lands in the text slot.
    std::optional<std::string>& slot = kind == CLIP_KIND_EXPR_CODE ? exprCode
                                       : kind == CLIP_KIND_ROWS    ? rows
                                                                   : text;
    // The first value put since the last clearing stays; later ones of that kind are dropped.
    if (!slot) {
        slot = std::move(bytes);
    }
}

void StubClipboard::putPixMap(oPixMap* source) {
    if (source != nullptr && picture == nullptr) {
        picture = source->duplicate();
    }
}

bool StubClipboard::close() {
    // A close without an open changes nothing, so the nesting never goes negative.
    if (nesting > 0 && --nesting == 0) {
        ++closes;
    }
    return true;
}

void StubClipboard::clear() {
    text.reset();
    exprCode.reset();
    rows.reset();
    picture.reset();
}

void StubClipboard::getTypes(int32_t& flags) {
    ++reads;
    flags = (text ? CLIP_HAS_TEXT : 0) | (exprCode ? CLIP_HAS_EXPR_CODE : 0) |
            (rows ? CLIP_HAS_ROWS : 0) | (picture != nullptr ? CLIP_HAS_PICTURE : 0);
}

std::optional<std::string> StubClipboard::getText() {
    ++reads;
    return text;
}

std::optional<std::string> StubClipboard::getRows() {
    ++reads;
    return rows;
}

std::optional<std::string> StubClipboard::getExprCode() {
    ++reads;
    return exprCode;
}

std::unique_ptr<oPixMap> StubClipboard::getPixMap() {
    ++reads;
    // The caller gets a duplicate of its own, so the stored picture can be read again.
    return picture != nullptr ? picture->duplicate() : nullptr;
}

} // namespace qv::test

#include "editor/typed_text.h"

#include <cstddef>

#include "editor/edit_commands.h"
#include "editor/selection.h"
#include "editor/text_items.h"
#include "x11/help.h"
#include "x11/key_table.h"

namespace qv {

namespace {

constexpr uint8_t FIRST_TYPED_PRINTABLE = 32;
constexpr uint8_t FIRST_HIGH = 128;
constexpr uint8_t CARRIAGE_RETURN = 13;
constexpr uint8_t LINE_FEED = 10;
constexpr int32_t BYTE_SHIFT = 8;
// The script classes whose text is multibyte.
constexpr char JAPANESE_SCRIPT = 'j';
constexpr char ASIAN_SCRIPT = 'a';

// Ends the batch even when a keystroke throws, so later commands draw and snapshot again.
// Ending it shows the edited text again, which lays it out and so polls for Escape: on the
// way out without an error `end` does it, where an Escape or a failure reaches the command.
class BatchScope {
public:
    BatchScope() { kBeginEditBatch(); }
    void end() {
        ended = true;
        // The batch left its words unmerged: the typed run joins its neighbours now.
        _editBatch = false;
        eMergeAdjacentWords();
        kEndEdit();
    }
    ~BatchScope() {
        if (ended) {
            return;
        }
        _editBatch = false;
        try {
            kEndEdit();
        } catch (...) {
            // The keystroke's error is on its way to the command; the text is shown again
            // at the next redraw.
        }
    }
    BatchScope(const BatchScope&) = delete;
    BatchScope& operator=(const BatchScope&) = delete;
    BatchScope(BatchScope&&) = delete;
    BatchScope& operator=(BatchScope&&) = delete;

private:
    bool ended = false;
};

} // namespace

int32_t kKeyCommand(int32_t key) {
    if (key < 0 || static_cast<size_t>(key) >= _keyTable.size()) {
        return 0;
    }
    return _keyTable[static_cast<size_t>(key)];
}

void kTypeText(std::string_view bytes, bool multibyte) {
    if (_editContext == nullptr || _editContext->root == nullptr || bytes.empty()) {
        return;
    }
    BatchScope batch;
    const size_t n = bytes.size();
    for (size_t i = 0; i < n; ++i) {
        const auto b = static_cast<uint8_t>(bytes[i]);
        if (b < FIRST_TYPED_PRINTABLE) {
            if (b == CARRIAGE_RETURN && i + 1 < n &&
                static_cast<uint8_t>(bytes[i + 1]) == LINE_FEED) {
                ++i;
            }
            continue;
        }
        if (b >= FIRST_HIGH && multibyte) {
            // Never read past the text: a lone lead byte at the end has no character.
            if (i + 1 >= n) {
                break;
            }
            const auto next = static_cast<uint8_t>(bytes[i + 1]);
            ++i;
            eAsianKeystroke(static_cast<uint16_t>((next << BYTE_SHIFT) | b));
            continue;
        }
        (void)kEditCommand(kKeyCommand(b), UNDO_ALWAYS);
    }
    batch.end();
}

bool kMultibyteInterface() {
    const char script = xHelpScriptClass();
    return script == JAPANESE_SCRIPT || script == ASIAN_SCRIPT;
}

void kTypeText(std::string_view bytes) {
    kTypeText(bytes, kMultibyteInterface());
}

} // namespace qv

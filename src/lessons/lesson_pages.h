#pragma once

// The pages of the guided lessons: small modal dialogs with labels, pictures, a go-on button
// and mostly a stop button. Each page's runner (RunA11Dialog and the rest, generated from the
// page table with the table itself) stores the ports of the page's user items in the page's
// record; the items' handlers draw from there.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace qv {

class oDlgWidget;

// The most user items a page has (its record has one slot each).
constexpr size_t LESSON_SLOTS_MAX = 45;

// One slot per user item of the page, in the page's slot order. The ports belong to the item
// widgets; the lesson's script owns the record for as long as it runs.
struct LessonPageRecord {
    std::array<oDlgWidget*, LESSON_SLOTS_MAX> slots{};
};

enum class LessonItemKind : uint8_t {
    // Shows one fixed picture.
    PICTURE,
    // Shows the dialog object the lesson sets up before the page.
    EXPRESSION,
};

struct LessonSlot {
    int32_t itemRid = 0;
    // 0 for an expression item, and for a picture not in the image table yet.
    int32_t pictureRid = 0;
    // The picture's resource name; null for an expression item.
    const char* picture = nullptr;
    LessonItemKind kind = LessonItemKind::PICTURE;
};

struct LessonPage {
    const char* name = nullptr;
    int32_t dialogRid = 0;
    int32_t okRid = 0;
    // 0 when the page has only its go-on button.
    int32_t stopRid = 0;
    std::span<const int32_t> labels;
    std::span<const LessonSlot> slots;
};

// Every page in lesson and page order (generated from the interface description).
[[nodiscard]] std::span<const LessonPage> xLessonPages();
// The page named `name` (A11, H101); null when there is none.
[[nodiscard]] const LessonPage* xLessonPage(std::string_view name);

// Shows the page: opens its dialog (0 at once when it cannot be), resets its labels, stores
// its items' ports in `record` and runs it. 1 for the go-on button, 0 for stop or a close.
int32_t ShowLessonPage(const LessonPage& page, LessonPageRecord& record);

// The handler of every picture item: on ItemDraw draws the item's picture into the port of
// its slot of the running page's record; a press does nothing.
void LessonPictureHandler(int32_t message);
// The handler of the pages' expression items: the dialog object, centred, from the slot's port.
void LessonExprItemHandler(int32_t message);

} // namespace qv

#pragma once

// The display string: a paragraph with a width, an alignment, a vertical mode and ten tab
// stops, and the line table its layout leaves behind.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "editor/expr.h"
#include "framework/colour.h"
#include "framework/object.h"

namespace qv {

class oPixMap;

constexpr int32_t TAB_STOP_COUNT = 10;
// A stop packs its position in points in bits 3-15 and its kind in bits 0-2.
constexpr uint16_t TAB_KIND_MASK = 0x7;
constexpr int32_t TAB_POSITION_SHIFT = 3;
constexpr int32_t TAB_POSITION_UNSET = 8191;
constexpr uint16_t TAB_STOP_UNSET = 0xFFF8;
constexpr int32_t PARAGRAPH_DEFAULT_WIDTH = 300;
constexpr uint8_t VERTICAL_REFERENCE_LINES = 3;

enum class TabKind : uint8_t { LEFT = 0, CENTRED = 1, RIGHT = 2, DECIMAL = 3, RELATION = 4 };
enum class RulerUnits : uint8_t { INCHES = 0, CENTIMETRES = 1, POINTS = 2, PICAS = 3 };
// The ruler units of the current notebook's fonts.
extern RulerUnits _rulerUnits;

[[nodiscard]] constexpr uint16_t eTabStop(int32_t position, int32_t kind) {
    return static_cast<uint16_t>((position << TAB_POSITION_SHIFT) | (kind & TAB_KIND_MASK));
}
[[nodiscard]] constexpr int32_t eTabPosition(uint16_t stop) {
    return stop >> TAB_POSITION_SHIFT;
}
[[nodiscard]] constexpr int32_t eTabKind(uint16_t stop) {
    return stop & TAB_KIND_MASK;
}

// The line table of a paragraph: one entry per line and an end entry.
class eDxStringInfo final : public oObject {
public:
    eDxStringInfo() = default;
    [[nodiscard]] oObject* clone() const override;
    struct Line {
        int32_t firstItem = 0;
        int32_t top = 0;
    };
    [[nodiscard]] int32_t lineCount() const {
        return lines.empty() ? 0 : static_cast<int32_t>(lines.size()) - 1;
    }
    std::vector<Line> lines;
};

class eDxString final : public eString {
public:
    // A paragraph of n empty slots; with a model its settings are copied and it joins the
    // model's ring.
    eDxString(int32_t slotCount, const eDxString* model);
    ~eDxString() override;
    eDxString(const eDxString&) = delete;
    eDxString& operator=(const eDxString&) = delete;
    eDxString(eDxString&&) = delete;
    eDxString& operator=(eDxString&&) = delete;

    [[nodiscard]] bool isDxString() const override { return true; }
    [[nodiscard]] OwnedItem extract(const eSelection& selection) const override;
    void invalidate() override;
    void encode(ExprCodeWriter& writer) const override;
    void layout() override;
    void rescale() override;
    void draw() override;
    void selectionRect(const eSelection& selection) const override;
    void pickAt(oPoint a, oPoint b, eSelection& out) override;
    // The settings a paragraph made from this one as model takes.
    void copySettingsFrom(const eDxString& model);

    uint8_t verticalMode = VERTICAL_REFERENCE_LINES;
    uint8_t alignment = 0;
    uint8_t inheritRuler = 0;
    uint8_t rulerInherited = 0;
    int32_t width = PARAGRAPH_DEFAULT_WIDTH;
    std::unique_ptr<eDxStringInfo> lineTable;
    // The drawn paragraph, kept until the next invalidate, and what it was drawn with: a
    // pane of other colours, options or resolution draws it anew.
    std::unique_ptr<oPixMap> cachedPicture;
    struct CachedDrawing {
        oColor fore;
        oColor back;
        std::array<uint8_t, 4> options{};
        int32_t resolution = 0;
    };
    CachedDrawing cachedFor;
    std::array<uint16_t, TAB_STOP_COUNT> tabStops{};

protected:
    [[nodiscard]] OwnedItem cloneEmpty() const override;
    [[nodiscard]] Owned<eString> newForReplace(int32_t slotCount) const override;

private:
    eDxString(const eDxString& source, int32_t slotCount);
    friend class ObjectMaker;
};

// The paragraph's line width in device units: its width in points at the measuring port's
// resolution and the line scale.
[[nodiscard]] int32_t eLineWidth(const eDxString& p);
// The line an item is aligned on within its line, from its top, by vertical mode.
[[nodiscard]] int32_t eAlignOffset(const eExpr& item, int32_t verticalMode);
// A selection across lines: first-line inset and height, last-line inset and height.
extern std::array<int32_t, 4> _lineInsets;

// The six default stops for the current ruler units, the other four unset.
[[nodiscard]] std::array<uint16_t, TAB_STOP_COUNT> eDefaultTabStops();
// A display string inserted into a plain one: the result is a display string built from
// the inserted one's settings holding the items of both.
[[nodiscard]] eString* eDxSpliceIntoPlain(eString* string, int32_t from, int32_t to,
                                          Owned<eString> insert);

} // namespace qv

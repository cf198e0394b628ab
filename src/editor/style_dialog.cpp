/*
 * Runs the font, size and style dialog over the current selection. The styles of the selection
 * records are gathered into one style, which fills a dialog record; an accepted record is read
 * back into that style. The outcome is made current through tsSetCurrentStyle, and applying it to
 * the text is left to the caller. Relative sizes are shown as totals but read back as changes, so
 * filling and reading must use the same shown style.
 */
#include "editor/style_dialog.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/string_resources.h"
#include "editor/selection.h"
#include "editor/style_apply.h"
#include "editor/style_description.h"
#include "editor/style_gather.h"
#include "editor/style_question.h"
#include "editor/text_style.h"
#include "gen/rids.h"
#include "x11/dialog.h"
#include "x11/font_family.h"

namespace qv {
namespace {

constexpr int32_t DECIMAL_RADIX = 10;
// The whole of a size text, however long.
constexpr int32_t WHOLE_TEXT = 32000;
// Choices above this are no value the dialog offers: they show as 0.
constexpr uint8_t HIGHEST_CHOICE = 5;
// A measure mode with this bit is one the dialog does not offer.
constexpr uint8_t MEASURE_HIGH_BIT = 0x40;
// Results of the dialog that ask for it again.
constexpr int32_t RUN_AGAIN = 2;

int32_t Choice(uint8_t value) {
    return value > HIGHEST_CHOICE ? 0 : value;
}

uint8_t ChoiceValue(int32_t choice) {
    return static_cast<uint8_t>(choice < 0 || choice > HIGHEST_CHOICE ? 0 : choice);
}

int32_t TypedNumber(const char* text) {
    // Text without a leading number gives 0, and anything after the digits is ignored. The clamp
    // is done on the long, before the cast could lose high bits.
    const long n = std::strtol(text, nullptr, DECIMAL_RADIX);
    return static_cast<int32_t>(
        std::clamp(n, -static_cast<long>(WHOLE_TEXT), static_cast<long>(WHOLE_TEXT)));
}

bool IsRelative(int32_t size) {
    // SIZE_UNCHANGED itself counts as relative, with zero steps, so the dialog shows it as 0 in
    // the larger mode.
    return size < 0 && size != SIZE_MIXED && size != SIZE_NO_STYLE;
}

} // namespace

void tsInitFSSDialogItems() {
    (void)xSetItemText(rid_FSSLegend, xGetResString(rid_FSSChangeString));
    xSelectEditText(rid_FSSSize, 0, WHOLE_TEXT);
}

void tsFillFSSRecord(const TextStyle& s, FSSRecord& record) {
    const std::string_view name = s.name();
    const bool noFamily = name.empty() || name == FONT_UNCHANGED || name == FONT_MIXED;
    record.family.fill('\0');
    if (!noFamily) {
        // Copying writes no terminator, so the zero fill above and the byte held back here keep
        // the family name terminated even when it is cut.
        name.copy(record.family.data(), std::min(name.size(), record.family.size() - 1));
    }
    record.sameFamily = noFamily ? 1 : 0;
    if (IsRelative(s.size)) {
        const int32_t steps = s.size - SIZE_UNCHANGED;
        record.sizeMode = steps < 0 ? FSS_SMALLER : FSS_LARGER;
        (void)std::snprintf(record.size.data(), record.size.size(), "%d",
                            steps < 0 ? -steps : steps);
    } else {
        record.sizeMode = FSS_POINTS;
        (void)std::snprintf(record.size.data(), record.size.size(), "%hd",
                            static_cast<short>(s.size));
    }
    record.boldChange = Choice(s.fields[FIELD_BOLD]);
    record.italicChange = Choice(s.italicMode());
    record.underlineChange = Choice(s.fields[FIELD_UNDERLINE]);
    record.squeezeChange = (s.flags & MEASURE_HIGH_BIT) != 0 ? 0 : Choice(s.measureMode());
}

void tsReadFSSRecord(const FSSRecord& record, const TextStyle& shown, TextStyle& s) {
    // The family stays unchanged when the user kept it, when no row is selected, or when the
    // selected row has an empty name.
    const std::string family =
        record.sameFamily == 0 && record.selectedRow >= 0 ? xGetFontName(record.selectedRow) : "";
    s.setName(family.empty() ? std::string_view(FONT_UNCHANGED) : std::string_view(family));
    const int32_t typed = TypedNumber(record.size.data());
    if (record.sizeMode == FSS_POINTS) {
        s.size = tsClampPointSize(typed);
    } else {
        // The dialog showed the total steps; the style keeps only the change from them.
        const int32_t shownSteps = IsRelative(shown.size) ? shown.size - SIZE_UNCHANGED : 0;
        const int32_t steps = record.sizeMode == FSS_SMALLER ? -typed : typed;
        // If +3 was shown and the user enters 5 larger, the style gets 5 - 3 = +2; leaving 3 gives
        // SIZE_UNCHANGED. The limit therefore applies to the change, not to the total.
        s.size = tsClampRelativeSize(SIZE_UNCHANGED + steps - shownSteps);
    }
    const uint8_t italic = ChoiceValue(record.italicChange);
    const uint8_t measure = ChoiceValue(record.squeezeChange);
    // The flags are rebuilt from the two answers, and only FLAGS_KEPT_BIT survives from the old
    // value.
    s.flags =
        static_cast<uint8_t>((measure << MEASURE_MODE_SHIFT) | italic | (s.flags & FLAGS_KEPT_BIT));
    s.fields[FIELD_BOLD] = ChoiceValue(record.boldChange);
    s.fields[FIELD_UNDERLINE] = ChoiceValue(record.underlineChange);
    // The field follows the mode stored in the flags: every mode but upright, the letter modes
    // included, counts as on.
    s.fields[FIELD_ITALIC] = italic != ITALIC_UPRIGHT ? FIELD_ON : FIELD_OFF;
}

int32_t tsRunFSSDialog() {
    // With no context or no records this stays the unchanged style, and the dialog still runs.
    TextStyle style = tsUnchangedStyle();
    if (_editContext != nullptr) {
        bool first = true;
        for (const eSelection& record : _editContext->records()) {
            tsGatherStyle(record, style, first, /*compareNamed=*/true);
            first = false;
        }
    }
    // Mixed marks are removed before the record is filled, so a selection that differs in some
    // part starts there as unchanged.
    tsMixedToUnchanged(style);
    FSSRecord record;
    tsFillFSSRecord(style, record);
    int32_t result = RUN_AGAIN;
    // The record is not refilled between rounds, so each new round starts from the record as the
    // last one left it.
    while (result >= RUN_AGAIN) {
        result = seam<StyleQuestion>().askFontSizeStyle(record);
    }
    // Any other result below RUN_AGAIN counts as cancelled. The gathered style still becomes
    // current, and the plain setting is switched off as it is on acceptance.
    if (result != FSS_ANSWER_OK) {
        tsSetCurrentStyle(style, /*plain=*/false);
        return FSS_CANCELLED;
    }
    const TextStyle shown = style;
    tsReadFSSRecord(record, shown, style);
    tsSetCurrentStyle(style, /*plain=*/false);
    return FSS_ACCEPTED;
}

} // namespace qv

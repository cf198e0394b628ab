#pragma once

// The font, size and style command: the dialog starts from the style of the selection and
// its answer becomes the dialog style that the editing command applies.

#include <cstdint>

namespace qv {

struct FSSRecord;
struct TextStyle;

// tsRunFSSDialog's answers.
constexpr int32_t FSS_ACCEPTED = 33;
constexpr int32_t FSS_CANCELLED = 0;

// Sets the dialog's heading and selects the whole size text, so typing replaces it.
void tsInitFSSDialogItems();
// Runs the dialog over the style of every selection record; 33 when it was accepted (the
// dialog style then holds the answer), 0 when it was cancelled. Either way the dialog style
// is made current.
int32_t tsRunFSSDialog();
// The dialog's record for style `s`, and `s` changed by an accepted record (`shown` is the
// style the record was filled from). Each clamp of the size rings the bell.
void tsFillFSSRecord(const TextStyle& s, FSSRecord& record);
void tsReadFSSRecord(const FSSRecord& record, const TextStyle& shown, TextStyle& s);

} // namespace qv

#pragma once

// Building an editor string item by item, for the conversion of math objects.

#include <cstdint>
#include <string_view>

#include "editor/forward.h"

namespace qv {

// The string being built, held by the caller's handle; each append replaces it by the grown
// string (the same string when no container holds it).
extern eSimpString* _buildString;
// The colour every appended item takes.
extern uint8_t _buildColour;
// Chooses the bracket kind of eAppendFenced; the converter resets and steps it.
extern int32_t _fenceCycle;

// A run appended by eAppendText holds at most this many characters.
constexpr size_t BUILD_RUN_MAX = 11;

void eAppendToBuild(OwnedItem item);
void eAppendWord(std::string_view text);
void eAppendSymbolWord(std::string_view text);
void eAppendSpace();
void eAppendTab();
void eAppendFenced(OwnedItem content);
void eAppendText(std::string_view text);

} // namespace qv

#pragma once

// Getting a built-in symbol into an expression: the declaration that carries its code is
// found from the current theory outwards, or the user names it and it is declared in the
// notebook's root.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "math/forward.h"

namespace qv {

// A symbol name in typed form: characters that the apostrophe keys type become an
// apostrophe and the key's letter.
[[nodiscard]] std::string TypedSymbolName(std::string_view name);
// The name a typed form stands for; nothing when a character is not allowed in names or an
// apostrophe escape has no character.
[[nodiscard]] std::optional<std::string> DecodeTypedSymbolName(std::string_view typed);

// Declares the code's default name in the theory.
void DeclareSpecialSymbol(MathObj theory, int32_t code);

// A new object referring to the built-in symbol of `code` when it is declared where the
// current theory sees it; null otherwise, without asking the user for a name.
[[nodiscard]] MathObj FindSpecialSymbolObj(int32_t code);

// A new object referring to the built-in symbol of `code` in an expression the program writes
// on its own, which the user never typed and so is not asked about: the declaration the
// current theory sees; else, while the symbol's own name is free, a new declaration of it in
// the notebook's root, made without a question and answered in `declared` for the caller's
// undo record; else (the name already means something else) the symbol is named through its
// question, as SpecialSymbolObj does.
[[nodiscard]] MathObj UntypedSymbolObj(int32_t code, MathObj& declared);

// Counts the declaration and naming questions put to the user: a knowledge rebuild that asked
// one lays the notebook out afresh.
void NoteDeclarationQuestion();
[[nodiscard]] int32_t DeclarationQuestionsAsked();

} // namespace qv

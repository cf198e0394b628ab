#pragma once

// The values of a value table as plain text: one value a line (a complex value as its real
// part, a tab and its imaginary part), "?" for the undefined value and the byte 0xB0 for
// infinity. The reader is tolerant: one to three numbers a line, any separators, the first
// column taken as the arguments when there is a spare one, start and step derived from them.

#include <cstdint>
#include <string>

#include "math/forward.h"

namespace qv {

class oIStream;
class oOStream;

// A token longer than this is refused.
constexpr size_t MAX_TABLE_TOKEN = 99;

// One value as the text writes it.
[[nodiscard]] std::string TableValueText(double x);
// The value of a token of the table text ("?", the infinity byte, "-" and the infinity
// byte, or a decimal number); false when it is none of them.
[[nodiscard]] bool ParseTableToken(const std::string& token, double* value);

// Writes every value, one a line.
void TableWriteValues(MathObj table, oOStream& out);
// Replaces the table's values by those read from `in`: all of them (max -1), or up to max
// values (a notebook file's stored count, when a malformed text raises 66129 instead of the
// errors of typed text). Throws 66288 (three numbers in a real table's first line), 66289
// (four or more), 66290 (a line unlike the first, or a token over MAX_TABLE_TOKEN
// characters). Evenly spaced arguments give start and step; uneven ones give start 1, step
// 1 and the alert 66291, keeping the values.
void TableReadValues(MathObj table, int32_t max, oIStream& in);

} // namespace qv

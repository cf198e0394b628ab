#pragma once

// The bounded field readers of notebook files. A number field is one token; "?" gives the
// field's lower bound; a value outside the bounds, an over-long token or a token that is no
// number is malformed (66129), except in the recovery mode for damaged files (Control and
// Alt held at the last input event), where values are clamped and tokens cut instead.

#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/forward.h"
#include "notebook/file_fields.h"

namespace qv {

// Token delimiters besides the end of the stream.
constexpr int32_t TOKEN_BLANK = ' ';
constexpr int32_t TOKEN_LINE_FEED = '\n';

// Throws 66129: the file is malformed.
[[noreturn]] void Malformed();

// The character that ended the last token read (a blank, LF or END_OF_STREAM).
[[nodiscard]] int32_t LastTokenDelimiter();
// True while the user holds Control and Alt (the damaged-file recovery mode).
[[nodiscard]] bool FileRecoveryMode();

// The next token: leading blanks and line feeds skipped, then every character up to a blank,
// a line feed or the end, the delimiter consumed. End of input before it is malformed. More
// than `limit` characters is malformed (cut at the limit in recovery).
[[nodiscard]] std::string ReadToken(oIStream& in, size_t limit);
[[nodiscard]] int32_t ReadLongInRange(oIStream& in, int32_t min, int32_t max);
[[nodiscard]] int32_t ReadShortInRange(oIStream& in, int32_t min, int32_t max);
// A number field of its spec (SHORT or LONG).
[[nodiscard]] int32_t ReadNumberField(oIStream& in, const FieldSpec& spec);
// The characters after an opening double quote up to the closing one; the character after
// it is consumed as the delimiter. At most capacity - 1 characters.
[[nodiscard]] std::string ReadQuotedToken(oIStream& in, int32_t capacity);
// A string field: quoted when it starts with a double quote, else a bare word ended only by
// a blank.
[[nodiscard]] std::string ReadTextField(oIStream& in, int32_t capacity);
// Skips to the end of the line unless the last token already ended with its line feed.
void SkipRestOfLine(oIStream& in);

} // namespace qv

#pragma once

// Expression code: the printable text form of a tree of editor items, carried on the
// clipboard, in comment records and in web pages. The writer produces one block from a
// tree, the reader rebuilds a tree from a block, and the finder locates a block (plain,
// base64 or HTML-escaped) in pasted data.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "editor/forward.h"
#include "editor/text_style.h"

namespace qv {

class oIStream;
class oOStream;

constexpr int32_t EXPR_CODE_VERSION = 32;
// Versions above this one are newer than the reader knows; it warns and reads on.
constexpr int32_t EXPR_CODE_NEWEST_KNOWN = 49;
constexpr size_t EXPR_CODE_FONT_LIMIT = 50;
constexpr std::string_view EXPR_START_MARKER = "]|Expr|[";
constexpr std::string_view EXPR_END_MARKER = "]|[";

// The background colour a block carries; `none` when it has none.
struct ExprBackground {
    std::array<uint8_t, 3> rgb{};
    bool none = true;
};

// Writer state for one block; items write their records through it.
class ExprCodeWriter {
public:
    ExprCodeWriter(oOStream& stream, std::string_view lineBreakText, bool picturePng,
                   bool selfContained);

    void writeBlock(const eString& root, const ExprBackground& background);

    // The part every item writes first: line break, nudges, colour.
    void beginItem(const eExpr& item);
    // The font, size and style records of a text element.
    void writeTextState(const eChar& item);
    // The line-break record when more than `limit` characters were written on this line.
    void lineBreakTest(int64_t limit);
    void put(char c);
    void put(std::string_view text);
    void number(int32_t value);

    // The slot indices from `root` down to `string`, each as a number; nothing for the root.
    void writePath(const eExpr& root, const eExpr& string);

    [[nodiscard]] bool pictures() const { return picturePng; }
    [[nodiscard]] oOStream& stream() const { return out; }
    [[nodiscard]] std::string_view lineBreakText() const { return lineBreak; }

private:
    void writeFont(const TextStyle& own);
    // The name with its escapes and the end character of an unknown character set.
    void writeFontName(std::string_view name);
    void writeLinks(const eExpr& root, const eExpr& item);

    oOStream& out;
    std::string lineBreak;
    bool picturePng = false;
    bool selfContained = false;
    int64_t lineStart = 0;
    std::vector<std::string> fonts;
    std::string lastFont;
    int32_t lastSize = -1;
    int32_t lastStyleCode = -1;
    uint8_t lastColour = 0;
    int32_t lastNudgeX = 0;
    int32_t lastNudgeY = 0;
};

// The path of slot indices from the root down to the string; logs when either is missing
// or the string does not lie under the root.
void WritePyramidEncoding(ExprCodeWriter& writer, const eExpr* root, const eExpr* string);

// Writes one block. The stream must be given; a null stream logs and writes nothing.
void etWriteExprCode(oOStream* stream, const eString* root, std::string_view lineBreak,
                     const ExprBackground& background, bool picturePng, bool selfContained);
// The block as a string, for callers that want the text.
[[nodiscard]] std::string etExprCodeText(const eString& root, std::string_view lineBreak,
                                         const ExprBackground& background, bool picturePng,
                                         bool selfContained);
// Reads the block at the stream's position; the caller owns the result. Throws 66129 on bad
// data and 66154 on a font table over its limit.
[[nodiscard]] OwnedItem etReadExprCode(oIStream& stream);
[[nodiscard]] OwnedItem etReadExprCodeBuffer(const char* bytes, size_t length);
// Reads a block from the stream as etReadExprCode does, keeping nothing and asking nothing:
// the stream ends up where the reader's would. The background of the last block read stays.
void etSkipExprCode(oIStream& stream);
// What a block read later than its data depends on: the notebook's plain font family of the
// first reading (a font definition naming it reads as no change of font; null: the current
// one), and whether the alerts of the first reading are left out.
struct ExprReadContext {
    const std::string* plainFont = nullptr;
    bool quiet = false;
};
// Reads a block of code read once before, as the first reading did; the background of the
// last block read stays that of the block read before.
[[nodiscard]] OwnedItem etReadExprCodeAgain(std::string_view bytes, const ExprReadContext& context);
// The tree of the first block found in the data, or null. Errors of a base64 payload are
// caught; others reach the caller.
[[nodiscard]] OwnedItem etFindExprCode(const char* bytes, size_t length);
// The background of the last block read.
[[nodiscard]] ExprBackground etLastBackground();

// The style code of a style: italic mode, style fields and measure mode in one number.
[[nodiscard]] int32_t etStyleCode(const TextStyle& s);
void etApplyStyleCode(TextStyle& s, int32_t code);

// Base64 with "@" for 63; false when the text holds a character outside the alphabet.
[[nodiscard]] bool etDecodeBase64(std::string_view text, std::string& out);

} // namespace qv

#pragma once

// The leaves of an edited tree: words, multibyte words and pseudo-characters, with typing,
// deleting, splitting and merging of words.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "editor/expr.h"
#include "editor/text_style.h"

namespace qv {

class oPixMap;

// Character classes for splitting text into words and joining typed characters.
enum class TextCharClass : uint8_t { LETTER = 0, DIGIT = 1, OTHER = 2, BLANK = 3 };
[[nodiscard]] TextCharClass eCharClass(uint8_t byte);

constexpr uint8_t FONT_INDEX_NONE = 255;
// A word's text holds at most 255 bytes (its length is one byte); a multibyte word 254.
constexpr size_t WORD_TEXT_MAX = 255;
constexpr size_t ASIAN_TEXT_MAX = 254;
// Typing joins a character to a word only while the word holds at most this many bytes.
constexpr size_t TYPING_JOIN_MAX = 16;
// Merged words stay below this length.
constexpr size_t MERGE_LIMIT = 16;

// Pseudo-character codes.
constexpr char PSEUDO_SPACE = 's';
constexpr char PSEUDO_THIN_SPACE = 't';
constexpr char PSEUDO_TAB = 'T';
constexpr char PSEUDO_ELLIPSIS = '-';
constexpr char PSEUDO_HBAR = 'h';
constexpr char PSEUDO_SCRIPT_L = 'l';

class eChar : public eExpr {
public:
    [[nodiscard]] OwnedItem takeSlot(int32_t i) override;
    void setSlot(int32_t i, OwnedItem item) override;
    void keystroke() override;
    void asianKeystroke(uint16_t code) override;
    void backspace(int32_t direction) override;
    void insert(const eSelection& selection, OwnedItem item) override;
    [[nodiscard]] OwnedItem extract(const eSelection& selection) const override;
    void encode(ExprCodeWriter& writer) const override;
    [[nodiscard]] virtual bool isLetter() const { return false; }
    // Application hook: true for a name the notebook does not declare.
    [[nodiscard]] virtual bool isUndeclaredName() const { return false; }
    void layout() override;
    void draw() override;
    void selectionRect(const eSelection& selection) const override;
    // A text element is picked in its string: before it, after it, or selected.
    void pickAt(oPoint a, oPoint b, eSelection& out) override;
    // Text elements never own records: their moves add nothing.
    void exitToParent(const eSelection& /*a*/) override {}
    void moveLeft(const eSelection& /*a*/) override {}
    void moveRight(const eSelection& /*a*/) override {}
    void moveUp(const eSelection& /*a*/) override {}
    void moveDown(const eSelection& /*a*/) override {}
    void selectChildren(const eSelection& /*a*/) override {}
    void selectParent(const eSelection& /*a*/) override {}
    void selectFirstChild(const eSelection& /*a*/) override {}

    [[nodiscard]] TextStyle textStyle() const { return tsUnpacked(style); }
    void setTextStyle(const TextStyle& s) { tsPackStyle(s, style); }

    PackedStyle style;
    uint8_t fontIndex = FONT_INDEX_NONE;
    // The records every text element writes before its body: the common part, then the
    // font, size and style code when they changed.
    void encodeState(ExprCodeWriter& writer) const;
    uint8_t measureMode = 0;

    // The text element part of layout: size, font index and measure mode from the style
    // over the layout style; answers the style laid out with.
    TextStyle layoutText();

protected:
    eChar(const TextStyle& s, uint8_t itemColour);
    eChar(Cloning /*tag*/, const eChar& source);
};

class eWord : public eChar {
public:
    // capacity = max(minimumCapacity, text length + 1), at most 255.
    eWord(std::string_view text, int32_t minimumCapacity, const TextStyle& s, uint8_t itemColour);

    [[nodiscard]] bool isWord() const override { return true; }
    [[nodiscard]] bool isPunctuation() const override;
    [[nodiscard]] bool isLetter() const override;
    // The notebook answers: true for a name no declaration covers.
    [[nodiscard]] bool isUndeclaredName() const override;
    void getEndSelection(eSelection& out) const override;
    void getWholeSelection(eSelection& out) const override;
    [[nodiscard]] OwnedItem extract(const eSelection& selection) const override;
    void insert(const eSelection& selection, OwnedItem item) override;
    void keystroke() override;
    void asianKeystroke(uint16_t code) override;
    void backspace(int32_t direction) override;
    void newLine(int32_t slot) override;
    void newField(int32_t slot) override;
    void encode(ExprCodeWriter& writer) const override;

    // Bytes from..to-1 replaced by `inserted`; answers this word or the word that replaced
    // it. A result too long for one word continues in a following word of the same style.
    eWord* replaceChars(int32_t from, int32_t to, std::string_view inserted);

    [[nodiscard]] std::string_view text() const { return chars; }
    [[nodiscard]] int32_t length() const { return static_cast<int32_t>(chars.size()); }
    [[nodiscard]] int32_t capacity() const { return room; }
    // x of character i from the box's placed left.
    [[nodiscard]] int32_t charX(int32_t i) const;
    void layout() override;
    void draw() override;
    void selectionRect(const eSelection& selection) const override;
    void pickAt(oPoint a, oPoint b, eSelection& out) override;
    void getInkExtent(int32_t& left, int32_t& right, int32_t& extra) const override;
    void exitToParent(const eSelection& a) override;
    void moveLeft(const eSelection& a) override;
    void moveRight(const eSelection& a) override;
    void moveUp(const eSelection& a) override;
    void moveDown(const eSelection& a) override;
    void caretToStart(const eSelection& a) override;
    void caretToEnd(const eSelection& a) override;
    void selectChildren(const eSelection& a) override;
    void selectParent(const eSelection& a) override;
    void selectFirstChild(const eSelection& a) override;
    // Bytes a caret steps: 2 in a multibyte word.
    [[nodiscard]] int32_t charStep() const { return isAsian() ? 2 : 1; }

    int32_t xOffset = 0;

protected:
    eWord(Cloning /*tag*/, const eWord& source);
    [[nodiscard]] OwnedItem cloneEmpty() const override;
    friend class ObjectMaker;
    // A new word of this class, style and colour.
    [[nodiscard]] virtual Owned<eWord> sameKind(std::string_view text,
                                                int32_t minimumCapacity) const;
    [[nodiscard]] virtual size_t textMax() const { return WORD_TEXT_MAX; }
    // Cuts the word at the record: the bytes after its end go to `tail`, its range is
    // removed.
    eWord* cutAt(const eSelection& record, std::string& tail);

private:
    void typeInto(const eSelection& record, uint8_t c);

    std::string chars;
    int32_t room = 1;
};

// A run of 16-bit characters, each stored low byte first.
class eAsian final : public eWord {
public:
    eAsian(std::string_view text, int32_t minimumCapacity, const TextStyle& s, uint8_t itemColour);
    [[nodiscard]] bool isAsian() const override { return true; }
    [[nodiscard]] bool isLetter() const override { return true; }
    void encode(ExprCodeWriter& writer) const override;
    // An ordinary character never joins multibyte text: it is inserted as its own item.
    void keystroke() override;
    void asianKeystroke(uint16_t code) override;
    // Steps back one 16-bit character; a forward caret removes nothing.
    void backspace(int32_t direction) override;
    // The selected bytes cut to whole characters.
    [[nodiscard]] OwnedItem extract(const eSelection& selection) const override;

protected:
    eAsian(Cloning /*tag*/, const eAsian& source);
    [[nodiscard]] OwnedItem cloneEmpty() const override;
    friend class ObjectMaker;
    [[nodiscard]] Owned<eWord> sameKind(std::string_view text,
                                        int32_t minimumCapacity) const override;
    [[nodiscard]] size_t textMax() const override { return ASIAN_TEXT_MAX; }
};

class ePseudo final : public eChar {
public:
    ePseudo(char pseudoCode, const TextStyle* s, uint8_t itemColour);
    [[nodiscard]] bool isSpace() const override;
    [[nodiscard]] bool isTab() const override { return code == PSEUDO_TAB; }
    [[nodiscard]] bool isLetter() const override;
    void layout() override;
    void draw() override;
    void getInkExtent(int32_t& left, int32_t& right, int32_t& extra) const override;
    void encode(ExprCodeWriter& writer) const override;

    char code = PSEUDO_SPACE;

protected:
    ePseudo(Cloning /*tag*/, const ePseudo& source);
    [[nodiscard]] OwnedItem cloneEmpty() const override;
    friend class ObjectMaker;
};

// A picture inside the text; it owns the picture.
class eUFO final : public eChar {
public:
    eUFO(std::unique_ptr<oPixMap> image, const TextStyle* s, uint8_t itemColour);
    ~eUFO() override;
    eUFO(const eUFO&) = delete;
    eUFO& operator=(const eUFO&) = delete;
    eUFO(eUFO&&) = delete;
    eUFO& operator=(eUFO&&) = delete;

    [[nodiscard]] bool isPicture() const override { return true; }
    void layout() override;
    void draw() override;
    void encode(ExprCodeWriter& writer) const override;

    std::unique_ptr<oPixMap> picture;

protected:
    [[nodiscard]] OwnedItem cloneEmpty() const override;
    friend class ObjectMaker;
};

// A tab gives the tab pseudo-character, a space the space one, anything else a word.
[[nodiscard]] Owned<eChar> eNewCharItem(uint8_t c, const TextStyle& s, uint8_t itemColour);
// A one-character multibyte word at the current record: the typed style with the
// multibyte font, and the insertion colour.
[[nodiscard]] Owned<eAsian> eNewAsianChar(uint16_t code);
// A 16-bit character typed through text input, at every record of the edit context.
void eAsianKeystroke(uint16_t code);
// The two bytes of a 16-bit character in a multibyte word, low byte first.
[[nodiscard]] std::string eAsianUnit(uint16_t code);
// The item for the character of the code being executed, at the current record.
[[nodiscard]] Owned<eChar> eNewTypedItem();
[[nodiscard]] Owned<ePseudo> eNewSpace();
// A string holding the "?" that marks a slot to fill.
[[nodiscard]] Owned<eSimpString> eNewPlaceholder(uint8_t placeholderColour, bool caretStyle);
void eResetInsertion();
// The style a typed character takes at the current record.
[[nodiscard]] TextStyle tsTypedCharStyle();
// The colour new text takes at the current record.
[[nodiscard]] uint8_t eInsertionColour();
[[nodiscard]] uint8_t eMacRomanToLatin1(uint8_t byte);
// Joins neighbouring words that may be merged, keeping records on the same characters.
void eMergeAdjacentWords();

} // namespace qv

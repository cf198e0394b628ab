/*
 * Implements the text leaves of the expression tree and the editing done at them: typing, erasing,
 * inserting, splitting and merging. A keystroke reaches the word or string at the current
 * selection, which works out style and colour, changes its text or its neighbours, and adds the
 * new caret as a selection record. Edits may replace a word or a string by another object, so
 * methods here return the one now in place and callers go on with that. Adjacent words are merged
 * in a separate pass, which takes the selection records, adjusts them and adds them back.
 */
#include "editor/text_items.h"

#include <algorithm>
#include <array>

#include "base/assert_log.h"
#include "x11/pixmap.h"

namespace qv {
namespace {

constexpr uint8_t BYTE_MASK = 0xFF;
constexpr uint8_t ASCII_END = 0x80;
constexpr char PLACEHOLDER_TEXT[] = "?";
constexpr std::string_view CLOSING_PUNCTUATION = "\"'),.:;?!";

// Stored-style selector of a typing code: bits 12-14 equal to 1 or 2 carry one in bits 8-12.
constexpr int32_t SELECTOR_KIND_SHIFT = 12;
// Bit 12 belongs to both fields. Kind 1 has it set, so its selector is 16 to 31; kind 2 has it
// clear, so its selector is 0 to 15.
constexpr int32_t SELECTOR_KIND_MASK = 7;
constexpr int32_t SELECTOR_SHIFT = 8;
constexpr int32_t SELECTOR_MASK = 31;
constexpr int32_t SELECTOR_ALL_UNCHANGED = 16;

// Null when the item stands alone or its parent is not a string. Callers take that as having no
// place for sibling items.
eString* parentString(const eExpr* item) {
    return item->parent != nullptr && item->parent->isString() ? static_cast<eString*>(item->parent)
                                                               : nullptr;
}

// The style of the text at a record, before the insertion style is laid over it.
TextStyle styleAtRecord(const eSelection& record) {
    const eExpr* at = nullptr;
    // Inside a word the word's own style counts; in a string it is that of the item before the
    // caret. At the start of a string, or after an item that is not text, the style is unchanged.
    if (record.owner != nullptr && record.owner->isWord()) {
        at = record.owner;
    } else if (record.owner != nullptr && record.owner->isString() && record.start > 0) {
        at = record.owner->getSlot(record.start - 1);
    }
    const auto* text = dynamic_cast<const eChar*>(at);
    return text != nullptr ? text->textStyle() : tsUnchangedStyle();
}

// Styles of two words compared once both are laid over the plain style.
bool sameResolvedStyle(const eChar& a, const eChar& b) {
    TextStyle ra = _storedStyles[STYLE_PLAIN];
    TextStyle rb = _storedStyles[STYLE_PLAIN];
    tsApplyStyle(ra, a.textStyle());
    tsApplyStyle(rb, b.textStyle());
    return tsSameStyle(ra, rb);
}

// Items put into `string`: replacing slot `at` (replace) or just after it.
template <class... Items>
eString* putItems(eString* string, int32_t at, bool replace, Items... items) {
    const auto n = static_cast<int32_t>(sizeof...(items));
    const int32_t first = replace ? at : at + 1;
    // When not replacing, the range is empty and slots are simply opened: with at 2 and two items,
    // slots 3 and 4 are created and filled. The string returned may not be the one passed in, so
    // the items go into the result.
    eString* result = string->replaceRange(first, at + 1, n);
    int32_t i = first;
    (result->setSlot(i++, std::move(items)), ...);
    return result;
}

void addCaretAfter(const eExpr* item) {
    eSelection caret;
    item->getEndSelection(caret);
    eAddSelectionRecord(&caret);
}

} // namespace

// Words are kept to one class, and typing and merging compare classes to decide what may join. The
// at sign and the backquote count as digits, and bytes from 0x80 up fall in with punctuation.
TextCharClass eCharClass(uint8_t byte) {
    if (byte >= ASCII_END) {
        return TextCharClass::OTHER;
    }
    if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z')) {
        return TextCharClass::LETTER;
    }
    if ((byte >= '0' && byte <= '9') || byte == '@' || byte == '`') {
        return TextCharClass::DIGIT;
    }
    if (byte == ' ' || byte == '\t') {
        return TextCharClass::BLANK;
    }
    return TextCharClass::OTHER;
}

// ---------------------------------------------------------------- eChar

eChar::eChar(const TextStyle& s, uint8_t itemColour)
    : eExpr(0)
    , style(tsPacked(s)) {
    colour = itemColour;
}

eChar::eChar(Cloning /*tag*/, const eChar& source)
    : eExpr(source, 0)
    , style(source.style)
    , fontIndex(source.fontIndex)
    , measureMode(source.measureMode) {
}

// Text items have no slots and leave these edits to their subclasses, so arriving here fails a
// check. The null return covers a check that comes back.
OwnedItem eChar::takeSlot(int32_t /*i*/) {
    QV_CHECK(false, "ExT");
    return nullptr;
}

void eChar::setSlot(int32_t /*i*/, OwnedItem /*item*/) {
    QV_CHECK(false, "ExS");
}
void eChar::keystroke() {
    QV_CHECK(false, "CharK");
}
void eChar::backspace(int32_t /*direction*/) {
    QV_CHECK(false, "CharBS");
}
void eChar::insert(const eSelection& /*selection*/, OwnedItem /*item*/) {
    QV_CHECK(false, "CharI");
}

OwnedItem eChar::extract(const eSelection& /*selection*/) const {
    QV_CHECK(false, "CharE");
    return nullptr;
}

// ---------------------------------------------------------------- eWord

eWord::eWord(std::string_view text, int32_t minimumCapacity, const TextStyle& s, uint8_t itemColour)
    : eChar(s, itemColour)
    , chars(text.substr(0, WORD_TEXT_MAX)) {
    // Room is one more than the text needs, or the requested minimum if larger, within 1 and
    // WORD_TEXT_MAX. The text "abc" with minimum 0 gets room 4. Longer text was already cut to the
    // maximum above.
    room = std::clamp(std::max(minimumCapacity, static_cast<int32_t>(chars.size()) + 1), 1,
                      static_cast<int32_t>(WORD_TEXT_MAX));
}

eWord::eWord(Cloning /*tag*/, const eWord& source)
    : eChar(Cloning::FIELDS, source)
    , xOffset(source.xOffset)
    , chars(source.chars)
    , room(source.room) {
}

OwnedItem eWord::cloneEmpty() const {
    return oMake<eWord>(Cloning::FIELDS, *this);
}

// Makes a word for a piece of this one's text. The packed style is copied over the constructed one
// so that both words store exactly the same value; colour is carried over, offsets are not.
Owned<eWord> eWord::sameKind(std::string_view text, int32_t minimumCapacity) const {
    auto w = oMake<eWord>(text, minimumCapacity, textStyle(), colour);
    w->style = style;
    return w;
}

// Judged by the first character alone; an empty word is neither punctuation nor a letter.
bool eWord::isPunctuation() const {
    return !chars.empty() && CLOSING_PUNCTUATION.find(chars[0]) != std::string_view::npos;
}

bool eWord::isLetter() const {
    return !chars.empty() && eCharClass(static_cast<uint8_t>(chars[0])) == TextCharClass::LETTER;
}

void eWord::getEndSelection(eSelection& out) const {
    // The const_cast is needed because a selection record holds an owner that can be edited.
    out = {const_cast<eWord*>(this), length(), length(), 0, 0};
}

void eWord::getWholeSelection(eSelection& out) const {
    out.owner = const_cast<eWord*>(this);
    out.start = 0;
    out.end = length();
}

OwnedItem eWord::extract(const eSelection& selection) const {
    // Bounds outside the text are pulled in, and an end before the start becomes the start. On
    // "hello", 1 to 3 gives "el", while 7 to 9 collapses to 5 and gives null.
    const int32_t from = std::clamp(selection.start, 0, length());
    const int32_t to = std::clamp(selection.end, from, length());
    if (from == to) {
        return nullptr;
    }
    return sameKind(text().substr(static_cast<size_t>(from), static_cast<size_t>(to - from)), 0);
}

// Swaps the characters from..to for the inserted ones and returns the word that now holds the
// text. That may be a new object in this word's slot, so callers must not touch the old word
// afterwards.
eWord* eWord::replaceChars(int32_t from, int32_t to, std::string_view inserted) {
    from = std::clamp(from, 0, length());
    to = std::clamp(to, from, length());
    if (isAsian()) {
        // Multibyte text is edited in whole 16-bit units.
        QV_CHECK(from % 2 == 0, "OdAS");
        QV_CHECK(to % 2 == 0, "OdAE");
        QV_CHECK(inserted.size() % 2 == 0, "OdAN");
    }
    std::string result = chars.substr(0, static_cast<size_t>(from));
    result.append(inserted);
    result.append(chars, static_cast<size_t>(to));
    // A text too long for one word keeps its overflow in a following word of the same kind.
    std::string overflow;
    // The part beyond textMax() is set aside here and placed at the end, once it is settled which
    // word stands in the slot.
    if (result.size() > textMax()) {
        overflow = result.substr(textMax());
        result.resize(textMax());
    }
    eWord* word = this;
    // Doubling the old length spares a new word for each typed character: a word of 6 characters
    // that runs out of room gets room for 12.
    const int32_t grown = std::min(2 * length(), static_cast<int32_t>(WORD_TEXT_MAX));
    if (static_cast<int32_t>(result.size()) >= room && parent == nullptr) {
        // A word no container holds grows in place: its owner's handle holds it.
        room = std::clamp(std::max(grown, static_cast<int32_t>(result.size()) + 1), 1,
                          static_cast<int32_t>(WORD_TEXT_MAX));
    }
    // Text has to stay below the room to be stored in place. A word without a parent takes this
    // branch in any case, since there is no slot to put a replacement in.
    if (static_cast<int32_t>(result.size()) < room || parent == nullptr) {
        chars = std::move(result);
        invalidate();
    } else {
        Owned<eWord> replacement = sameKind(result, grown);
        word = replacement.get();
        // Records are moved to the new word while this one still exists; once setSlot has put the
        // replacement in, this object may be gone.
        eRetargetSelections(this, word);
        parent->setSlot(index, std::move(replacement));
    }
    if (!overflow.empty()) {
        // Looked up from the word now in place, because the branch above may have swapped it.
        // Without a string around it there is nowhere to put a second word, hence the check.
        eString* owner = parentString(word);
        QV_CHECK(owner != nullptr, "WoNL");
        if (owner != nullptr) {
            putItems(owner, word->index, /*replace=*/false, word->sameKind(overflow, 0));
        }
    }
    return word;
}

void eWord::insert(const eSelection& selection, OwnedItem item) {
    // The selected characters go first, which leaves a single position to insert at. From here on
    // the returned word is used, since it may not be this one.
    eWord* word = replaceChars(selection.start, selection.end, "");
    const int32_t at = std::clamp(selection.start, 0, word->length());
    eString* owner = parentString(word);
    if (owner == nullptr) {
        // With no string around the word there is no slot beside it. For a word with text one of
        // the three checks fails and tells whether the position was in the middle, at the left or
        // at the right.
        QV_CHECK(word->length() == 0 || at == 0 || at == word->length(), "eWord::insert(middle)");
        QV_CHECK(word->length() == 0 || at != 0, "eWord::insert(left)");
        QV_CHECK(word->length() == 0 || at != word->length(), "eWord::insert(right)");
        if (item != nullptr) {
            item->getWholeSelection(_lastInsertion);
        }
        return;
    }
    const int32_t slot = word->index;
    // An emptied word is taken out and the item goes into its slot, so no empty word is left
    // beside it.
    if (word->length() == 0) {
        eString* s = owner->replaceRange(slot, slot + 1, 0);
        s->insert({s, slot, slot, 0, 0}, std::move(item));
    } else if (at == 0) {
        owner->insert({owner, slot, slot, 0, 0}, std::move(item));
    } else if (at == word->length()) {
        owner->insert({owner, slot + 1, slot + 1, 0, 0}, std::move(item));
    } else {
        // The tail is copied before the word is shortened, or its text would be lost. For "abcd"
        // at 2 the tail "cd" goes into the next slot, and inserting the item at that same slot
        // pushes it along: "ab", item, "cd".
        Owned<eWord> tail = word->sameKind(word->text().substr(static_cast<size_t>(at)), 0);
        word->chars.resize(static_cast<size_t>(at));
        word->invalidate();
        eString* s = putItems(owner, slot, /*replace=*/false, std::move(tail));
        s->insert({s, slot + 1, slot + 1, 0, 0}, std::move(item));
    }
}

void eWord::keystroke() {
    if (_curSelection == nullptr) {
        return;
    }
    // The low byte of the code is the character; the bits above it can select a stored style,
    // which tsTypedCharStyle reads.
    typeInto(*_curSelection, static_cast<uint8_t>(_editCode & BYTE_MASK));
}

// Shortens the word to the text before the selection and hands back the text after it; the
// selected part is dropped. On "abcdef" with 2 to 4 the word keeps "ab" and the tail is "ef".
eWord* eWord::cutAt(const eSelection& record, std::string& tail) {
    const int32_t from = std::clamp(record.start, 0, length());
    const int32_t to = std::clamp(record.end, from, length());
    tail = chars.substr(static_cast<size_t>(to));
    chars.resize(static_cast<size_t>(from));
    invalidate();
    return this;
}

void eWord::typeInto(const eSelection& record, uint8_t c) {
    const TextStyle s = tsTypedCharStyle();
    const uint8_t k = eInsertionColour();
    const bool sameStyle = tsSameStyle(s, textStyle());
    // A typed character joins when it has the class, style and colour of the word. The first
    // character can stand for the class of the whole word; an empty word has none, so nothing
    // joins it.
    const bool joins = c != ' ' && c != '\t' && !chars.empty() &&
                       eCharClass(c) == eCharClass(static_cast<uint8_t>(chars[0])) && sameStyle &&
                       k == colour;
    // Past this length a character that would fit is not added in place; the word is split at the
    // caret instead, which keeps typing from growing it further.
    if (joins && static_cast<size_t>(length()) <= TYPING_JOIN_MAX) {
        const int32_t at = std::clamp(record.start, 0, length());
        eWord* result =
            replaceChars(record.start, record.end, std::string(1, static_cast<char>(c)));
        // The caret goes to the returned word, one past the typed character.
        eAddSelection(result, at + 1, at + 1, 0, 0);
        return;
    }
    eString* owner = parentString(this);
    if (owner == nullptr) {
        QV_CHECK(false, "eWord::insert(middle)");
        return;
    }
    std::string tail;
    cutAt(record, tail);
    const int32_t slot = index;
    // Taken before the string changes. When the cut left nothing, the new items replace the word;
    // otherwise they follow it.
    const bool emptied = chars.empty();
    // The character starts the second half: typing x between "ab" and "cd" in a word that is too
    // long leaves "ab" and "xcd", with the caret at 1.
    if (!tail.empty() && joins) {
        Owned<eWord> next = sameKind(std::string(1, static_cast<char>(c)) + tail, 0);
        next->colour = k;
        eWord* placed = next.get();
        // A word the cut emptied gives way, as in the cases below: no empty word stays.
        putItems(owner, slot, emptied, std::move(next));
        eAddSelection(placed, 1, 1, 0, 0);
    } else if (!tail.empty()) {
        Owned<eWord> rest = sameKind(tail, 0);
        // Created before putItems, because the typed style is read at the current selection, which
        // may point to the word about to be replaced. Typing 1 inside "abcd" gives "ab", "1",
        // "cd".
        Owned<eChar> typed = eNewTypedItem();
        const eChar* placed = typed.get();
        putItems(owner, slot, emptied, std::move(typed), std::move(rest));
        addCaretAfter(placed);
    } else {
        Owned<eChar> typed = eNewCharItem(c, s, k);
        // The plain pointer is kept because ownership moves into the string, while the caret still
        // has to be placed after the item.
        const eChar* placed = typed.get();
        putItems(owner, slot, emptied, std::move(typed));
        addCaretAfter(placed);
    }
}

// A negative direction erases before the caret, others erase after it. A selected range is erased
// whichever way the direction points.
void eWord::backspace(int32_t direction) {
    if (_curSelection == nullptr) {
        return;
    }
    // A reference to the current selection, so the changes below are what the string's backspace
    // sees when it is called.
    eSelection& record = *_curSelection;
    eString* owner = parentString(this);
    if (record.start == record.end) {
        if (direction < 0 && record.start <= 0) {
            if (owner != nullptr) {
                // At the left edge the word has nothing to erase. The caret is moved out to the
                // slot boundary before the word, and the string carries on from there.
                record = {owner, index, index, 0, 0};
                owner->backspace(direction);
            }
            return;
        }
        if (direction >= 0 && record.end >= length()) {
            // Nothing follows inside the word: the caret stays after it.
            if (owner != nullptr) {
                eAddSelection(owner, index + 1, index + 1, 0, 0);
            }
            return;
        }
        // A bare caret is widened to one character so that the erasing below serves both cases.
        if (direction < 0) {
            --record.start;
        } else {
            ++record.end;
        }
    }
    const int32_t from = std::clamp(record.start, 0, length());
    const int32_t to = std::clamp(record.end, from, length());
    // Text that shrinks fits the existing room, so it is changed in place without going through
    // replaceChars.
    chars.erase(static_cast<size_t>(from), static_cast<size_t>(to - from));
    invalidate();
    // A word left without text is removed from its string and the caret takes its slot. With no
    // string around it the empty word stays, with the caret at 0.
    if (chars.empty() && owner != nullptr) {
        const int32_t slot = index;
        eString* s = owner->replaceRange(slot, slot + 1, 0);
        eAddSelection(s, slot, slot, 0, 0);
        return;
    }
    eAddSelection(this, from, from, 0, 0);
}

// ---------------------------------------------------------------- eAsian

eAsian::eAsian(std::string_view text, int32_t minimumCapacity, const TextStyle& s,
               uint8_t itemColour)
    : eWord(text.substr(0, ASIAN_TEXT_MAX), minimumCapacity, s, itemColour) {
}

eAsian::eAsian(Cloning /*tag*/, const eAsian& source)
    : eWord(Cloning::FIELDS, source) {
}

OwnedItem eAsian::cloneEmpty() const {
    return oMake<eAsian>(Cloning::FIELDS, *this);
}

// Keeps pieces split off from Asian text, and its overflow, in the Asian kind, so that their
// length limit and the editing in 16-bit units still apply.
Owned<eWord> eAsian::sameKind(std::string_view text, int32_t minimumCapacity) const {
    auto w = oMake<eAsian>(text, minimumCapacity, textStyle(), colour);
    w->style = style;
    return w;
}

// ---------------------------------------------------------------- ePseudo

ePseudo::ePseudo(char pseudoCode, const TextStyle* s, uint8_t itemColour)
    : eChar(s != nullptr ? *s : tsUnchangedStyle(), itemColour)
    , code(pseudoCode) {
}

ePseudo::ePseudo(Cloning /*tag*/, const ePseudo& source)
    : eChar(Cloning::FIELDS, source)
    , code(source.code) {
}

OwnedItem ePseudo::cloneEmpty() const {
    return oMake<ePseudo>(Cloning::FIELDS, *this);
}

// A tab does not count as a space here.
bool ePseudo::isSpace() const {
    return code == PSEUDO_SPACE || code == PSEUDO_THIN_SPACE;
}

bool ePseudo::isLetter() const {
    return code == PSEUDO_HBAR || code == PSEUDO_SCRIPT_L;
}

// ---------------------------------------------------------------- eUFO

eUFO::eUFO(std::unique_ptr<oPixMap> image, const TextStyle* s, uint8_t itemColour)
    : eChar(s != nullptr ? *s : tsUnchangedStyle(), itemColour)
    , picture(std::move(image)) {
}

// Defined here, where the pixmap header is included, because destroying the picture needs the
// complete type of oPixMap.
eUFO::~eUFO() = default;

OwnedItem eUFO::cloneEmpty() const {
    // The picture is duplicated, so the copy owns its own image. The constructor gets no style,
    // since the packed style is copied directly on the next line.
    auto copied = oMake<eUFO>(picture != nullptr ? picture->duplicate() : nullptr, nullptr, colour);
    copied->style = style;
    copied->nudgeX = nudgeX;
    copied->nudgeY = nudgeY;
    return copied;
}

// ---------------------------------------------------------------- constructors

Owned<eChar> eNewCharItem(uint8_t c, const TextStyle& s, uint8_t itemColour) {
    // Tabs and spaces become pseudo items, so typed blanks stay out of words and separate them.
    // Any other byte becomes a word of one character.
    if (c == '\t') {
        return oMake<ePseudo>(PSEUDO_TAB, &s, itemColour);
    }
    if (c == ' ') {
        return oMake<ePseudo>(PSEUDO_SPACE, &s, itemColour);
    }
    return oMake<eWord>(std::string(1, static_cast<char>(c)), 0, s, itemColour);
}

// Takes character, style and colour from the current edit state, so it has to run while the
// current selection still points at a live item.
Owned<eChar> eNewTypedItem() {
    return eNewCharItem(static_cast<uint8_t>(_editCode & BYTE_MASK), tsTypedCharStyle(),
                        eInsertionColour());
}

Owned<ePseudo> eNewSpace() {
    const TextStyle s = tsUnchangedStyle();
    return oMake<ePseudo>(PSEUDO_SPACE, &s, 0);
}

Owned<eSimpString> eNewPlaceholder(uint8_t placeholderColour, bool caretStyle) {
    // With caretStyle the question mark looks like text typed at the caret; otherwise its style is
    // left unchanged.
    const TextStyle s = caretStyle ? tsTypedCharStyle() : tsUnchangedStyle();
    return eWrapInString(oMake<eWord>(PLACEHOLDER_TEXT, 0, s, placeholderColour));
}

void eResetInsertion() {
    if (_editContext != nullptr) {
        _editContext->insertionStyle = tsUnchangedStyle();
        _editContext->insertionColour = INSERTION_COLOUR_AT_CARET;
    }
}

TextStyle tsTypedCharStyle() {
    // Layers are applied from weakest to strongest: the text at the caret, the insertion style,
    // then a stored style selected by the typing code. Mixed fields are cleared before the others
    // are laid over them.
    TextStyle s = _curSelection != nullptr ? styleAtRecord(*_curSelection) : tsUnchangedStyle();
    tsMixedToUnchanged(s);
    if (_editContext != nullptr) {
        tsApplyStyle(s, _editContext->insertionStyle);
    }
    const int32_t kind = (_editCode >> SELECTOR_KIND_SHIFT) & SELECTOR_KIND_MASK;
    if (kind == 1 || kind == 2) {
        const int32_t v = (_editCode >> SELECTOR_SHIFT) & SELECTOR_MASK;
        if (v == SELECTOR_ALL_UNCHANGED) {
            s = tsUnchangedStyle();
        } else {
            // The two halves of the selector range swap places. Code 0x1341 is kind 1 with v = 19
            // and takes entry 3; code 0x2341 is kind 2 with v = 3 and takes entry 19. Value 16 was
            // handled above, so entry 0 is not reached, and the highest entry is 31.
            const auto entry = static_cast<size_t>(v < SELECTOR_ALL_UNCHANGED ? 16 + v : v - 16);
            tsApplyStyle(s, _storedStyles[entry]);
        }
    }
    return s;
}

uint8_t eInsertionColour() {
    // A colour of 0 or more was chosen for insertion and wins. A negative one means that the
    // colour is taken from the text at the caret.
    if (_editContext != nullptr && _editContext->insertionColour >= 0) {
        return static_cast<uint8_t>(_editContext->insertionColour & BYTE_MASK);
    }
    if (_curSelection == nullptr || _curSelection->owner == nullptr) {
        return 0;
    }
    const eExpr* owner = _curSelection->owner;
    if (owner->isWord()) {
        return owner->colour;
    }
    // In a string the item before the caret gives the colour. At the start of the string, or when
    // that slot is null, the colour is 0.
    if (owner->isString() && _curSelection->start > 0) {
        if (const eExpr* before = owner->getSlot(_curSelection->start - 1)) {
            return before->colour;
        }
    }
    return 0;
}

// ---------------------------------------------------------------- string editing

void eString::keystroke() {
    if (_curSelection == nullptr) {
        return;
    }
    // A copy, because replaceRange and the new caret may change the current selection while its
    // bounds are still needed.
    const eSelection record = *_curSelection;
    Owned<eChar> typed = eNewTypedItem();
    const eChar* placed = typed.get();
    const int32_t from = std::clamp(record.start, 0, slotCount());
    // The selected range shrinks to one slot for the typed item; a bare caret just opens one.
    // Joining it to a neighbouring word is left to eMergeAdjacentWords.
    eString* result = replaceRange(from, record.end, 1);
    result->setSlot(from, std::move(typed));
    addCaretAfter(placed);
}

namespace {

// The last leaf (or empty string) reached by following last slots down from `item`.
eExpr* lastLeafOf(eExpr* item) {
    // Stops early at a null last slot and then returns the item that holds it.
    while (item->slotCount() > 0) {
        eExpr* last = item->getSlot(item->slotCount() - 1);
        if (last == nullptr) {
            break;
        }
        item = last;
    }
    return item;
}

} // namespace

void eString::backspace(int32_t direction) {
    if (_curSelection == nullptr) {
        return;
    }
    eSelection& record = *_curSelection;
    if (record.start == record.end && direction < 0) {
        if (record.start <= 0) {
            // Nothing stands before the caret in this string, so the step concerns the structure
            // around it.
            dissolve(0);
            return;
        }
        eExpr* target = lastLeafOf(getSlot(record.start - 1));
        eSelection end;
        target->getEndSelection(end);
        // When the leaf's end lies inside another item, that item does the erasing: after the word
        // "abc" the caret moves into the word, which then loses its c. The selection is updated
        // first because the called method reads it.
        if (end.owner != this) {
            record = end;
            end.owner->backspace(direction);
            return;
        }
        // The item before the caret has no inner end position, so its whole slot is selected and
        // removed below.
        record = {this, record.start - 1, record.start, 0, 0};
    }
    const int32_t from = std::clamp(record.start, 0, slotCount());
    const int32_t to = std::clamp(record.end, from, slotCount());
    // A bare caret with a direction of 0 or more has an empty range here: nothing is removed and
    // the caret is set again in the same place.
    eString* result = from < to ? replaceRange(from, to, 0) : this;
    eAddSelection(result, from, from, 0, 0);
}

// Handles a backspace at the start of this string by looking at the container around it. Where
// nothing may be removed, the current selection is added back so that the caret is not lost.
void eString::dissolve(int32_t /*slot*/) {
    if (_curSelection == nullptr) {
        return;
    }
    eExpr* container = parent;
    if (container == nullptr) {
        eAddSelectionRecord(_curSelection);
        return;
    }
    // Strings after the first slot leave the decision to the container, which knows how its slots
    // relate.
    if (index >= 1) {
        container->dissolve(index);
        return;
    }
    const eExpr* grand = container->parent;
    if (grand == nullptr || (container->isMatrix() && grand->parent == nullptr)) {
        // Joining the previous comment row belongs to the comment; the caret stays.
        eAddSelectionRecord(_curSelection);
        return;
    }
    bool anyContent = false;
    // Looks at all slots of the container, since text in any of them would be lost with it.
    for (int32_t i = 0; i < container->slotCount(); ++i) {
        const eExpr* content = container->getSlot(i);
        anyContent = anyContent || (content != nullptr && content->slotCount() > 0);
    }
    eSelection whole;
    container->getWholeSelection(whole);
    if (anyContent) {
        // With content present the container is selected but not erased, so removing it takes
        // another, deliberate step.
        eAddSelectionRecord(&whole);
        return;
    }
    *_curSelection = whole;
    // An empty container is selected as a whole and erased through the owner of that selection, as
    // an ordinary range.
    whole.owner->backspace(-1);
}

// ---------------------------------------------------------------- merging

namespace {

bool mayMerge(const eExpr* r, const eExpr* s) {
    if (r == nullptr || s == nullptr || !r->isWord() || !s->isWord()) {
        return false;
    }
    const auto& a = static_cast<const eWord&>(*r);
    const auto& b = static_cast<const eWord&>(*s);
    // Empty words are ruled out before the class test below reads the first character of both.
    if (a.length() == 0 || b.length() == 0) {
        return false;
    }
    return a.nudgeX == b.nudgeX && a.nudgeY == b.nudgeY && a.colour == b.colour &&
           a.isAsian() == b.isAsian() && sameResolvedStyle(a, b) &&
           eCharClass(static_cast<uint8_t>(a.text()[0])) ==
               eCharClass(static_cast<uint8_t>(b.text()[0])) &&
           static_cast<size_t>(a.length()) + static_cast<size_t>(b.length()) < MERGE_LIMIT;
}

// Turns a slot boundary around the two words into an offset in the merged one. With k = 3 and the
// words "ab" and "cde", boundary 2 becomes 0, 3 becomes 2 and 4 becomes 5.
int32_t mergedOffset(int32_t slotOffset, int32_t k, int32_t leftLength, int32_t total) {
    if (slotOffset <= k - 1) {
        return 0;
    }
    return slotOffset == k ? leftLength : total;
}

// Merges slot k into slot k-1 of `string`; answers the string that holds the result.
eString* mergeAt(eString* string, int32_t k, TakenSelection& records) {
    auto* left = static_cast<eWord*>(string->getSlot(k - 1));
    auto* right = static_cast<eWord*>(string->getSlot(k));
    const int32_t leftLength = left->length();
    const std::string rightText(right->text());
    eWord* merged = left->replaceChars(leftLength, leftLength, rightText);
    const int32_t total = merged->length();
    for (eSelection& r : records) {
        // Positions in the right word move up by the length of the left one, because its text now
        // follows there.
        if (r.owner == right) {
            // A record that lies within the two slots moves into the merged word, so a caret
            // between the words ends up between their letters.
            r = {merged, r.start + leftLength, r.end + leftLength, 0, 0};
        } else if (r.owner == string && r.start >= k - 1 && r.end <= k + 1) {
            r = {merged, mergedOffset(r.start, k, leftLength, total),
                 mergedOffset(r.end, k, leftLength, total), 0, 0};
        } else if (r.owner == string) {
            // Boundaries beyond the removed slot move down by one: with k = 3, boundary 5 becomes
            // 4 while 3 stays.
            r.start -= r.start > k ? 1 : 0;
            r.end -= r.end > k ? 1 : 0;
        }
    }
    // Removed last, once no record handled above refers to the right word any more.
    return string->replaceRange(k, k + 1, 0);
}

void mergeString(eString* string, TakenSelection& records) {
    int32_t k = 1;
    while (k < string->slotCount()) {
        if (mayMerge(string->getSlot(k - 1), string->getSlot(k))) {
            // After a merge k stays, so the longer word is tried against its new neighbour: "a",
            // "b", "c" end as "abc" in one pass.
            string = mergeAt(string, k, records);
        } else {
            ++k;
        }
    }
}

} // namespace

void eMergeAdjacentWords() {
    if (_editContext == nullptr) {
        return;
    }
    // The records are held here during the merging, so that they can be rewritten as words
    // disappear.
    SelectionTaken taken;
    TakenSelection& records = taken.records();
    for (size_t i = 0; i < records.size(); ++i) {
        eExpr* owner = records[i].owner;
        if (owner == nullptr) {
            continue;
        }
        // Merging is limited to strings that hold a selection: the owner itself or, for a word,
        // the string directly around it.
        eExpr* holder = owner->isString() ? owner : owner->parent;
        if (holder != nullptr && holder->isString()) {
            mergeString(static_cast<eString*>(holder), records);
        }
    }
    // Added back after all strings are done, because merging for one record can also move others.
    for (const eSelection& r : records) {
        eAddSelectionRecord(&r);
    }
}

// ---------------------------------------------------------------- Mac Roman

namespace {

// Latin-1 bytes for Mac Roman 0x80..0xFF; '#' where Latin-1 has no such character.
constexpr std::array<uint8_t, 128> MAC_ROMAN_TO_LATIN1 = {
    0xC4, 0xC5, 0xC7, 0xC9, 0xD1, 0xD6, '#',  0xE1, 0xE0, 0xE2, 0xE4, 0xE3, 0xE5, 0xE7, 0xE9, 0xE8,
    0xEA, 0xEB, 0xED, 0xEC, 0xEE, 0xEF, 0xF1, 0xF3, 0xF2, 0xF4, 0xF6, 0xF5, 0xFA, 0xF9, 0xFB, 0xFC,
    '#',  0xB0, 0xA2, 0xA3, 0xA7, '#',  0xB6, 0xDF, 0xAE, 0xA9, '#',  0xB4, 0xA8, '#',  0xC6, 0xD8,
    '#',  0xB1, '#',  '#',  0xA5, 0xB5, '#',  '#',  '#',  '#',  '#',  0xAA, 0xBA, '#',  0xE6, 0xF8,
    0xBF, 0xA1, 0xAC, '#',  '#',  '#',  '#',  0xAB, 0xBB, '#',  0xA0, 0xC0, 0xC3, 0xD5, '#',  '#',
    0x96, 0xAF, '#',  '#',  0x91, 0x92, 0xF7, '#',  '#',  '#',  '#',  0xA4, 0x86, '#',  '#',  '#',
    '#',  '#',  '#',  '#',  '#',  0xC2, 0xCA, 0xC1, 0xCB, 0xC8, 0xCD, 0xCE, 0xCF, 0xCC, 0xD3, 0xD4,
    '#',  0xD2, 0xDA, 0xDB, 0xD9, '#',  '#',  '#',  '#',  '#',  '#',  '#',  0xB8, '#',  '#',  0xD8};

} // namespace

uint8_t eMacRomanToLatin1(uint8_t byte) {
    // Bytes below 0x80 are the same in both sets. The table starts at 0x80, so byte 0x85 reads
    // entry 5, and its 128 entries cover the rest of the range.
    return byte < ASCII_END ? byte : MAC_ROMAN_TO_LATIN1[byte - ASCII_END];
}

} // namespace qv

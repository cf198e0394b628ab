#pragma once

// The editor item model: the base of every item of an edited tree, the strings that hold
// items in order, and the template base. A container owns the items in its slots; a root
// is held by an owning handle (OwnedItem) until a container takes it.

#include <cstdint>
#include <vector>

#include "editor/forward.h"
#include "editor/selection.h"
#include "editor/template_geometry.h"
#include "framework/object.h"
#include "framework/zone.h"

namespace qv {

// Selects the constructors that copy an item's own fields for copy(); items are never
// copied any other way.
enum class Cloning : uint8_t { FIELDS };

// Item flags.
constexpr uint8_t EXPR_LAID_OUT = 0x01;
constexpr uint8_t EXPR_PLACED = 0x02;

class eExpr : public oObject {
public:
    ~eExpr() override;
    eExpr(const eExpr&) = delete;
    eExpr& operator=(const eExpr&) = delete;
    eExpr(eExpr&&) = delete;
    eExpr& operator=(eExpr&&) = delete;

    // Deep copy: no parent, linked to no ring.
    [[nodiscard]] OwnedItem copy() const;
    // A byte copy would share the slot array and the text; an item clones as its copy.
    [[nodiscard]] oObject* clone() const override { return copy().release(); }
    // Writes the item's record of expression code.
    virtual void encode(ExprCodeWriter& writer) const;

    [[nodiscard]] int32_t slotCount() const { return static_cast<int32_t>(slots.size()); }
    [[nodiscard]] virtual eExpr* getSlot(int32_t i) const;
    // Hands the item of slot i to the caller and leaves the slot empty.
    [[nodiscard]] virtual OwnedItem takeSlot(int32_t i);
    // Destroys the previous item of slot i and stores `item` (which may be null).
    virtual void setSlot(int32_t i, OwnedItem item);

    [[nodiscard]] virtual int32_t childSizeStep(int32_t slot) const;
    virtual void getEndSelection(eSelection& out) const;
    virtual void getWholeSelection(eSelection& out) const;
    virtual void invalidate();
    // A new item holding a copy of the selected part; null for an empty range.
    [[nodiscard]] virtual OwnedItem extract(const eSelection& selection) const;
    virtual void insert(const eSelection& selection, OwnedItem item);
    // Puts `item` into `target` in place of `range`; a string's items go in one by one.
    // Answers the slot after the placed item, or the first slot of a placed string's items.
    static int32_t placeInString(OwnedItem item, const eSelection& range, eString* target);
    virtual void keystroke();
    // A typed 16-bit character at the current record; items that take none report it.
    virtual void asianKeystroke(uint16_t code);
    virtual void backspace(int32_t direction);
    virtual void dissolve(int32_t slot);
    virtual void unlinkOutside(const eExpr* root, bool invalidateCut);
    virtual void expandAt(bool on, int32_t slot);
    // Return and the field key (new_lines.cpp): slot -1 when the item owns the record being
    // processed, else the slot the request comes from. The base does nothing.
    virtual void newLine(int32_t slot);
    virtual void newField(int32_t slot);

    // Layout and drawing (layout.h): box, reference line, text baseline and size at the
    // item's own origin; drawing at _drawRect.
    virtual void layout();
    virtual void rescale();
    virtual void draw();
    // Sets _drawRect, holding the item's box on entry, to the rectangle of the range.
    virtual void selectionRect(const eSelection& selection) const;
    // The drawn ink's horizontal extent relative to the box, and an extra value (the part
    // a following subscript may tuck under).
    virtual void getInkExtent(int32_t& left, int32_t& right, int32_t& extra) const;
    // Hit test: the selection a press at a and a drag to b make inside the item, whose box
    // is _drawRect; the default makes none.
    virtual void pickAt(oPoint a, oPoint b, eSelection& out);
    // Caret and selection moves (moves.cpp): each takes the record being processed and adds
    // the record or records that replace it; adding nothing drops it.
    virtual void exitToParent(const eSelection& a);
    virtual void moveLeft(const eSelection& a);
    virtual void moveRight(const eSelection& a);
    virtual void moveUp(const eSelection& a);
    virtual void moveDown(const eSelection& a);
    // Where a move entering the item from the left or from the right places the caret.
    virtual void caretToStart(const eSelection& a);
    virtual void caretToEnd(const eSelection& a);
    virtual void selectChildren(const eSelection& a);
    virtual void selectParent(const eSelection& a);
    virtual void selectFirstChild(const eSelection& a);
    // Lays the item out when it is not, else moves its box back to the origin.
    void ensureLayout();
    // Moves the box by (dx, dy) plus the nudges.
    void offsetBox(int32_t dx, int32_t dy);
    [[nodiscard]] int32_t boxWidth() const { return boxRight - boxLeft; }
    [[nodiscard]] int32_t boxHeight() const { return boxBottom - boxTop; }
    [[nodiscard]] bool laidOut() const { return (flags & EXPR_LAID_OUT) != 0; }
    // Sets left = top = 0 with the given size and the laid-out and placed flags.
    void setLaidOut(int32_t width, int32_t height, int32_t reference, int32_t baseline,
                    int32_t itemSize);

    [[nodiscard]] virtual bool isWord() const { return false; }
    [[nodiscard]] virtual bool isSpace() const { return false; }
    [[nodiscard]] virtual bool isPunctuation() const { return false; }
    [[nodiscard]] virtual bool isTab() const { return false; }
    [[nodiscard]] virtual bool isPicture() const { return false; }
    [[nodiscard]] virtual bool isString() const { return false; }
    [[nodiscard]] virtual bool isMatrix() const { return false; }
    [[nodiscard]] virtual bool isTemplate() const { return false; }
    [[nodiscard]] virtual bool isDxMatrix() const { return false; }
    [[nodiscard]] virtual bool isDxString() const { return false; }
    [[nodiscard]] virtual bool isAsian() const { return false; }

    eExpr* parent = nullptr;
    int32_t index = 0;
    int32_t boxLeft = 0;
    int32_t boxTop = 0;
    int32_t boxRight = 0;
    int32_t boxBottom = 0;
    int32_t referenceLine = 0;
    int32_t textBaseline = 0;
    int32_t size = 0;
    uint8_t flags = 0;
    uint8_t colour = 0; // RGB 3-3-2
    int32_t nudgeX = 0; // 1/64 of the item's size
    int32_t nudgeY = 0;
    uint32_t savedForeground = 0;
    uint32_t savedBackground = 0;

protected:
    explicit eExpr(int32_t slotCount);
    // The field copy behind `copy`: no parent, the same number of empty slots.
    eExpr(const eExpr& source, int32_t slotCount);
    // A new item of the same class with this item's fields and empty slots.
    [[nodiscard]] virtual OwnedItem cloneEmpty() const = 0;

    // Empties slot i without destroying its item.
    OwnedItem releaseSlot(int32_t i);
    // Puts `replacement` where this item stands, selections included, and destroys this item
    // through its parent's slot: nothing of it may be used afterwards. Only for an item a
    // container holds; one that none holds is changed in place (adoptSlots).
    void replaceBy(OwnedItem replacement);
    // Moves every slot of `source` into this item, which had none left to keep: how an item
    // no container holds takes on its replacement's contents in place.
    void adoptSlots(eExpr& source);

    std::vector<OwnedItem> slots;

    friend class ObjectMaker;

    friend class eString;
    friend class eExpandable;
    friend class eMatrix;
};

class eString : public eExpr {
public:
    ~eString() override;
    eString(const eString&) = delete;
    eString& operator=(const eString&) = delete;
    eString(eString&&) = delete;
    eString& operator=(eString&&) = delete;

    [[nodiscard]] bool isString() const override { return true; }
    void layout() override;
    void draw() override;
    void getInkExtent(int32_t& left, int32_t& right, int32_t& extra) const override;
    void selectionRect(const eSelection& selection) const override;
    void exitToParent(const eSelection& a) override;
    void moveLeft(const eSelection& a) override;
    void moveRight(const eSelection& a) override;
    void moveUp(const eSelection& a) override;
    void moveDown(const eSelection& a) override;
    void selectChildren(const eSelection& a) override;
    void selectParent(const eSelection& a) override;
    void selectFirstChild(const eSelection& a) override;
    void getEndSelection(eSelection& out) const override;
    void getWholeSelection(eSelection& out) const override;
    void pickAt(oPoint a, oPoint b, eSelection& out) override;
    void unlinkOutside(const eExpr* root, bool invalidateCut) override;
    void keystroke() override;
    void asianKeystroke(uint16_t code) override;
    void backspace(int32_t direction) override;
    void dissolve(int32_t slot) override;
    void insert(const eSelection& selection, OwnedItem item) override;
    void newLine(int32_t slot) override;
    void newField(int32_t slot) override;

    // Items from..to-1 replaced by n empty slots, in a new string that takes this one's
    // place (this string is destroyed). Callers continue with the result. A string no
    // container holds is edited in place instead, since its owner's handle holds it.
    [[nodiscard]] eString* replaceRange(int32_t from, int32_t to, int32_t n);

    void joinRing(eString* other);
    void leaveRing();
    // Merges `next`'s ring into this one so that `next` follows this string; nothing when
    // both are already in one ring.
    void linkBefore(eString* next);
    [[nodiscard]] eString* nextInRing() const { return ring; }
    [[nodiscard]] bool isLinked() const { return ring != this; }

protected:
    explicit eString(int32_t slotCount);
    eString(const eString& source, int32_t slotCount);
    // A new empty string of the same class for replaceRange, carrying this one's settings.
    [[nodiscard]] virtual Owned<eString> newForReplace(int32_t slotCount) const = 0;

private:
    eString* ring = this;
};

class eSimpString final : public eString {
public:
    explicit eSimpString(int32_t slotCount);
    [[nodiscard]] OwnedItem extract(const eSelection& selection) const override;
    void encode(ExprCodeWriter& writer) const override;

protected:
    [[nodiscard]] OwnedItem cloneEmpty() const override;
    [[nodiscard]] Owned<eString> newForReplace(int32_t slotCount) const override;

private:
    eSimpString(const eSimpString& source, int32_t slotCount);
    friend class ObjectMaker;
};

[[nodiscard]] Owned<eSimpString> eNewEmptyString();
// A one-slot plain string holding `item`, with its colour.
[[nodiscard]] Owned<eSimpString> eWrapInString(OwnedItem item);
// `item` itself when it is a string, else `item` wrapped in one.
[[nodiscard]] Owned<eString> eAsString(OwnedItem item);
// Replaces items from..to-1 of `string` by `insert`; returns the resulting string.
[[nodiscard]] eString* eStringSplice(eString* string, int32_t from, int32_t to, OwnedItem insert);
// True when a is b or one of b's ancestors.
[[nodiscard]] bool eIsAncestorOrSelf(const eExpr* a, const eExpr* b);

// Moves _drawRect onto the item's box inside it; when both points lie in that box (left and
// top inclusive), runs the item's pickAt and answers true. _drawRect is restored.
bool ePickAtPoint(eExpr& item, oPoint a, oPoint b, eSelection& out);

// Puts the caret of one record at (item, position, row); with Shift held it extends `old`
// instead when the two meet within two levels.
void eMoveCaretTo(eExpr* item, int32_t position, int32_t row, const eSelection& old);

// Where the last placeInString put its items (owner = the string, start..end its slots).
extern eSelection _lastInsertion;

class eTemplate : public eExpr {
public:
    [[nodiscard]] bool isTemplate() const override { return true; }
    [[nodiscard]] virtual int32_t getTemplateCode() const;
    // Every slot content laid out, the first four measured into _childMetrics, then the
    // class places them (placeContents).
    void layout() override;
    // The contents, their placed boxes into _childBoxes, the pane's colours saved and set
    // to the template's colour; then the class's strokes and the colours put back.
    void draw() override;
    // Puts back the pane colours the draw saved.
    void applyColours();
    void selectionRect(const eSelection& selection) const override;
    void pickAt(oPoint a, oPoint b, eSelection& out) override;
    void encode(ExprCodeWriter& writer) const override;
    void dissolve(int32_t slot) override;
    // A slot split at the caret becomes a two-row (or two-column) display matrix.
    void newLine(int32_t slot) override;
    void newField(int32_t slot) override;

    int32_t option = 0;

protected:
    // Where the contents go, from their measures; the base keeps slot 0's box.
    [[nodiscard]] virtual eTemplateGeometry placeContents(const eSlotMetrics& metrics) const;
    // The strokes the class adds around its contents; the base adds none.
    virtual void drawDecorations() {}
    eTemplate(int32_t slotCount, int32_t templateOption);
    eTemplate(const eTemplate& source, int32_t slotCount);
};

// Template code layout: family in bits 12-15, option byte in bits 4-11, slots in bits 0-3.
constexpr int32_t TEMPLATE_FAMILY_SHIFT = 12;
constexpr int32_t TEMPLATE_OPTION_SHIFT = 4;
constexpr int32_t TEMPLATE_OPTION_MASK = 0xFF;
constexpr int32_t TEMPLATE_SLOT_MASK = 0x0F;
[[nodiscard]] constexpr int32_t eTemplateCode(int32_t family, int32_t option, int32_t slots) {
    return (family << TEMPLATE_FAMILY_SHIFT) +
           ((option & TEMPLATE_OPTION_MASK) << TEMPLATE_OPTION_SHIFT) +
           (slots & TEMPLATE_SLOT_MASK);
}
// A template with empty slots for `code`, or null when the code names none.
[[nodiscard]] Owned<eTemplate> eNewTemplateFromCode(int32_t code);

} // namespace qv

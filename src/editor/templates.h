/*
 * Declares the slot-holding nodes that an expression tree is built from, on top of eTemplate. The
 * constructors take over their contents as OwnedItem. Each final class then answers the same
 * calls: getTemplateCode reports a number for its kind, placeContents turns slot metrics into a
 * geometry without changing the node, and drawDecorations, where overridden, adds strokes that are
 * not items. Cloning goes through a private tagged constructor and cloneEmpty, with ObjectMaker as
 * a friend. Templates derived from eExpandable change their slot count by giving way to a new
 * template.
 */
#pragma once

// The template classes: fences, fractions, long division, radicals, overstrikes, frames,
// accents, the root wrapper, scripts, integrals, and the expandable tensors and trees.

#include <cstdint>

#include "editor/expr.h"
#include "editor/fence_kind.h"
#include "framework/zone.h"

namespace qv {

// Template families (bits 12-15 of a template code).
constexpr int32_t FAMILY_BASIC = 0;
constexpr int32_t FAMILY_FENCE = 1;
constexpr int32_t FAMILY_INTEGRAL = 2;
constexpr int32_t FAMILY_TREE = 3;
constexpr int32_t FAMILY_MARK = 4;
constexpr int32_t FAMILY_SCRIPT = 5;
constexpr int32_t FAMILY_TENSOR = 6;
// The family is a four-bit field, so a value has to stay within 0 to 15. FAMILY_BOX, 7, stands in
// the code as 0x7000.
constexpr int32_t FAMILY_BOX = 7;
// A vertical fence has a family of its own, so a test for FAMILY_FENCE alone does not match it.
constexpr int32_t FAMILY_VERTICAL_FENCE = 9;

// Options of family 0.
constexpr int32_t FRACTION_STACKED = 1;
constexpr int32_t FRACTION_SLANTED = 2;
constexpr int32_t ROOT_OPTION = 3;
constexpr int32_t OVERSTRIKE_OPTION = 4;
// The fraction forms are 1, 2 and 5, with the root and overstrike options between them, so a range
// test cannot pick out fractions.
constexpr int32_t FRACTION_INLINE = 5;
constexpr int32_t LONG_DIVISION_OPTION = 8;

// Script options.
constexpr int32_t SCRIPT_PRE = 0x1;
constexpr int32_t SCRIPT_LIMITS = 0x2;
constexpr int32_t SCRIPT_OPERAND = 0x4;
// The four script options are separate bits and combine with OR: SCRIPT_PRE and SCRIPT_OPERAND
// together give 0x1 | 0x4 = 0x5.
constexpr int32_t SCRIPT_NO_RIGHT = 0x8;
// 7 is 0x1 | 0x2 | 0x4, the script bits without SCRIPT_NO_RIGHT.
constexpr int32_t SCRIPT_FRAME_OPTION = 7;
// One operand, one base and three pairs: 1 + 1 + 3 * 2 = 8.
constexpr int32_t SCRIPT_FRAME_SLOTS = 8;

// Expandable templates carry one option bit per slot, but the code carries eight.
constexpr int32_t EXPANDABLE_CODE_SLOTS = 8;
// The limit exceeds the bits in the code: a template of 15 slots has seven without an option bit
// there, so the code alone cannot describe them.
constexpr int32_t EXPANDABLE_MAX_SLOTS = 15;
constexpr int32_t TENSOR_NEW_OPTION = 2;

// Draws one fence glyph of kind k in its box; side 0 opens, side 1 closes. Runs through the
// transposed helpers, so a vertical fence draws with x and y exchanged.
void eDrawFenceGlyph(const oZone& box, int32_t s, int32_t k, int32_t side);

// Holds a single item. The fences are drawn as decorations, so they are not items of the tree and
// take no slot.
class eFence final : public eTemplate {
public:
    eFence(OwnedItem content, int32_t fenceOption);
    [[nodiscard]] int32_t getTemplateCode() const override;

protected:
    [[nodiscard]] eTemplateGeometry placeContents(const eSlotMetrics& metrics) const override;
    // The strokes have to fit the room that placeContents reserves, so change the two together.
    void drawDecorations() override;

private:
    // The tag selects this constructor for cloning. It is private, so ObjectMaker has to be a
    // friend to call it.
    eFence(Cloning /*tag*/, const eFence& source);
    [[nodiscard]] OwnedItem cloneEmpty() const override;
    friend class ObjectMaker;
};

// The constructor takes no option, so a caller cannot choose between the three fraction forms
// through it.
class eFraction final : public eTemplate {
public:
    eFraction(OwnedItem numerator, OwnedItem denominator);
    [[nodiscard]] int32_t getTemplateCode() const override;
    // Lets the size of a child depend on its slot. Classes without this override, such as eFence
    // and eLongDivision, keep the rule of eTemplate.
    [[nodiscard]] int32_t childSizeStep(int32_t slot) const override;

protected:
    [[nodiscard]] eTemplateGeometry placeContents(const eSlotMetrics& metrics) const override;
    void drawDecorations() override;

private:
    eFraction(Cloning /*tag*/, const eFraction& source);
    [[nodiscard]] OwnedItem cloneEmpty() const override;
    friend class ObjectMaker;
};

// All four parts have the same type, so the compiler does not catch swapped arguments; the order
// is dividend, divisor, quotient, work.
class eLongDivision final : public eTemplate {
public:
    eLongDivision(OwnedItem dividend, OwnedItem divisor, OwnedItem quotient, OwnedItem work);
    [[nodiscard]] int32_t getTemplateCode() const override;

protected:
    [[nodiscard]] eTemplateGeometry placeContents(const eSlotMetrics& metrics) const override;
    void drawDecorations() override;

private:
    eLongDivision(Cloning /*tag*/, const eLongDivision& source);
    [[nodiscard]] OwnedItem cloneEmpty() const override;
    friend class ObjectMaker;
};

// The radicand comes before the index, the reverse of how a root is written from left to right.
class eRoot final : public eTemplate {
public:
    eRoot(OwnedItem radicand, OwnedItem rootIndex);
    [[nodiscard]] int32_t getTemplateCode() const override;
    [[nodiscard]] int32_t childSizeStep(int32_t slot) const override;

protected:
    [[nodiscard]] eTemplateGeometry placeContents(const eSlotMetrics& metrics) const override;
    void drawDecorations() override;

private:
    eRoot(Cloning /*tag*/, const eRoot& source);
    [[nodiscard]] OwnedItem cloneEmpty() const override;
    friend class ObjectMaker;
};

// Has no drawDecorations of its own: how the two items overlap is decided by the geometry that
// placeContents returns.
class eOverstrike final : public eTemplate {
public:
    eOverstrike(OwnedItem first, OwnedItem second);
    [[nodiscard]] int32_t getTemplateCode() const override;

    // Answers through its three reference arguments. Of the classes here, only this one and eMark
    // override it; the others use the inherited extent.
    void getInkExtent(int32_t& left, int32_t& right, int32_t& extra) const override;

protected:
    [[nodiscard]] eTemplateGeometry placeContents(const eSlotMetrics& metrics) const override;

private:
    eOverstrike(Cloning /*tag*/, const eOverstrike& source);
    [[nodiscard]] OwnedItem cloneEmpty() const override;
    friend class ObjectMaker;
};

class eBox final : public eTemplate {
public:
    explicit eBox(OwnedItem content);
    [[nodiscard]] int32_t getTemplateCode() const override;

protected:
    [[nodiscard]] eTemplateGeometry placeContents(const eSlotMetrics& metrics) const override;
    void drawDecorations() override;

private:
    eBox(Cloning /*tag*/, const eBox& source);
    [[nodiscard]] OwnedItem cloneEmpty() const override;
    friend class ObjectMaker;
};

class eMark final : public eTemplate {
public:
    eMark(OwnedItem base, int32_t markOption);
    [[nodiscard]] int32_t getTemplateCode() const override;

    void getInkExtent(int32_t& left, int32_t& right, int32_t& extra) const override;

protected:
    [[nodiscard]] eTemplateGeometry placeContents(const eSlotMetrics& metrics) const override;
    void drawDecorations() override;

private:
    eMark(Cloning /*tag*/, const eMark& source);
    [[nodiscard]] OwnedItem cloneEmpty() const override;
    friend class ObjectMaker;
};

// The root of an edited tree; `owner` is the comment row's math object handle, not owned.
class eHeader final : public eTemplate {
public:
    eHeader(OwnedItem content, void* ownerRow);
    // Zero means FAMILY_BASIC with option 0, and no named option of that family is 0, so the
    // wrapper does not share a code with a fraction or a root.
    [[nodiscard]] int32_t getTemplateCode() const override { return 0; }

    // A raw pointer that keeps nothing alive, so code that follows it has to know that the row
    // still exists.
    void* owner = nullptr;

protected:
    [[nodiscard]] eTemplateGeometry placeContents(const eSlotMetrics& metrics) const override;

private:
    eHeader(Cloning /*tag*/, const eHeader& source);
    [[nodiscard]] OwnedItem cloneEmpty() const override;
    friend class ObjectMaker;
};

// The constructor takes three items, while slotCount can ask for more, up to the eight of a full
// frame.
class eSSScript final : public eTemplate {
public:
    eSSScript(OwnedItem base, OwnedItem subscript, OwnedItem superscript, int32_t slotCount);
    [[nodiscard]] int32_t getTemplateCode() const override;
    [[nodiscard]] int32_t childSizeStep(int32_t slot) const override;

protected:
    [[nodiscard]] eTemplateGeometry placeContents(const eSlotMetrics& metrics) const override;

private:
    eSSScript(Cloning /*tag*/, const eSSScript& source);
    [[nodiscard]] OwnedItem cloneEmpty() const override;
    friend class ObjectMaker;
};
// Slots a script of `option` lays out: the operand, the base, then pairs.
[[nodiscard]] int32_t eSSScriptSlotsForOption(int32_t option);
[[nodiscard]] Owned<eSSScript> eNewScriptFrame(int32_t command);
[[nodiscard]] Owned<eSSScript> eNewFullScriptFrame();

// The slot count comes first here but last in eSSScript, and the integrand comes before its
// limits.
class eIntegral final : public eTemplate {
public:
    eIntegral(int32_t slotCount, OwnedItem integrand, OwnedItem lower, OwnedItem upper);
    [[nodiscard]] int32_t getTemplateCode() const override;
    [[nodiscard]] int32_t childSizeStep(int32_t slot) const override;

protected:
    [[nodiscard]] eTemplateGeometry placeContents(const eSlotMetrics& metrics) const override;
    void drawDecorations() override;

private:
    eIntegral(Cloning /*tag*/, const eIntegral& source);
    [[nodiscard]] OwnedItem cloneEmpty() const override;
    friend class ObjectMaker;
};

// Common base of the templates whose slot count can change. After replaceSlots, go on with the
// pointer it returns, not with the old template. With five slots, f = 2, e = 3 and n = 2 give 5 -
// 1 + 2 = 6. newSameKind is not pure, so a new subclass that lacks an override still compiles and
// uses the version of this class.
class eExpandable : public eTemplate {
public:
    // A new template of the same class with n slots holding `content` in slot 0.
    [[nodiscard]] virtual Owned<eExpandable> newSameKind(OwnedItem content, int32_t n) const;
    // Slots f..e-1 replaced by n empty slots; the new template takes this one's place.
    [[nodiscard]] eExpandable* replaceSlots(int32_t f, int32_t e, int32_t n);
    void dissolve(int32_t slot) override;
    void expandAt(bool on, int32_t slot) override;
    // A new slot after the one the request comes from.
    void newField(int32_t slot) override;

protected:
    eExpandable(int32_t slotCount, int32_t templateOption);
    eExpandable(Cloning /*tag*/, const eExpandable& source);
};

class eTensor final : public eExpandable {
public:
    eTensor(OwnedItem base, int32_t slotCount);
    [[nodiscard]] int32_t getTemplateCode() const override;
    [[nodiscard]] int32_t childSizeStep(int32_t slot) const override;
    // The count n includes slot 0, which receives the content, so it has to be at least 1.
    [[nodiscard]] Owned<eExpandable> newSameKind(OwnedItem content, int32_t n) const override;

protected:
    [[nodiscard]] eTemplateGeometry placeContents(const eSlotMetrics& metrics) const override;

private:
    eTensor(Cloning /*tag*/, const eTensor& source);
    [[nodiscard]] OwnedItem cloneEmpty() const override;
    friend class ObjectMaker;
};

// Unlike eTensor, it draws decorations and leaves the size of its children to the inherited rule.
class eTreeNode final : public eExpandable {
public:
    eTreeNode(OwnedItem rootLabel, int32_t slotCount);
    [[nodiscard]] int32_t getTemplateCode() const override;
    [[nodiscard]] Owned<eExpandable> newSameKind(OwnedItem content, int32_t n) const override;

protected:
    [[nodiscard]] eTemplateGeometry placeContents(const eSlotMetrics& metrics) const override;
    void drawDecorations() override;

private:
    eTreeNode(Cloning /*tag*/, const eTreeNode& source);
    [[nodiscard]] OwnedItem cloneEmpty() const override;
    friend class ObjectMaker;
};

} // namespace qv

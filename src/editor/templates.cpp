/*
 * Implements the concrete template classes: how each is built, cloned and encoded, which size step
 * its slots get, and how it reacts to backspace at the start of a slot. A constructor fills the
 * slots in the order the geometry functions expect, and the option then selects the variant.
 * getTemplateCode packs family, option and slot count into one number, and eNewTemplateFromCode
 * builds a template with unfilled slots from such a number. Expandables change their slot count by
 * building a new object of the same kind and moving the contents over, so callers must go on with
 * the pointer they get back.
 */
#include "editor/templates.h"

#include <algorithm>

#include "base/assert_log.h"
#include "editor/fence_kind.h"
#include "editor/matrix.h"
#include "editor/text_items.h"
#include "x11/process_services.h"

namespace qv {
namespace {

constexpr int32_t CODE_FRACTION_SLOTS = 2;
// Steps that childSizeStep answers for the contents of a slot. All are negative except the one for
// a base beside an operand.
constexpr int32_t SIZE_STEP_SLANTED = -3;
constexpr int32_t SIZE_STEP_INDEX = -4;
constexpr int32_t SIZE_STEP_LIMITS = -2;
constexpr int32_t SIZE_STEP_SCRIPT = -3;
constexpr int32_t SIZE_STEP_OPERAND_BASE = 2;
// Every stored form keeps an expandable's option in one byte: one index flag per slot for
// the first eight slots.
constexpr int32_t EXPANDABLE_OPTION_MASK = 0xFF;

// Puts the contents into slots 0, 1, 2 and so on. A null item leaves its slot untouched but still
// counts, so the items after it keep their positions. The comma fold runs from left to right,
// which that numbering relies on.
template <class... Items>
void fill(eExpr* t, Items... contents) {
    int32_t i = 0;
    const auto put = [&](OwnedItem c) {
        if (c != nullptr) {
            t->setSlot(i, std::move(c));
        }
        ++i;
    };
    (put(std::move(contents)), ...);
}

} // namespace

eFence::eFence(OwnedItem content, int32_t fenceOption)
    : eTemplate(1, fenceOption) {
    fill(this, std::move(content));
}
// The tagged constructors here hand the source and its slot count to the base class and set no
// slot themselves. cloneEmpty is what calls them.
eFence::eFence(Cloning /*tag*/, const eFence& source)
    : eTemplate(source, source.slotCount()) {
}
OwnedItem eFence::cloneEmpty() const {
    return oMake<eFence>(Cloning::FIELDS, *this);
}
// The direction isn't part of the option field in the code: it selects the family, and
// FenceKindsWord supplies the rest. eNewTemplateFromCode reverses this with VerticalFenceWord.
int32_t eFence::getTemplateCode() const {
    const int32_t family =
        UnpackFenceOption(option).vertical ? FAMILY_VERTICAL_FENCE : FAMILY_FENCE;
    return eTemplateCode(family, FenceKindsWord(option), 1);
}

// Starts out stacked. Other styles are set by assigning option afterwards, as basicFromCode does.
eFraction::eFraction(OwnedItem numerator, OwnedItem denominator)
    : eTemplate(CODE_FRACTION_SLOTS, FRACTION_STACKED) {
    fill(this, std::move(numerator), std::move(denominator));
}
eFraction::eFraction(Cloning /*tag*/, const eFraction& source)
    : eTemplate(source, source.slotCount()) {
}
OwnedItem eFraction::cloneEmpty() const {
    return oMake<eFraction>(Cloning::FIELDS, *this);
}
int32_t eFraction::getTemplateCode() const {
    return eTemplateCode(FAMILY_BASIC, option, CODE_FRACTION_SLOTS);
}
// The slanted style shrinks both slots alike; the remaining styles keep the surrounding size.
int32_t eFraction::childSizeStep(int32_t /*slot*/) const {
    return option == FRACTION_SLANTED ? SIZE_STEP_SLANTED : 0;
}

// The slot order is dividend, divisor, quotient, work. eLongDivisionGeometry relies on it when it
// puts slot 1 to the left of slot 0, slot 2 above and slot 3 below.
eLongDivision::eLongDivision(OwnedItem dividend, OwnedItem divisor, OwnedItem quotient,
                             OwnedItem work)
    : eTemplate(4, 0) {
    fill(this, std::move(dividend), std::move(divisor), std::move(quotient), std::move(work));
}
eLongDivision::eLongDivision(Cloning /*tag*/, const eLongDivision& source)
    : eTemplate(source, source.slotCount()) {
}
OwnedItem eLongDivision::cloneEmpty() const {
    return oMake<eLongDivision>(Cloning::FIELDS, *this);
}
// The option field in the code tells the kinds of the basic family apart, so a fixed constant goes
// there instead of the option member. Root and overstrike do the same.
int32_t eLongDivision::getTemplateCode() const {
    return eTemplateCode(FAMILY_BASIC, LONG_DIVISION_OPTION, 4);
}

eRoot::eRoot(OwnedItem radicand, OwnedItem rootIndex)
    : eTemplate(2, 0) {
    fill(this, std::move(radicand), std::move(rootIndex));
}
eRoot::eRoot(Cloning /*tag*/, const eRoot& source)
    : eTemplate(source, source.slotCount()) {
}
OwnedItem eRoot::cloneEmpty() const {
    return oMake<eRoot>(Cloning::FIELDS, *this);
}
int32_t eRoot::getTemplateCode() const {
    return eTemplateCode(FAMILY_BASIC, ROOT_OPTION, 2);
}
// Only the index in slot 1 gets smaller, as it has to fit into the upper half of the sign.
int32_t eRoot::childSizeStep(int32_t slot) const {
    return slot == 1 ? SIZE_STEP_INDEX : 0;
}

eOverstrike::eOverstrike(OwnedItem first, OwnedItem second)
    : eTemplate(2, 0) {
    fill(this, std::move(first), std::move(second));
}
eOverstrike::eOverstrike(Cloning /*tag*/, const eOverstrike& source)
    : eTemplate(source, source.slotCount()) {
}
OwnedItem eOverstrike::cloneEmpty() const {
    return oMake<eOverstrike>(Cloning::FIELDS, *this);
}
int32_t eOverstrike::getTemplateCode() const {
    return eTemplateCode(FAMILY_BASIC, OVERSTRIKE_OPTION, 2);
}

// The option starts at 0, and the factory assigns the real one through withOption. eMark, by
// contrast, takes its option in the constructor.
eBox::eBox(OwnedItem content)
    : eTemplate(1, 0) {
    fill(this, std::move(content));
}
eBox::eBox(Cloning /*tag*/, const eBox& source)
    : eTemplate(source, source.slotCount()) {
}
OwnedItem eBox::cloneEmpty() const {
    return oMake<eBox>(Cloning::FIELDS, *this);
}
int32_t eBox::getTemplateCode() const {
    return eTemplateCode(FAMILY_BOX, option, 1);
}

eMark::eMark(OwnedItem base, int32_t markOption)
    : eTemplate(1, markOption) {
    fill(this, std::move(base));
}
eMark::eMark(Cloning /*tag*/, const eMark& source)
    : eTemplate(source, source.slotCount()) {
}
OwnedItem eMark::cloneEmpty() const {
    return oMake<eMark>(Cloning::FIELDS, *this);
}
int32_t eMark::getTemplateCode() const {
    return eTemplateCode(FAMILY_MARK, option, 1);
}

eHeader::eHeader(OwnedItem content, void* ownerRow)
    : eTemplate(1, 0)
    , owner(ownerRow) {
    fill(this, std::move(content));
}
// The clone gets the same raw owner pointer as its source, so both refer to one owner.
eHeader::eHeader(Cloning /*tag*/, const eHeader& source)
    : eTemplate(source, source.slotCount())
    , owner(source.owner) {
}
OwnedItem eHeader::cloneEmpty() const {
    return oMake<eHeader>(Cloning::FIELDS, *this);
}

// ---------------------------------------------------------------- scripts

eSSScript::eSSScript(OwnedItem base, OwnedItem subscript, OwnedItem superscript, int32_t slotCount)
    : eTemplate(slotCount, 0) {
    fill(this, std::move(base), std::move(subscript), std::move(superscript));
}
eSSScript::eSSScript(Cloning /*tag*/, const eSSScript& source)
    : eTemplate(source, source.slotCount()) {
}
OwnedItem eSSScript::cloneEmpty() const {
    return oMake<eSSScript>(Cloning::FIELDS, *this);
}
int32_t eSSScript::getTemplateCode() const {
    return eTemplateCode(FAMILY_SCRIPT, option, slotCount());
}
int32_t eSSScript::childSizeStep(int32_t slot) const {
    if (slot == 0) {
        return 0;
    }
    // Slot 1 changes its meaning with the option: beside an operand in slot 0 it holds the base,
    // which is enlarged, and otherwise it is a script and shrinks.
    if (slot == 1) {
        return (option & SCRIPT_OPERAND) != 0 ? SIZE_STEP_OPERAND_BASE : SIZE_STEP_SCRIPT;
    }
    return SIZE_STEP_SCRIPT;
}

// One slot for the base, one more for an operand and two for each pair, where the right pair is
// present unless its flag says no. Option 0 gives 3; operand, limits and left pair together give 1
// + 1 + 2 + 2 + 2 = 8. The sum must agree with the slots eScriptSlotsFor hands out.
int32_t eSSScriptSlotsForOption(int32_t option) {
    const auto bit = [option](int32_t mask) {
        return (option & mask) != 0 ? 1 : 0;
    };
    return 1 + bit(SCRIPT_OPERAND) + 2 * (1 - bit(SCRIPT_NO_RIGHT)) + 2 * bit(SCRIPT_LIMITS) +
           2 * bit(SCRIPT_PRE);
}

namespace {

constexpr int32_t FRAME_PRE_SUB_COMMAND = 0x4206;
constexpr int32_t FRAME_LOWER_LIMIT_COMMAND = 0x4207;
constexpr int32_t FRAME_UPPER_LIMIT_COMMAND = 0x4208;
// These indexes follow from the order in eScriptSlotsFor when every group is present: operand 0,
// base 1, right pair 2 and 3, limits 4 and 5, left pair 6 and 7.
constexpr int32_t FRAME_PRE_SUB_SLOT = 6;
constexpr int32_t FRAME_LOWER_LIMIT_SLOT = 4;
constexpr int32_t FRAME_UPPER_LIMIT_SLOT = 5;

int32_t frameSlotForCommand(int32_t command) {
    switch (command) {
    case FRAME_PRE_SUB_COMMAND:
        return FRAME_PRE_SUB_SLOT;
    case FRAME_LOWER_LIMIT_COMMAND:
        return FRAME_LOWER_LIMIT_SLOT;
    case FRAME_UPPER_LIMIT_COMMAND:
        return FRAME_UPPER_LIMIT_SLOT;
    // The -1 matches no slot in eNewScriptFrame, so any other command leaves the base as the sole
    // placeholder.
    default:
        return -1;
    }
}

} // namespace

// Builds a frame in which the base and the slot chosen by the command are placeholders and the
// rest hold empty strings. The caller owns the result.
Owned<eSSScript> eNewScriptFrame(int32_t command) {
    auto frame = oMake<eSSScript>(nullptr, nullptr, nullptr, SCRIPT_FRAME_SLOTS);
    frame->option = SCRIPT_FRAME_OPTION;
    const int32_t chosen = frameSlotForCommand(command);
    for (int32_t i = 0; i < SCRIPT_FRAME_SLOTS; ++i) {
        const bool placeholder = i == 1 || i == chosen;
        frame->setSlot(i,
                       placeholder ? eNewPlaceholder(0, /*caretStyle=*/true) : eNewEmptyString());
    }
    return frame;
}

// Unlike eNewScriptFrame, this makes every slot a placeholder, whatever the command.
Owned<eSSScript> eNewFullScriptFrame() {
    auto frame = oMake<eSSScript>(nullptr, nullptr, nullptr, SCRIPT_FRAME_SLOTS);
    frame->option = SCRIPT_FRAME_OPTION;
    for (int32_t i = 0; i < SCRIPT_FRAME_SLOTS; ++i) {
        frame->setSlot(i, eNewPlaceholder(0, /*caretStyle=*/true));
    }
    return frame;
}

// The slots beyond three become the number of extra signs, two slots for each: 3 gives option 0, 5
// gives option 1, which eIntegralGeometry reads as two signs.
eIntegral::eIntegral(int32_t slotCount, OwnedItem integrand, OwnedItem lower, OwnedItem upper)
    : eTemplate(slotCount, (slotCount - 3) / 2) {
    fill(this, std::move(integrand), std::move(lower), std::move(upper));
}
eIntegral::eIntegral(Cloning /*tag*/, const eIntegral& source)
    : eTemplate(source, source.slotCount()) {
}
OwnedItem eIntegral::cloneEmpty() const {
    return oMake<eIntegral>(Cloning::FIELDS, *this);
}
// The count in the code is fixed at 3, since the number of signs travels in the option. The
// factory accepts no other count for this family.
int32_t eIntegral::getTemplateCode() const {
    return eTemplateCode(FAMILY_INTEGRAL, option, 3);
}
int32_t eIntegral::childSizeStep(int32_t slot) const {
    return slot == 0 ? 0 : SIZE_STEP_LIMITS;
}

// ---------------------------------------------------------------- expandables

eExpandable::eExpandable(int32_t slotCount, int32_t templateOption)
    : eTemplate(slotCount, templateOption) {
}
eExpandable::eExpandable(Cloning /*tag*/, const eExpandable& source)
    : eTemplate(source, source.slotCount()) {
}

// Concrete kinds override this; the base version reports a failed check. The override must return
// a template of n slots with the content in slot 0.
Owned<eExpandable> eExpandable::newSameKind(OwnedItem /*content*/, int32_t /*n*/) const {
    QV_CHECK(false, "ExEx");
    return nullptr;
}

// Replaces slots f up to but not including e by n unfilled ones. Contents move into a new template
// of the same kind, which takes this one's place in the parent. The caller must use the returned
// pointer, which may or may not be this template.
eExpandable* eExpandable::replaceSlots(int32_t f, int32_t e, int32_t n) {
    const int32_t count = slotCount();
    // The lower bound of 1 protects slot 0, which is carried over separately through newSameKind.
    f = std::clamp(f, 1, count);
    e = std::clamp(e, f, count);
    n = std::max(n, 0);
    const int32_t newCount = count - (e - f) + n;
    // Just growth is refused. A template already over the limit may still shrink or keep its
    // count.
    if (newCount > count && newCount > EXPANDABLE_CODE_SLOTS) {
        // The flags of a ninth slot could not be stored: the template stops growing here.
        xBeep();
        return this;
    }
    const auto bit = [this](int32_t i) {
        return (option >> i) & 1;
    };
    Owned<eExpandable> owned = newSameKind(takeSlot(0), newCount);
    if (owned == nullptr) {
        return this;
    }
    // Fetched before owned is moved into replaceBy below, because owned is empty after that.
    eExpandable* result = owned.get();
    // Bit 0 belongs to no replaced slot, so it is kept. In a tree it holds the direction of
    // growth.
    int32_t newOption = option & 1;
    for (int32_t i = 1; i < f; ++i) {
        result->setSlot(i, releaseSlot(i));
        newOption |= bit(i) << i;
    }
    for (int32_t i = e; i < count; ++i) {
        // Contents after the gap shift by n - (e - f), and their flags move with them. With four
        // slots, f = 2, e = 3 and n = 2, old slot 3 goes to 4 and the new slots 2 and 3 start with
        // a clear flag.
        const int32_t to = i - e + f + n;
        result->setSlot(to, releaseSlot(i));
        newOption |= bit(i) << to;
    }
    newOption &= EXPANDABLE_OPTION_MASK;
    result->option = newOption;
    result->colour = colour;
    // Without a parent there is nothing to swap the new template into, so this object takes the
    // moved slots back and keeps its identity.
    if (parent == nullptr) {
        adoptSlots(*result);
        option = newOption;
        return this;
    }
    replaceBy(std::move(owned));
    return result;
}

// Sets or clears the flag of one slot. Slot 0 has no branch or index flag, so the request passes
// to the parent with this template's own position there. Without a parent it changes bit 0 here.
void eExpandable::expandAt(bool on, int32_t slot) {
    if (slot == 0 && parent != nullptr) {
        parent->expandAt(on, index);
        return;
    }
    // Slots past the eighth have no flag to keep: their index stays as it is.
    const int32_t mask = slot >= 0 && slot < EXPANDABLE_CODE_SLOTS ? 1 << slot : 0;
    // Setting slot 3 in option 0x05 gives 0x0D, and clearing it again gives 0x05. The mask holds
    // the result to one byte.
    option = (on ? (option | mask) : (option & ~mask)) & EXPANDABLE_OPTION_MASK;
    if (_curSelection != nullptr) {
        eAddSelectionRecord(_curSelection);
    }
    invalidate();
}

// The starting option applies to fresh tensors. replaceSlots and the factory overwrite it after
// construction.
eTensor::eTensor(OwnedItem base, int32_t slotCount)
    : eExpandable(slotCount, TENSOR_NEW_OPTION) {
    fill(this, std::move(base));
}
eTensor::eTensor(Cloning /*tag*/, const eTensor& source)
    : eExpandable(Cloning::FIELDS, source) {
}
OwnedItem eTensor::cloneEmpty() const {
    return oMake<eTensor>(Cloning::FIELDS, *this);
}
int32_t eTensor::getTemplateCode() const {
    return eTemplateCode(FAMILY_TENSOR, option, slotCount());
}
int32_t eTensor::childSizeStep(int32_t slot) const {
    return slot == 0 ? 0 : SIZE_STEP_SCRIPT;
}
// The content becomes slot 0 and the other n - 1 slots stay unfilled, ready for replaceSlots to
// move the old ones in.
Owned<eExpandable> eTensor::newSameKind(OwnedItem content, int32_t n) const {
    return oMake<eTensor>(std::move(content), n);
}

eTreeNode::eTreeNode(OwnedItem rootLabel, int32_t slotCount)
    : eExpandable(slotCount, 0) {
    fill(this, std::move(rootLabel));
}
eTreeNode::eTreeNode(Cloning /*tag*/, const eTreeNode& source)
    : eExpandable(Cloning::FIELDS, source) {
}
OwnedItem eTreeNode::cloneEmpty() const {
    return oMake<eTreeNode>(Cloning::FIELDS, *this);
}
// The slot count is part of the code here, because a tree may have any number of branches up to
// the code's limit.
int32_t eTreeNode::getTemplateCode() const {
    return eTemplateCode(FAMILY_TREE, option, slotCount());
}
Owned<eExpandable> eTreeNode::newSameKind(OwnedItem content, int32_t n) const {
    return oMake<eTreeNode>(std::move(content), n);
}

// ---------------------------------------------------------------- the factory

namespace {

// The slot count must match the kind exactly, otherwise the answer is null. The styles accepted
// for fractions are the ones eFractionGeometry has cases for.
Owned<eTemplate> basicFromCode(int32_t c, int32_t n) {
    if (c == ROOT_OPTION && n == 2) {
        return oMake<eRoot>(nullptr, nullptr);
    }
    if (c == OVERSTRIKE_OPTION && n == 2) {
        return oMake<eOverstrike>(nullptr, nullptr);
    }
    if (c == LONG_DIVISION_OPTION && n == 4) {
        return oMake<eLongDivision>(nullptr, nullptr, nullptr, nullptr);
    }
    const bool fractionStyle = c == 1 || c == 2 || c == 5 || c == 6 || c == 7;
    if (fractionStyle && n == 2) {
        auto f = oMake<eFraction>(nullptr, nullptr);
        f->option = c;
        return f;
    }
    return nullptr;
}

// Serves the classes whose constructors take no option, and replaces the value those constructors
// chose.
Owned<eTemplate> withOption(Owned<eTemplate> t, int32_t c) {
    t->option = c;
    return t;
}

} // namespace

// The code holds the slot count in its low bits, the option above it and the family on top. An
// unknown family or an unsuitable slot count gives null, so callers must check the result.
Owned<eTemplate> eNewTemplateFromCode(int32_t code) {
    constexpr int32_t LAST_CODE = 0x9FFF;
    // Rejecting negative numbers first means the shifts below work on non-negative values.
    if (code < 0 || code > LAST_CODE) {
        return nullptr;
    }
    const int32_t n = code & TEMPLATE_SLOT_MASK;
    const int32_t c = (code >> TEMPLATE_OPTION_SHIFT) & TEMPLATE_OPTION_MASK;
    switch (code >> TEMPLATE_FAMILY_SHIFT) {
    case FAMILY_BASIC:
        return basicFromCode(c, n);
    case FAMILY_FENCE:
        return n == 1 ? oMake<eFence>(nullptr, c) : nullptr;
    case FAMILY_INTEGRAL:
        return n == 3 ? withOption(oMake<eIntegral>(3, nullptr, nullptr, nullptr), c) : nullptr;
    // Trees and tensors need slot 0 and at least one branch or index.
    case FAMILY_TREE:
        return n >= 2 ? withOption(oMake<eTreeNode>(nullptr, n), c) : nullptr;
    case FAMILY_MARK:
        return n == 1 ? oMake<eMark>(nullptr, c) : nullptr;
    // The count isn't compared with the option here. eScriptSlotsFor copes by marking groups
    // without slots as absent.
    case FAMILY_SCRIPT:
        return n >= 1 ? withOption(oMake<eSSScript>(nullptr, nullptr, nullptr, n), c) : nullptr;
    case FAMILY_TENSOR:
        return n >= 2 ? withOption(oMake<eTensor>(nullptr, n), c) : nullptr;
    case FAMILY_BOX:
        return n == 1 ? withOption(oMake<eBox>(nullptr), c) : nullptr;
    case FAMILY_VERTICAL_FENCE:
        return n == 1 ? oMake<eFence>(nullptr, VerticalFenceWord(c)) : nullptr;
    default:
        return nullptr;
    }
}

// ---------------------------------------------------------------- backspace at a slot start

void eTemplate::dissolve(int32_t slot) {
    if (_curSelection == nullptr) {
        return;
    }
    if (slot <= 0) {
        eSelection whole;
        getWholeSelection(whole);
        eAddSelectionRecord(&whole);
        return;
    }
    if (slotCount() == 2 && parent != nullptr && parent->isString()) {
        auto* string = static_cast<eString*>(parent);
        // The position and both contents are taken out before the first splice, because that
        // splice replaces this template in the string. No member is used after it.
        const int32_t at = index;
        OwnedItem first = takeSlot(0);
        OwnedItem second = takeSlot(1);
        // Counted before the item is moved away: a string contributes each of its items, anything
        // else counts as one.
        const int32_t firstCount =
            first == nullptr ? 0 : (first->isString() ? first->slotCount() : 1);
        if (first == nullptr) {
            first = eNewEmptyString();
        }
        // Each splice returns the string to carry on with. For a template at 3 whose first slot
        // has two items, the range 3 to 4 is replaced, the second content goes in at 5 and the
        // caret ends up at that seam.
        string = eStringSplice(string, at, at + 1, std::move(first));
        string = eStringSplice(string, at + firstCount, at + firstCount, std::move(second));
        string->invalidate();
        eAddSelection(string, at + firstCount, at + firstCount, 0, 0);
        return;
    }
    eExpr* previous = getSlot(slot - 1);
    if (previous == nullptr) {
        return;
    }
    previous->getEndSelection(*_curSelection);
    _curSelection->owner->backspace(-1);
}

// Joins the slot's content to the end of the string before it and then removes the slot. If that
// previous slot isn't a string, or the slot number is out of range, the whole template is selected
// instead.
void eExpandable::dissolve(int32_t slot) {
    if (_curSelection == nullptr) {
        return;
    }
    if (slot < 1 || slot >= slotCount() || getSlot(slot - 1) == nullptr ||
        !getSlot(slot - 1)->isString()) {
        eTemplate::dissolve(0);
        return;
    }
    auto* previous = static_cast<eString*>(getSlot(slot - 1));
    OwnedItem current = takeSlot(slot);
    // The old length of the previous string is both the place where the moved items begin and the
    // final caret position. With three items before and two moved, the string has five and the
    // caret stands at 3.
    const int32_t join = previous->slotCount();
    const int32_t moved = current != nullptr ? current->slotCount() : 0;
    // Opens room for the moved items at the end. The returned string is the one to fill, as it
    // need not be the old one.
    eString* joined = previous->replaceRange(join, join, moved);
    for (int32_t i = 0; i < moved; ++i) {
        joined->setSlot(join + i, current->takeSlot(i));
    }
    // The slot's items have been moved out by now, so removing it loses none of them. From here on
    // result stands for the template, not this.
    eExpandable* result = replaceSlots(slot, slot + 1, 0);
    // With just slot 0 left there is nothing to expand, so the template gives way to its content
    // in the parent string. The caret position is then offset by the template's place there.
    if (result->slotCount() == 1 && result->parent != nullptr && result->parent->isString()) {
        const int32_t at = result->index;
        eString* string =
            eStringSplice(static_cast<eString*>(result->parent), at, at + 1, result->takeSlot(0));
        eAddSelection(string, at + join, at + join, 0, 0);
        return;
    }
    result->invalidate();
    eAddSelection(result->getSlot(slot - 1), join, join, 0, 0);
}

} // namespace qv

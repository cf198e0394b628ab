#pragma once

// The math object store. Every expression and notebook row is a node in a relocatable block
// reached through a master pointer. A parent owns its children; a block may move whenever it
// grows, so callers hold the handle and re-read the block after any call that may allocate.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <utility>

#include "math/forward.h"
#include "math/type_table.h"

namespace qv {

// A block may not exceed this many bytes.
constexpr size_t MAX_OBJ_BLOCK_SIZE = 0x0FFFFFFF;
// Master pointers are taken from the system this many at a time and never given back.
constexpr size_t MASTER_POINTER_GROUP = 200;

// Layout flags (owned by the display and the outline code; the store only clears them).
constexpr uint8_t OBJ_COLLAPSED = 0x01;
constexpr uint8_t OBJ_CHECK_SIZE = 0x02;
constexpr uint8_t OBJ_LOCKED_ROW = 0x04;
constexpr uint8_t OBJ_HIDDEN = 0x08;
constexpr uint8_t OBJ_LAID_OUT = 0x10;
constexpr uint8_t OBJ_DRAWN = 0x20;
// The engine's mark on an evaluation bar made from a definite integral: its difference stands
// for the integral, so it is taken only where the antiderivative is continuous between the
// limits. A bar the user types states no integral and is taken as it stands. Copies keep it.
constexpr uint8_t OBJ_INTEGRAL_BAR = 0x40;
// A row indent of this value continues the row before it on the same line.
constexpr uint8_t ROW_CONTINUES = 255;

// Words of the layout box: left, top, right, bottom and two reference lines.
constexpr size_t OBJ_BOX_WORDS = 6;

// The header of every object block. Child slots follow it, then the type's payload. The
// header is padded to a multiple of 16 bytes so that slots and doubles are aligned.
struct ObjBlock {
    char type = OBJ_NO_TYPE;
    uint8_t indent = 0;
    uint8_t flags = 0;
    uint8_t display = 0;
    // left, top, right, bottom, baseline offset, second offset (relative to the parent)
    std::array<int32_t, OBJ_BOX_WORDS> box{};
    int32_t count = 0;
    MathObj parent = nullptr;
    int32_t index = -1;
};
constexpr size_t OBJ_HEADER_SIZE = (sizeof(ObjBlock) + 15) & ~size_t{15};

// --- Handles and blocks ---------------------------------------------------------------

// A master pointer with a new block of `size` bytes. Throws 66119 when memory runs out or
// the size is above MAX_OBJ_BLOCK_SIZE (after logging "AllocObjHandle").
[[nodiscard]] ObjHandle* AllocObjHandle(size_t size);
// Frees the block; the master pointer becomes the next one handed out.
void FreeObjHandle(ObjHandle* handle) noexcept;
// Handles handed out and not freed yet: what every object, payload buffer and knowledge block
// holds. A computation that ends, normally or by an error, gives back all it took.
[[nodiscard]] size_t ObjHandlesInUse() noexcept;
// Whether handle is a master pointer handed out and not freed since. Any pointer may be
// asked about: a freed master pointer, or one that never was, gives false.
[[nodiscard]] bool IsObjHandleInUse(const void* handle) noexcept;
// Grows the block to `newSize` + `slack` bytes when it holds less than `newSize`, moving it
// (returns 0); otherwise returns its current length. Blocks never shrink.
int32_t ResizeObjHandle(ObjHandle* handle, size_t newSize, size_t slack);
// The block's byte length, slack included.
[[nodiscard]] int32_t GetObjHandleSize(const ObjHandle* handle) noexcept;
// Replaces the handle in `*variable` by a new handle holding a byte copy of its block.
void CloneObjHandle(ObjHandle** variable);

// The debug switch that moves a block on every resize, even when it is large enough, so
// that code keeping a block address across an allocation reads freed memory. Read from the
// environment variable QV_RELOCATE_ON_RESIZE (any value but "0") at the first allocation.
[[nodiscard]] bool RelocatesOnResize() noexcept;
void SetRelocateOnResize(bool on) noexcept;

// --- Block access (the pointers live only until the next call that may allocate) -------

inline ObjBlock& Blk(MathObj obj) {
    return **obj;
}
inline char ObjType(MathObj obj) {
    return (*obj)->type;
}
inline int32_t SubObjCount(MathObj obj) {
    return (*obj)->count;
}
inline MathObj* SubObjSlots(MathObj obj) {
    return reinterpret_cast<MathObj*>(reinterpret_cast<char*>(*obj) + OBJ_HEADER_SIZE);
}
inline MathObj GetSubObj(MathObj obj, int32_t index) {
    return SubObjSlots(obj)[index];
}
inline MathObj ParentOf(MathObj obj) {
    return (*obj)->parent;
}
inline int32_t IndexInParent(MathObj obj) {
    return (*obj)->index;
}
// The type's payload, right after the last child slot.
template <class T>
T* ObjPayload(MathObj obj) {
    return reinterpret_cast<T*>(SubObjSlots(obj) + SubObjCount(obj));
}
// Makes the type's payload record, from `args`, in the room a new block keeps for it: the
// one place records are constructed inside the store's blocks.
template <class T, class... Args>
T* MakeObjPayload(MathObj obj, Args&&... args) {
    return ::new (static_cast<void*>(ObjPayload<T>(obj))) T{std::forward<Args>(args)...};
}
// Bytes a block needs for `slots` child slots and `payload` bytes after them.
constexpr size_t ObjBlockSize(size_t slots, size_t payload) {
    return OBJ_HEADER_SIZE + slots * sizeof(MathObj) + payload;
}

// --- Construction -----------------------------------------------------------------------

// A detached node of `type` with room for `payloadBytes` after the header (child slots and
// payload). Child count 0, index -1, layout flags, display bits and box words 0..4 cleared;
// the payload is left to the type's constructor.
[[nodiscard]] MathObj NewObj(char type, size_t payloadBytes);
// Child slots of a new operator of `type`; logs "NNEwSubObjs" and gives -1 for a type
// without arity.
[[nodiscard]] int32_t NNEwSubObjs(char type);

// --- Copy and disposal ------------------------------------------------------------------

// A deep copy with no parent and the laid-out and drawn flags cleared.
[[nodiscard]] MathObj DupObj(MathObj obj);
// Frees obj and its subtree; null does nothing. obj must be detached (or its parent dying).
void DisposeObj(MathObj obj);
// Told of every declaration row just before it is freed, so that copies which refer to it
// (the integral table's searched copy) can be made again instead of read; null for none.
using DeclDisposedObserver = void (*)(MathObj decl);
void SetDeclDisposedObserver(DeclDisposedObserver observer) noexcept;
// Declaration rows freed so far. A copy kept across calls whose variables name declarations
// it does not own is read only while this count is what it was when the copy was made: the
// master pointer of a freed declaration is handed out again, so the handle cannot tell.
[[nodiscard]] uint64_t DeclsDisposedCount() noexcept;

// An object owned for a scope: disposed when the owner goes, unless released.
struct ObjDeleter {
    void operator()(MathObj obj) const { DisposeObj(obj); }
};
using OwnedObj = std::unique_ptr<ObjBlock*, ObjDeleter>;
// A copy of obj, owned. Copying polls for an interruption, so copies that go into one node
// are made into owners first (see BuildNode).
[[nodiscard]] inline OwnedObj OwnCopy(MathObj obj) {
    return OwnedObj(DupObj(obj));
}
// An object just made, owned.
[[nodiscard]] inline OwnedObj OwnNew(MathObj obj) noexcept {
    return OwnedObj(obj);
}

namespace detail {
inline MathObj TakePart(OwnedObj& part) noexcept {
    return part.release();
}
template <class T>
T TakePart(T& value) noexcept {
    return value;
}
} // namespace detail

// make(parts...) with every owned part handed over once all of them exist. The parts are
// made as the arguments, in any order; when making one throws, the owners already made free
// theirs, where New...Obj(DupObj(a), DupObj(b)) would lose the first copy. Parts that are
// not owners (a type character, a null slot) pass through as they are.
//   OwnedObj power(BuildNode(NewPowerObj, OwnCopy(b), OwnNew(NewTwoObj())));
template <class Make, class... Parts>
[[nodiscard]] MathObj BuildNode(Make make, Parts... parts) {
    return make(detail::TakePart(parts)...);
}
// The generic byte copy used by copy entries: same length, every byte, no parent.
[[nodiscard]] MathObj DupObjBytes(MathObj obj);

// --- Linking ------------------------------------------------------------------------------

// Disposes the slot's occupant, then stores child (or null) there, linking it.
void SetSubObj(MathObj parent, int32_t index, MathObj child);
inline void SetFirstSubObj(MathObj parent, MathObj child) {
    SetSubObj(parent, 0, child);
}
inline void SetSecondSubObj(MathObj parent, MathObj child) {
    SetSubObj(parent, 1, child);
}
inline void SetThirdSubObj(MathObj parent, MathObj child) {
    SetSubObj(parent, 2, child);
}
inline void SetFourthSubObj(MathObj parent, MathObj child) {
    SetSubObj(parent, 3, child);
}
inline void SetFifthSubObj(MathObj parent, MathObj child) {
    SetSubObj(parent, 4, child);
}
// Takes the child out of its slot and hands it to the caller (null for an empty slot).
[[nodiscard]] MathObj DetachSubObj(MathObj parent, int32_t index);
// Told the parent and child each time a child leaves its slot (every change of a parent link
// goes through DetachSubObj), so answers about where objects lie can be kept until then.
// Null for none; returns the observer it replaces.
using DetachObserver = void (*)(MathObj parent, MathObj child);
DetachObserver SetDetachObserver(DetachObserver observer) noexcept;
[[nodiscard]] inline MathObj DetachFirstSubObj(MathObj parent) {
    return DetachSubObj(parent, 0);
}
[[nodiscard]] inline MathObj DetachSecondSubObj(MathObj parent) {
    return DetachSubObj(parent, 1);
}
[[nodiscard]] inline MathObj DetachThirdSubObj(MathObj parent) {
    return DetachSubObj(parent, 2);
}
[[nodiscard]] inline MathObj DetachFourthSubObj(MathObj parent) {
    return DetachSubObj(parent, 3);
}
[[nodiscard]] inline MathObj DetachFifthSubObj(MathObj parent) {
    return DetachSubObj(parent, 4);
}
// Takes obj out of its parent's slot; returns obj.
MathObj DetachFromParent(MathObj obj);
// Puts `replacement` into obj's slot in its parent; obj is disposed.
void ReplaceInParent(MathObj obj, MathObj replacement);
// Opens a slot at index (0 .. count) and stores child there. Only for types without payload.
// A parent with MAX_NARY_CHILDREN children takes no more: a notebook or group throws
// BadAddRowColError (it cannot hold more rows), anything else SummationTooLargeError.
void InsertSubObj(MathObj parent, int32_t index, MathObj child);
// Disposes the children in [from, to) (clamped) and closes the gap.
void DeleteSubObjs(MathObj parent, int32_t from, int32_t to);
// Copies of the children in [from, to) (clamped): null when empty, a copy of the child for
// one, else a node of obj's type holding the copies.
[[nodiscard]] MathObj DupSubObjRange(MathObj obj, int32_t from, int32_t to);

// --- Navigation ---------------------------------------------------------------------------

// The navigation helpers share one null rule: a null object has no children, no parent and
// is no negation, so each answers null (or false) for it instead of failing.

// The child in slot i; null for a null obj, an index outside its slots or an empty slot.
[[nodiscard]] inline MathObj Child(MathObj obj, int32_t i) {
    return obj != nullptr && i >= 0 && i < SubObjCount(obj) ? GetSubObj(obj, i) : nullptr;
}
// A negation with its operand in place.
[[nodiscard]] inline bool IsNegation(MathObj obj) {
    return obj != nullptr && ObjType(obj) == OBJ_NEG && SubObjCount(obj) == 1 &&
           GetSubObj(obj, 0) != nullptr;
}
// The nearest theory strictly above obj, or null.
[[nodiscard]] MathObj ParentTheory(MathObj obj);
// True when inner is outer or lies in outer's subtree.
[[nodiscard]] bool Encloses(MathObj outer, MathObj inner);

// True when obj is root or lies in root's tree (children from FirstSubObjIndex on). obj may
// be a handle freed, or handed out again, since it was taken: then false unless it now holds
// an object of that tree. Follows the parent links, so it costs the depth of obj, not the
// size of the tree.
[[nodiscard]] bool LiesInTree(MathObj root, MathObj obj) noexcept;

// The nearest row ("A" .. "Z") at or above obj, or null.
[[nodiscard]] MathObj RowOf(MathObj obj);
// The theory holding the nearest row at or above obj; without one (or for null), the
// working theory.
[[nodiscard]] MathObj TheoryOf(MathObj obj);
// The theory a name outside any row is looked up and declared in: the current theory, or
// the current notebook's root when there is none or when the current theory belongs to
// another open notebook.
[[nodiscard]] MathObj WorkingTheory();
// The notebook kept by the "M" root at the top of obj's tree, or null.
[[nodiscard]] Notebook* NotebookOf(MathObj obj);
// First slot that holds a child object; earlier slots hold words owned by the type's code.
[[nodiscard]] int32_t FirstSubObjIndex(MathObj obj);
// pre(obj), every child from FirstSubObjIndex on recursively, then post(obj). Either
// function may be empty.
void WalkObjTree(MathObj obj, const std::function<void(MathObj)>& pre,
                 const std::function<void(MathObj)>& post);
// fn(obj), then every non-empty child slot from FirstSubObjIndex on, recursively (the raw
// words of theories and graphs are no objects and are skipped).
void ForEachObj(MathObj obj, const std::function<void(MathObj)>& fn);
// Strips wrappers that carry nothing: empty sum -> 0, empty product -> 1, one-child sum or
// product -> the child, -(-x) -> x, (x) -> x, repeatedly. Takes ownership of obj.
[[nodiscard]] MathObj UnwrapTrivial(MathObj obj);

} // namespace qv

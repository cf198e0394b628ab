#include "math/store.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <utility>
#include <vector>

#include "base/abort_poll.h"
#include "base/assert_log.h"
#include "base/error_stack.h"
#include "base/stack_depth.h"
#include "framework/memory.h"
#include "framework/undo_on_throw.h"
#include "math/conclusions.h"
#include "math/current_notebook.h"
#include "math/current_theory.h"
#include "math/decl_index.h"
#include "math/dependents.h"
#include "math/error_obj.h"
#include "math/numbers.h"
#include "math/rule_row_count.h"
#include "math/store_hooks.h"
#include "math/theory.h"
#include "math/type_table.h"
#include "math/types.h"
#include "math/walk_steps.h"

namespace qv {
namespace {

// Blocks are guarded blocks: their length can always be asked for.
size_t BlockLength(const ObjBlock* block) noexcept {
    return static_cast<size_t>(xGuardedBlockSize(block));
}

// A zero-filled block of `size` bytes; throws 66119 when memory runs out.
ObjBlock* NewBlock(size_t size) {
    void* data = oNewPtr(static_cast<int32_t>(size));
    std::memset(data, 0, size);
    return static_cast<ObjBlock*>(data);
}

void FreeBlock(ObjBlock* block) noexcept {
    oDisposePtr(block);
}

void CheckBlockSize(size_t size, const char* what) {
    if (size > MAX_OBJ_BLOCK_SIZE) {
        xAssertFailed(__FILE__, __LINE__, what);
        xThrowError(oOutOfMemoryError);
    }
}

// The free master pointers, each holding the address of the next one.
ObjHandle* _objFreeList = nullptr;
size_t _objHandlesInUse = 0;
// The address of every group of master pointers, ascending. The list is never destroyed:
// objects are freed and their handles looked up until the process ends (static destructors
// included), and a leak check at exit must still find the groups through it.
union ObjGroupList {
    std::vector<uintptr_t> addresses;
    ObjGroupList()
        : addresses() {}
    ~ObjGroupList() {}
    ObjGroupList(const ObjGroupList&) = delete;
    ObjGroupList& operator=(const ObjGroupList&) = delete;
    ObjGroupList(ObjGroupList&&) = delete;
    ObjGroupList& operator=(ObjGroupList&&) = delete;
};
ObjGroupList _objGroupList;
std::vector<uintptr_t>& _objGroups = _objGroupList.addresses;

// A group of master pointers is one guarded block, chained in address order onto the old
// head of the free list. Groups are never returned.
void GrowFreeList() {
    _objGroups.reserve(_objGroups.size() + 1);
    // Master pointers are pointer-sized.
    auto* group = static_cast<ObjHandle*>(oNewPtr(MASTER_POINTER_GROUP * sizeof(void*)));
    for (size_t i = 0; i + 1 < MASTER_POINTER_GROUP; ++i) {
        group[i] = reinterpret_cast<ObjHandle>(&group[i + 1]);
    }
    group[MASTER_POINTER_GROUP - 1] = reinterpret_cast<ObjHandle>(_objFreeList);
    _objFreeList = group;
    const auto address = reinterpret_cast<uintptr_t>(group);
    _objGroups.insert(std::upper_bound(_objGroups.begin(), _objGroups.end(), address), address);
}

// Whether p is one of the master pointers of a group (free or in use).
bool IsMasterPointer(const void* p) noexcept {
    const auto address = reinterpret_cast<uintptr_t>(p);
    const auto after = std::upper_bound(_objGroups.begin(), _objGroups.end(), address);
    if (after == _objGroups.begin()) {
        return false;
    }
    const uintptr_t offset = address - *(after - 1);
    return offset < MASTER_POINTER_GROUP * sizeof(ObjHandle) && offset % sizeof(ObjHandle) == 0;
}

// Whether obj is a master pointer in use whose block is long enough for an object header.
bool HoldsObjHeader(MathObj obj) noexcept {
    return IsObjHandleInUse(obj) && BlockLength(*obj) >= OBJ_HEADER_SIZE;
}

bool& RelocateSwitch() noexcept {
    static bool on = [] {
        const char* value = std::getenv("QV_RELOCATE_ON_RESIZE");
        return value != nullptr && *value != '\0' && std::strcmp(value, "0") != 0;
    }();
    return on;
}

MathObj& SlotRef(MathObj parent, int32_t index) {
    return SubObjSlots(parent)[index];
}

bool IsSlotIndexValid(MathObj parent, int32_t index) {
    return index >= 0 && index < SubObjCount(parent);
}

} // namespace

// --- Handles and blocks -------------------------------------------------------------------

ObjHandle* AllocObjHandle(size_t size) {
    CheckBlockSize(size, "AllocObjHandle");
    ObjBlock* block = NewBlock(size);
    if (_objFreeList == nullptr) {
        try {
            GrowFreeList();
        } catch (...) {
            FreeBlock(block);
            xThrowError(oOutOfMemoryError);
        }
    }
    ObjHandle* handle = _objFreeList;
    _objFreeList = reinterpret_cast<ObjHandle*>(*handle);
    *handle = block;
    ++_objHandlesInUse;
    return handle;
}

void FreeObjHandle(ObjHandle* handle) noexcept {
    if (handle == nullptr) {
        return;
    }
    // An error object freed while its error unwinds is forgotten rather than left dangling:
    // the alert then shows the error without it.
    if (handle == _calcCurrentObj) {
        _calcCurrentObj = nullptr;
    }
    FreeBlock(*handle);
    *handle = reinterpret_cast<ObjHandle>(_objFreeList);
    _objFreeList = handle;
    --_objHandlesInUse;
}

size_t ObjHandlesInUse() noexcept {
    return _objHandlesInUse;
}

bool IsObjHandleInUse(const void* handle) noexcept {
    if (!IsMasterPointer(handle)) {
        return false;
    }
    // A free master pointer holds the next free one, or null at the end of the list; one in
    // use holds a block, which never lies in a group.
    const ObjHandle block = *static_cast<const ObjHandle*>(handle);
    return block != nullptr && !IsMasterPointer(block);
}

int32_t ResizeObjHandle(ObjHandle* handle, size_t newSize, size_t slack) {
    CheckBlockSize(newSize, "ResizeObjHandle");
    const size_t length = BlockLength(*handle);
    if (length >= newSize && !RelocateSwitch()) {
        return static_cast<int32_t>(length);
    }
    const size_t target = length >= newSize ? length : newSize + slack;
    CheckBlockSize(target, "ResizeObjHandle");
    ObjBlock* moved = NewBlock(target);
    std::memcpy(moved, *handle, length < target ? length : target);
    FreeBlock(*handle);
    *handle = moved;
    return length >= newSize ? static_cast<int32_t>(length) : 0;
}

int32_t GetObjHandleSize(const ObjHandle* handle) noexcept {
    return static_cast<int32_t>(BlockLength(*handle));
}

void CloneObjHandle(ObjHandle** variable) {
    ObjHandle* source = *variable;
    if (source == nullptr) {
        return;
    }
    const size_t length = BlockLength(*source);
    ObjHandle* copy = AllocObjHandle(length);
    std::memcpy(*copy, *source, length);
    *variable = copy;
}

bool RelocatesOnResize() noexcept {
    return RelocateSwitch();
}

void SetRelocateOnResize(bool on) noexcept {
    RelocateSwitch() = on;
}

// --- Construction -----------------------------------------------------------------------

namespace {

uint64_t& RuleRowCount() noexcept {
    static uint64_t count = 0;
    return count;
}

} // namespace

uint64_t RuleRowsMade() noexcept {
    return RuleRowCount();
}

MathObj NewObj(char type, size_t payloadBytes) {
    if (type == OBJ_RULE) {
        ++RuleRowCount();
    }
    MathObj obj = AllocObjHandle(OBJ_HEADER_SIZE + payloadBytes);
    ObjBlock& block = Blk(obj);
    block.type = type;
    block.index = -1;
    return obj;
}

int32_t NNEwSubObjs(char type) {
    if (type == OBJ_INDEX_PRODUCT) {
        return 4;
    }
    const uint8_t bits = TypeClassBits(type);
    if ((bits & CLASS_UNARY) != 0) {
        return 1;
    }
    if ((bits & (CLASS_BINARY | CLASS_NARY)) != 0) {
        return 2;
    }
    if ((bits & CLASS_TERNARY) != 0) {
        return 3;
    }
    QV_CHECK(false, "NNEwSubObjs");
    return -1;
}

// --- Copy and disposal ------------------------------------------------------------------

namespace {

using DisposeEntry = void (*)(MathObj);
using DupEntry = MathObj (*)(MathObj);

void UnDispose(MathObj /*obj*/) {
    QV_CHECK(false, "UnDispose");
}

MathObj UnDup(MathObj /*obj*/) {
    QV_CHECK(false, "UnDup");
    return nullptr;
}

void DisposeChildrenFrom(MathObj obj, int32_t first) {
    for (int32_t i = first; i < SubObjCount(obj); ++i) {
        MathObj child = DetachSubObj(obj, i);
        DisposeObj(child);
    }
}

void DisposeSubObjsAndSelf(MathObj obj) {
    DisposeChildrenFrom(obj, 0);
    FreeObjHandle(obj);
}

// The row's cached picture is forgotten by the disposal walk before this runs.
void DisposeRowObj(MathObj obj) {
    ForgetDependents(obj);
    DisposeChildrenFrom(obj, FirstSubObjIndex(obj));
    FreeObjHandle(obj);
}

DeclDisposedObserver declDisposedObserver = nullptr;
uint64_t declsDisposed = 0;

void DisposeDeclObj(MathObj obj) {
    if (declDisposedObserver != nullptr) {
        declDisposedObserver(obj);
    }
    ++declsDisposed;
    DisposeRowObj(obj);
}

// Takes the raw handle a theory or graph item keeps in slot 0 (its knowledge block or its
// sample buffer), leaving the slot empty; null when there is none.
ObjHandle* TakeRawSlot(MathObj obj) {
    if (SubObjCount(obj) < 1) {
        return nullptr;
    }
    auto* handle = reinterpret_cast<ObjHandle*>(SlotRef(obj, 0));
    SlotRef(obj, 0) = nullptr;
    return handle;
}

// Slot 0 of a theory holds its knowledge block handle.
void DisposeTheoryObj(MathObj obj) {
    if (obj == _curTheory) {
        ClearCurrentTheory();
    }
    ForgetDeclIndex(obj);
    seam<ViewStoreHooks>().theoryFreed(obj);
    FreeObjHandle(TakeRawSlot(obj));
    DisposeRowObj(obj);
}

// A graph's typed settings block, in the slot after its contingency list.
constexpr int32_t GRAPH_SETTINGS_BLOCK_SLOT = 2;

// A graph is a theory that also keeps its contingency list handle in slot 1 and its
// settings block in slot 2.
void DisposeGraphObj(MathObj obj) {
    seam<GraphStoreHooks>().graphFreed(obj);
    ForgetDependents(obj);
    for (int32_t slot = 1; slot <= GRAPH_SETTINGS_BLOCK_SLOT && slot < SubObjCount(obj); ++slot) {
        auto* block = reinterpret_cast<ObjHandle*>(SlotRef(obj, slot));
        SlotRef(obj, slot) = nullptr;
        FreeObjHandle(block);
    }
    DisposeTheoryObj(obj);
}

// A conclusion owns its derivation steps and its contingency list.
void DisposeConclusionObj(MathObj obj) {
    ForgetDependents(obj);
    DisposeConclusionData(obj);
    DisposeRowObj(obj);
}

// The line buffers of a grid-line family: its slot-0 block is a table of buffer handles.
std::span<ObjHandle*> LineTableEntries(ObjHandle* table) {
    if (table == nullptr) {
        return {};
    }
    const auto count = static_cast<size_t>(GetObjHandleSize(table)) / sizeof(ObjHandle*);
    return {reinterpret_cast<ObjHandle**>(*table), count};
}

// Slot 0 of a graph item holds its sample buffer handle (a grid-line family's table of
// line buffers, each owned too).
void DisposeGraphItemObj(MathObj obj) {
    ObjHandle* buffer = TakeRawSlot(obj);
    if (ObjType(obj) == OBJ_GRID_LINES) {
        for (ObjHandle*& line : LineTableEntries(buffer)) {
            FreeObjHandle(std::exchange(line, nullptr));
        }
    }
    FreeObjHandle(buffer);
    DisposeRowObj(obj);
}

// The byte copy still names the source's children: empty each slot without disposing,
// then store a copy of the source's child there.
MathObj DupChildrenInto(MathObj source, MathObj copy, int32_t first) {
    for (int32_t i = first; i < SubObjCount(source); ++i) {
        SlotRef(copy, i) = nullptr;
    }
    // An interrupted copy is freed with what it holds so far. The slots not reached are
    // empty, and the raw words before `first` may still be the source's handles, so they are
    // dropped first: nothing of the source is disposed with the copy.
    const UndoOnThrow freed([copy, first] {
        for (int32_t i = 0; i < first; ++i) {
            SlotRef(copy, i) = nullptr;
        }
        DisposeObj(copy);
    });
    for (int32_t i = first; i < SubObjCount(source); ++i) {
        MathObj child = GetSubObj(source, i);
        if (child != nullptr) {
            MathObj childCopy = DupObj(child);
            SetSubObj(copy, i, childCopy);
        }
    }
    return copy;
}

MathObj DupWithChildren(MathObj obj) {
    MathObj copy = DupObjBytes(obj);
    return DupChildrenInto(obj, copy, FirstSubObjIndex(obj));
}

// The copy gets its own contingency list and steps.
MathObj DupConclusionObj(MathObj obj) {
    MathObj copy = DupObjBytes(obj);
    DupConclusionData(copy, obj);
    return DupChildrenInto(obj, copy, FirstSubObjIndex(obj));
}

MathObj DupTheoryObj(MathObj obj) {
    MathObj copy = DupObjBytes(obj);
    (void)TakeRawSlot(copy);
    return DupChildrenInto(obj, copy, FirstSubObjIndex(obj));
}

// The copy's slot 0 still names the source's buffer: it gets a clone of its own, and a
// grid-line family a clone of each line buffer.
void CopyGraphItemBuffer(MathObj copy) {
    if (SubObjCount(copy) > 0 && SlotRef(copy, 0) != nullptr) {
        auto* samples = reinterpret_cast<ObjHandle*>(SlotRef(copy, 0));
        // The copy must not share the buffer until the clone exists.
        SlotRef(copy, 0) = nullptr;
        if (ObjType(copy) == OBJ_GRID_LINES) {
            // The cloned table still names the source's line buffers: clear it before any
            // clone can fail, then clone each line into it.
            ObjHandle* table = samples;
            CloneObjHandle(&table);
            std::span<ObjHandle*> lines = LineTableEntries(table);
            std::fill(lines.begin(), lines.end(), nullptr);
            SlotRef(copy, 0) = reinterpret_cast<MathObj>(table);
            const size_t count = LineTableEntries(samples).size();
            for (size_t i = 0; i < count; ++i) {
                ObjHandle* line = LineTableEntries(samples)[i];
                if (line != nullptr) {
                    CloneObjHandle(&line);
                    LineTableEntries(table)[i] = line;
                }
            }
            return;
        }
        CloneObjHandle(&samples);
        SlotRef(copy, 0) = reinterpret_cast<MathObj>(samples);
    }
}

MathObj DupGraphItemObj(MathObj obj) {
    MathObj copy = DupWithChildren(obj);
    OwnedObj owned(copy);
    CopyGraphItemBuffer(copy);
    return owned.release();
}

// The copy gets its own settings block and contingency list. Its points are cached for the
// source's place and dependencies, so the graph that owns the copy recomputes them: the
// copy asks for a redraw, which recomputes before drawing.
MathObj DupGraphObj(MathObj obj) {
    OwnedObj copy(DupTheoryObj(obj));
    MathObj graph = copy.get();
    // The byte copy names the source's blocks: take them before any clone can fail.
    std::array<ObjHandle*, GRAPH_SETTINGS_BLOCK_SLOT + 1> blocks{};
    for (int32_t slot = 1; slot <= GRAPH_SETTINGS_BLOCK_SLOT && slot < SubObjCount(graph); ++slot) {
        blocks[static_cast<size_t>(slot)] = reinterpret_cast<ObjHandle*>(SlotRef(graph, slot));
        SlotRef(graph, slot) = nullptr;
    }
    for (int32_t slot = 1; slot <= GRAPH_SETTINGS_BLOCK_SLOT; ++slot) {
        ObjHandle* block = blocks[static_cast<size_t>(slot)];
        if (block != nullptr) {
            CloneObjHandle(&block);
            SlotRef(graph, slot) = reinterpret_cast<MathObj>(block);
        }
    }
    if (SlotRef(graph, 1) != nullptr) {
        NoteContingencies(graph);
    }
    seam<GraphStoreHooks>().graphCopied(graph);
    return copy.release();
}

constexpr TypeSet LEAF_TYPES{OBJ_NAME,     OBJ_PLACEHOLDER, OBJ_PATTERN, OBJ_INT,
                             OBJ_NUM_TEXT, OBJ_REAL,        OBJ_VAR};
constexpr TypeSet PLAIN_ROW_TYPES{OBJ_STATEMENT, OBJ_PAGE_BREAK, OBJ_RULE, OBJ_INDEPENDENCE,
                                  OBJ_DECLARATION};
// Slot 0 of each graph item holds its data buffer handle (a grid-line family's table of line
// buffers).

// Expression nodes, lists and n-th roots own exactly their children.
TypeSet ChildOwningTypes() {
    TypeSet types{OBJ_LIST, OBJ_NTH_ROOT, OBJ_VALUE_TABLE};
    for (char t = OBJ_FIRSTTYPE; t <= OBJ_LASTTYPE; ++t) {
        if ((TypeClassBits(t) & CLASS_EXPRESSION) != 0) {
            types = types | TypeSet{t};
        }
    }
    return types;
}

void DisposeCommentObj(MathObj obj) {
    seam<CommentRowHooks>().disposeRow(obj);
}

MathObj DupCommentObj(MathObj obj) {
    return seam<CommentRowHooks>().copyRow(obj);
}

const TypeTable<DisposeEntry>& DisposeTable() {
    static const TypeTable<DisposeEntry> table =
        TypeTable<DisposeEntry>(&UnDispose)
            .set(ChildOwningTypes(), &DisposeSubObjsAndSelf)
            .set(PLAIN_ROW_TYPES, &DisposeRowObj)
            .set({OBJ_DECLARATION}, &DisposeDeclObj)
            .set({OBJ_CONCLUSION}, &DisposeConclusionObj)
            .set({OBJ_NOTEBOOK_ROOT, OBJ_SUB_THEORY}, &DisposeTheoryObj)
            .set(GRAPH_ITEM_TYPES, &DisposeGraphItemObj)
            .set({OBJ_GRAPH_2D, OBJ_GRAPH_3D}, &DisposeGraphObj)
            .set({OBJ_COMMENT}, &DisposeCommentObj);
    return table;
}

const TypeTable<DupEntry>& DupTable() {
    static const TypeTable<DupEntry> table =
        TypeTable<DupEntry>(&UnDup)
            .set(ChildOwningTypes(), &DupWithChildren)
            .set(LEAF_TYPES, &DupObjBytes)
            .set(PLAIN_ROW_TYPES, &DupWithChildren)
            .set({OBJ_CONCLUSION}, &DupConclusionObj)
            .set({OBJ_NOTEBOOK_ROOT, OBJ_SUB_THEORY}, &DupTheoryObj)
            .set(GRAPH_ITEM_TYPES, &DupGraphItemObj)
            .set({OBJ_GRAPH_2D, OBJ_GRAPH_3D}, &DupGraphObj)
            .set({OBJ_COMMENT}, &DupCommentObj);
    return table;
}

constexpr const char* TYPE_RANGE_CHECK = "(*obj)->type >= ' ' && (*obj)->type <= OBJ_LASTTYPE";

} // namespace

MathObj DupObj(MathObj obj) {
    if (obj == nullptr || static_cast<unsigned char>(ObjType(obj)) < OBJ_FIRSTTYPE) {
        QV_CHECK(false, "DupObj");
        return nullptr;
    }
    // The copy recurses with the tree: one deeper than the stack allows stops with an error.
    if (xStackTooDeep()) {
        xThrowError(RecursiveDefineError);
    }
    if (!IsTypeInRange(ObjType(obj))) {
        QV_CHECK(false, TYPE_RANGE_CHECK);
        return nullptr;
    }
    MathObj copy = DupTable()[ObjType(obj)](obj);
    if (copy != nullptr) {
        Blk(copy).parent = nullptr;
        Blk(copy).flags &= static_cast<uint8_t>(~(OBJ_LAID_OUT | OBJ_DRAWN));
    }
    return copy;
}

void SetDeclDisposedObserver(DeclDisposedObserver observer) noexcept {
    declDisposedObserver = observer;
}

uint64_t DeclsDisposedCount() noexcept {
    return declsDisposed;
}

namespace {

// The hooks are reached out of line, so that the paths every free and every row insertion
// take stay as small as when they called the views directly.
[[gnu::noinline]] void TellRowFreed(MathObj obj) {
    seam<ViewStoreHooks>().rowFreed(obj);
}

[[gnu::noinline]] void TellRowSlotChanged(MathObj theory, int32_t index) {
    seam<ViewStoreHooks>().rowSlotChanged(theory, index);
}

void DisposeOne(MathObj obj) {
    if (!IsTypeInRange(ObjType(obj))) {
        QV_CHECK(false, TYPE_RANGE_CHECK);
        return;
    }
    if (HasRowPicture(obj)) {
        TellRowFreed(obj);
    }
    DisposeTable()[ObjType(obj)](obj);
}

// Disposing must not recurse as deep as the tree (it also runs on the error path of a tree
// too deep for the stack): objects detached while another is disposed wait here, and the
// outermost call disposes them in turn.
struct DisposeQueue {
    std::vector<MathObj> pending;
    bool active = false;
};

DisposeQueue& PendingDisposals() {
    static DisposeQueue queue;
    return queue;
}

class DisposeDrain {
public:
    explicit DisposeDrain(DisposeQueue& queue)
        : queue(queue) {
        queue.active = true;
    }
    ~DisposeDrain() { queue.active = false; }
    DisposeDrain(const DisposeDrain&) = delete;
    DisposeDrain& operator=(const DisposeDrain&) = delete;
    DisposeDrain(DisposeDrain&&) = delete;
    DisposeDrain& operator=(DisposeDrain&&) = delete;

private:
    DisposeQueue& queue;
};

} // namespace

void DisposeObj(MathObj obj) {
    if (obj == nullptr) {
        return;
    }
    DisposeQueue& queue = PendingDisposals();
    if (queue.active) {
        queue.pending.push_back(obj);
        return;
    }
    const DisposeDrain drain(queue);
    DisposeOne(obj);
    while (!queue.pending.empty()) {
        MathObj next = queue.pending.back();
        queue.pending.pop_back();
        DisposeOne(next);
    }
}

// Copying a very large tree can be interrupted with Escape.
MathObj DupObjBytes(MathObj obj) {
    xCheckAbort();
    const auto length = static_cast<size_t>(GetObjHandleSize(obj));
    MathObj copy = AllocObjHandle(length);
    std::memcpy(*copy, *obj, length);
    Blk(copy).parent = nullptr;
    return copy;
}

// --- Linking ------------------------------------------------------------------------------

void SetSubObj(MathObj parent, int32_t index, MathObj child) {
    if (!IsSlotIndexValid(parent, index)) {
        QV_CHECK(false, "SetSubObj index");
        return;
    }
    MathObj occupant = GetSubObj(parent, index);
    if (occupant != nullptr && occupant == child) {
        // Storing the occupant again would dispose it and keep a dead handle.
        QV_CHECK(false, "SetSubObj occupant");
        return;
    }
    if (occupant != nullptr) {
        DisposeObj(DetachSubObj(parent, index));
    }
    SlotRef(parent, index) = child;
    if ((TypeClassBits(ObjType(parent)) & CLASS_THEORY) != 0) {
        TellRowSlotChanged(parent, index);
    }
    if (child != nullptr) {
        Blk(child).parent = parent;
        Blk(child).index = index;
        NoteLinkForDeclIndex(parent, child);
    }
}

namespace {

DetachObserver detachObserver = nullptr;

} // namespace

DetachObserver SetDetachObserver(DetachObserver observer) noexcept {
    return std::exchange(detachObserver, observer);
}

MathObj DetachSubObj(MathObj parent, int32_t index) {
    if (!IsSlotIndexValid(parent, index)) {
        QV_CHECK(false, "DetachSubObj index");
        return nullptr;
    }
    MathObj child = GetSubObj(parent, index);
    if (child != nullptr) {
        if (detachObserver != nullptr) {
            detachObserver(parent, child);
        }
        if ((TypeClassBits(ObjType(parent)) & CLASS_THEORY) != 0) {
            TellRowSlotChanged(parent, index);
        }
        SlotRef(parent, index) = nullptr;
        Blk(child).parent = nullptr;
    }
    return child;
}

MathObj DetachFromParent(MathObj obj) {
    MathObj parent = ParentOf(obj);
    if (parent == nullptr) {
        return obj;
    }
    return DetachSubObj(parent, IndexInParent(obj));
}

void ReplaceInParent(MathObj obj, MathObj replacement) {
    SetSubObj(ParentOf(obj), IndexInParent(obj), replacement);
}

namespace {

size_t InsertSlack(MathObj parent, int32_t count) {
    switch (ObjType(parent)) {
    case OBJ_NOTEBOOK_ROOT:
        return static_cast<size_t>(count / 2);
    case OBJ_SUB_THEORY:
        return static_cast<size_t>(count / 4);
    default:
        return static_cast<size_t>(count / 8);
    }
}

} // namespace

void InsertSubObj(MathObj parent, int32_t index, MathObj child) {
    const int32_t count = SubObjCount(parent);
    if (index < 0 || index > count) {
        QV_CHECK(false, "InsertSubObj index");
        index = index < 0 ? 0 : count;
    }
    if (count >= MAX_NARY_CHILDREN) {
        // A full notebook or group is not a sum: the user is told that no more rows fit.
        const bool theory =
            ObjType(parent) == OBJ_NOTEBOOK_ROOT || ObjType(parent) == OBJ_SUB_THEORY;
        xThrowError(theory ? BadAddRowColError : SummationTooLargeError);
    }
    const auto slots = static_cast<size_t>(count) + 1;
    ResizeObjHandle(parent, ObjBlockSize(slots, 0), InsertSlack(parent, count) * sizeof(MathObj));
    Blk(parent).count = count + 1;
    SlotRef(parent, count) = nullptr;
    for (int32_t i = count; i > index; --i) {
        MathObj moved = DetachSubObj(parent, i - 1);
        SetSubObj(parent, i, moved);
    }
    SetSubObj(parent, index, child);
}

void DeleteSubObjs(MathObj parent, int32_t from, int32_t to) {
    const int32_t count = SubObjCount(parent);
    from = from < 0 ? 0 : (from > count ? count : from);
    to = to < 0 ? 0 : (to > count ? count : to);
    if (to <= from) {
        return;
    }
    for (int32_t i = from; i < to; ++i) {
        DisposeObj(DetachSubObj(parent, i));
    }
    const int32_t removed = to - from;
    for (int32_t i = to; i < count; ++i) {
        MathObj moved = DetachSubObj(parent, i);
        SetSubObj(parent, i - removed, moved);
    }
    Blk(parent).count = count - removed;
    // Blocks never shrink; the request still moves the block under the relocation switch.
    ResizeObjHandle(parent, ObjBlockSize(static_cast<size_t>(count - removed), 0), 0);
}

MathObj DupSubObjRange(MathObj obj, int32_t from, int32_t to) {
    const int32_t count = SubObjCount(obj);
    from = from < 0 ? 0 : (from > count ? count : from);
    to = to < 0 ? 0 : (to > count ? count : to);
    if (to <= from) {
        return nullptr;
    }
    auto dupOrNull = [](MathObj child) {
        return child != nullptr ? DupObj(child) : nullptr;
    };
    if (to - from == 1) {
        return dupOrNull(GetSubObj(obj, from));
    }
    OwnedObj range(NewNaryObj(ObjType(obj), to - from));
    for (int32_t i = from; i < to; ++i) {
        MathObj copy = dupOrNull(GetSubObj(obj, i));
        SetSubObj(range.get(), i - from, copy);
    }
    return range.release();
}

// --- Navigation ---------------------------------------------------------------------------

MathObj ParentTheory(MathObj obj) {
    for (MathObj p = obj != nullptr ? ParentOf(obj) : nullptr; p != nullptr; p = ParentOf(p)) {
        if (IsTheoryObj(p)) {
            return p;
        }
    }
    return nullptr;
}

namespace {

uint64_t objWalkSteps = 0;

} // namespace

uint64_t ObjWalkSteps() noexcept {
    return objWalkSteps;
}

bool Encloses(MathObj outer, MathObj inner) {
    for (MathObj o = inner; o != nullptr; o = ParentOf(o)) {
        ++objWalkSteps;
        if (o == outer) {
            return true;
        }
    }
    return false;
}

bool LiesInTree(MathObj root, MathObj obj) noexcept {
    if (root == nullptr || !HoldsObjHeader(obj)) {
        return false;
    }
    if (obj == root) {
        return true;
    }
    // obj may be stale, or handed out again for something that is no object: its link to its
    // parent is checked before it is followed. Once a parent's child slot holds obj, both are
    // objects, and links above them are kept by every edit.
    MathObj parent = ParentOf(obj);
    if (parent == nullptr || !HoldsObjHeader(parent)) {
        return false;
    }
    const int32_t count = SubObjCount(parent);
    const int32_t index = IndexInParent(obj);
    if (count < 0 || BlockLength(*parent) < ObjBlockSize(static_cast<size_t>(count), 0) ||
        index < FirstSubObjIndex(parent) || index >= count || GetSubObj(parent, index) != obj) {
        return false;
    }
    // A well-formed tree has no cycle; the bound keeps a damaged one from looping.
    size_t steps = ObjHandlesInUse();
    for (MathObj o = parent; o != nullptr && steps > 0; o = ParentOf(o), --steps) {
        ++objWalkSteps;
        if (o == root) {
            return true;
        }
    }
    return false;
}

MathObj RowOf(MathObj obj) {
    while (obj != nullptr && !IsRowObj(obj)) {
        ++objWalkSteps;
        obj = ParentOf(obj);
    }
    return obj;
}

MathObj TheoryOf(MathObj obj) {
    MathObj row = obj != nullptr ? RowOf(obj) : nullptr;
    if (row != nullptr && ParentOf(row) != nullptr) {
        return ParentOf(row);
    }
    return WorkingTheory();
}

MathObj WorkingTheory() {
    // Work on another window's notebook can leave its theory current after the front
    // notebook changes. A name declared there would live in the other notebook, and closing
    // that notebook would free the declaration under the variable kept in this one.
    if (_curTheory != nullptr) {
        Notebook* owner = NotebookOf(_curTheory);
        if (owner == nullptr || owner == CurrentNotebook()) {
            return _curTheory;
        }
    }
    return CurrentTheoryRoot();
}

Notebook* NotebookOf(MathObj obj) {
    while (ParentOf(obj) != nullptr) {
        obj = ParentOf(obj);
    }
    if (ObjType(obj) != OBJ_NOTEBOOK_ROOT || SubObjCount(obj) < 2) {
        return nullptr;
    }
    return reinterpret_cast<Notebook*>(GetSubObj(obj, 1));
}

int32_t FirstSubObjIndex(MathObj obj) {
    constexpr int32_t GRAPH_2D_FIRST = 82;
    constexpr int32_t GRAPH_3D_FIRST = 110;
    switch (ObjType(obj)) {
    case OBJ_SURFACE:
    case OBJ_VECTOR_FIELD:
    case OBJ_CURVE:
    case OBJ_CONTOUR:
    case OBJ_GRID_LINES:
    case OBJ_POINT_SET:
    case OBJ_SUB_THEORY:
    case OBJ_AXES:
    case OBJ_TITLE_TAG:
        return 1;
    case OBJ_NOTEBOOK_ROOT:
        return 2;
    case OBJ_GRAPH_2D:
        return GRAPH_2D_FIRST;
    case OBJ_GRAPH_3D:
        return GRAPH_3D_FIRST;
    default:
        return 0;
    }
}

// The walks keep their own stack of places, so a tree deeper than the machine stack (a
// pathological file) is walked like any other. Each place re-reads the child count, as a
// recursive walk would, so a visit may still change the tree below the object it visits.
namespace {

struct WalkPlace {
    MathObj obj;
    int32_t next;
};

} // namespace

void WalkObjTree(MathObj obj, const std::function<void(MathObj)>& pre,
                 const std::function<void(MathObj)>& post) {
    if (obj == nullptr) {
        return;
    }
    std::vector<WalkPlace> places;
    if (pre) {
        pre(obj);
    }
    ++objWalkSteps;
    places.push_back(WalkPlace{obj, FirstSubObjIndex(obj)});
    while (!places.empty()) {
        WalkPlace& place = places.back();
        if (place.next < SubObjCount(place.obj)) {
            MathObj child = GetSubObj(place.obj, place.next++);
            if (child != nullptr) {
                ++objWalkSteps;
                if (pre) {
                    pre(child);
                }
                places.push_back(WalkPlace{child, FirstSubObjIndex(child)});
            }
            continue;
        }
        MathObj done = place.obj;
        places.pop_back();
        if (post) {
            post(done);
        }
    }
}

void ForEachObj(MathObj obj, const std::function<void(MathObj)>& fn) {
    WalkObjTree(obj, fn, nullptr);
}

namespace {

// One unwrapping step; returns obj itself when nothing applies.
MathObj UnwrapOnce(MathObj obj) {
    const char type = ObjType(obj);
    const int32_t count = SubObjCount(obj);
    if ((type == OBJ_SUM || type == OBJ_PRODUCT) && count == 0) {
        DisposeObj(obj);
        return NewIntObj(type == OBJ_SUM ? 0 : 1);
    }
    const bool singleWrapper =
        ((type == OBJ_SUM || type == OBJ_PRODUCT) && count == 1) || type == OBJ_PAREN;
    if (singleWrapper && count == 1 && GetSubObj(obj, 0) != nullptr) {
        MathObj child = DetachSubObj(obj, 0);
        DisposeObj(obj);
        return child;
    }
    if (type == OBJ_NEG && count == 1) {
        MathObj inner = GetSubObj(obj, 0);
        if (IsNegation(inner)) {
            MathObj core = DetachSubObj(inner, 0);
            DisposeObj(obj);
            return core;
        }
    }
    return obj;
}

} // namespace

MathObj UnwrapTrivial(MathObj obj) {
    if (obj == nullptr) {
        return nullptr;
    }
    for (;;) {
        MathObj next = UnwrapOnce(obj);
        if (next == obj) {
            return obj;
        }
        obj = next;
    }
}

} // namespace qv

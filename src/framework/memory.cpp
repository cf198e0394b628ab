/*
 * Allocates and frees heap blocks that carry a header just ahead of their data. The allocation
 * functions all end in xNewGuardedBlock and the disposing ones in xDisposeGuardedBlock, which
 * steps back from the data address to the header and tests its guard word before freeing. Failed
 * allocations end in xNewHandler, which gives up the shared reserve and throws; operator new
 * reaches it too once xInitMemoryReserve has run.
 */
#include "framework/memory.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

#include "base/assert_log.h"
#include "base/error_stack.h"
#include "framework/heap_prefault.h"

namespace qv {
namespace {

struct BlockHeader {
    uint32_t magic = MY_MAGIC;
    int32_t length = 0;
    uint64_t padding = 0;
};
static_assert(sizeof(BlockHeader) == GUARD_HEADER_SIZE);
// malloc aligns its result for std::max_align_t, so a header that is a multiple of that alignment
// keeps the data behind it aligned as well.
static_assert(GUARD_HEADER_SIZE % alignof(std::max_align_t) == 0);

// Source name the guard check reports under.
constexpr const char* GUARD_CHECK_SOURCE = "xobject";
constexpr const char* GUARD_CHECK_TEXT = "*mem == MY_MAGIC";

// Stays true after xNewHandler frees the reserve, so a later xInitMemoryReserve does not take
// another.
bool reserveTaken = false;

BlockHeader* headerOf(const void* data) noexcept {
    return reinterpret_cast<BlockHeader*>(static_cast<char*>(const_cast<void*>(data)) -
                                          GUARD_HEADER_SIZE);
}

bool guardIsSound(const BlockHeader* header) noexcept {
    if (header->magic == MY_MAGIC) {
        return true;
    }
    xAssertFailed(GUARD_CHECK_SOURCE, __LINE__, GUARD_CHECK_TEXT);
    return false;
}

} // namespace

void* _memoryReserve = nullptr;

void* xNewGuardedBlock(int32_t length) {
    if (length < 0) {
        xThrowError(oOutOfMemoryError);
    }
    // Length 100 asks for 116 bytes. Length 0 still gets a header, so the result is non-null and
    // can be disposed of.
    void* raw = std::malloc(GUARD_HEADER_SIZE + static_cast<size_t>(length));
    if (raw == nullptr) {
        xNewHandler();
    }
    xPrefaultHeapGrowth();
    auto* header = new (raw) BlockHeader;
    header->length = length;
    return static_cast<char*>(raw) + GUARD_HEADER_SIZE;
}

void* oNewPtr(int32_t length) {
    return xNewGuardedBlock(length);
}

void* oNewPtrPlus(int32_t size, int32_t extra) {
    int32_t total = 0;
    if (__builtin_add_overflow(size, extra, &total)) {
        xThrowError(oOutOfMemoryError);
    }
    return xNewGuardedBlock(total);
}

void* oNewObject(size_t size) {
    // Tested before the cast because the header records the length as int32_t.
    if (size > static_cast<size_t>(INT32_MAX)) {
        xThrowError(oOutOfMemoryError);
    }
    return xNewGuardedBlock(static_cast<int32_t>(size));
}

int32_t xGuardedBlockSize(const void* data) noexcept {
    if (data == nullptr) {
        xAssertFailed(GUARD_CHECK_SOURCE, __LINE__, GUARD_CHECK_TEXT);
        return 0;
    }
    const BlockHeader* header = headerOf(data);
    (void)guardIsSound(header);
    return header->length;
}

void xDisposeGuardedBlock(void* data) noexcept {
    if (data == nullptr) {
        return;
    }
    BlockHeader* header = headerOf(data);
    if (!guardIsSound(header)) {
        return;
    }
    std::free(header);
}

void oDisposePtr(void* data) noexcept {
    xDisposeGuardedBlock(data);
}

void oDisposeObject(void* object) noexcept {
    xDisposeGuardedBlock(object);
}

void xInitMemoryReserve() {
    if (!reserveTaken) {
        _memoryReserve = std::malloc(MEMORY_RESERVE_SIZE);
        if (_memoryReserve == nullptr) {
            xThrowError(oOutOfMemoryError);
        }
        reserveTaken = true;
    }
    std::set_new_handler(xNewHandler);
}

void xNewHandler() {
    // Freed before the throw so that handlers can use the memory. Clearing the pointer turns a
    // second call's free into a no-op.
    std::free(_memoryReserve);
    _memoryReserve = nullptr;
    xThrowError(oOutOfMemoryError);
}

bool xIsEmptyString(const char* text) noexcept {
    return text == nullptr || text[0] == '\0';
}

int32_t xCopyBounded(char* destination, const char* source, int32_t size) noexcept {
    if (size <= 0) {
        return 0;
    }
    const size_t room = static_cast<size_t>(size) - 1;
    // Looks at no more than size bytes, so a longer source need not be terminated. With size 4,
    // "ab" answers 3 - 2 = 1, while "abc" and "abcdef" both answer 0: an exact fit looks the same
    // as a cut.
    const size_t length = source == nullptr ? 0 : strnlen(source, room + 1);
    const size_t copied = length < room ? length : room;
    if (copied > 0) {
        std::memcpy(destination, source, copied);
    }
    destination[copied] = '\0';
    return static_cast<int32_t>(room - copied);
}

int32_t* xClampInt(int32_t* value, int32_t low, int32_t high) noexcept {
    if (*value < low) {
        *value = low;
    } else if (*value > high) {
        *value = high;
    }
    return value;
}

} // namespace qv

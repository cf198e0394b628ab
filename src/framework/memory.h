#pragma once

// Guarded memory blocks. Every framework buffer and object is a guarded block: a header with
// a guard word and the length asked for sits just ahead of the address handed out, so the
// length can be asked for later and a foreign pointer is noticed when it is freed.
//
// Also the memory reserve and the out-of-memory handler, and three small string and number
// helpers.

#include <cstddef>
#include <cstdint>

namespace qv {

constexpr uint32_t MY_MAGIC = 0x12344321;
// Guard word and length, padded so the data after it are aligned for any type.
constexpr size_t GUARD_HEADER_SIZE = 16;
// Set aside at start-up and released by the first allocation failure, so the code that
// handles the failure has room to show its alert and clean up.
constexpr size_t MEMORY_RESERVE_SIZE = 60'000;

// Allocation. None of these returns null: when memory cannot be had they throw
// oOutOfMemoryError (as QvOutOfMemory). The data are not cleared.
[[nodiscard]] void* xNewGuardedBlock(int32_t length);
[[nodiscard]] void* oNewPtr(int32_t length);
// A block of size + extra bytes, for objects with a trailing array.
[[nodiscard]] void* oNewPtrPlus(int32_t size, int32_t extra);
// The block of a framework object; oObject's operator new allocates through it.
[[nodiscard]] void* oNewObject(size_t size);

// The recorded length. A bad guard word is logged and the recorded length still answered;
// null is logged and answers 0.
[[nodiscard]] int32_t xGuardedBlockSize(const void* data) noexcept;
// Null does nothing. A block with a bad guard word is logged and left alone (leaked):
// freeing a foreign pointer would corrupt the heap.
void xDisposeGuardedBlock(void* data) noexcept;
void oDisposePtr(void* data) noexcept;
// Frees the block of an object whose destructor has already run.
void oDisposeObject(void* object) noexcept;

// The reserve while it is held, else null.
extern void* _memoryReserve;
// Takes the reserve (once per program) and installs xNewHandler as the new-handler.
void xInitMemoryReserve();
// Releases the reserve when still held and throws oOutOfMemoryError. A failure after the
// reserve is gone throws the same code.
[[noreturn]] void xNewHandler();

// True for null or "".
[[nodiscard]] bool xIsEmptyString(const char* text) noexcept;
// Copies at most size - 1 characters of `source` (null reads as "") and terminates
// `destination` when size > 0. Answers the bytes left unused after the terminator: 0 when
// the text was cut, and 0 with nothing written when size <= 0.
int32_t xCopyBounded(char* destination, const char* source, int32_t size) noexcept;
// Brings *value into low..high; answers `value`.
int32_t* xClampInt(int32_t* value, int32_t low, int32_t high) noexcept;

} // namespace qv

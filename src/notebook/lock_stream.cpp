/*
 * Locks and unlocks text by turning printable characters round a ring of 94. Both directions take
 * the shift from the same function of key and offset, so unlocking subtracts what locking added.
 * The writer counts offsets from zero, while the reader measures them from where its source stood
 * at construction, so both must begin at the same byte of the file.
 */
#include "notebook/lock_stream.h"

#include <algorithm>
#include <array>

namespace qv {

namespace {

constexpr int32_t FIRST_PRINTABLE = 33;
constexpr int32_t PRINTABLE_COUNT = 94;
constexpr size_t CHUNK_SIZE = 4096;
constexpr uint64_t MIX_A = 0x9E3779B97F4A7C15ULL;
constexpr uint64_t MIX_B = 0xBF58476D1CE4E5B9ULL;
constexpr uint64_t MIX_C = 0x94D049BB133111EBULL;
constexpr int MIX_SHIFT_A = 30;
constexpr int MIX_SHIFT_B = 27;
constexpr int MIX_SHIFT_C = 31;
constexpr uint32_t FNV_OFFSET = 2166136261U;
constexpr uint32_t FNV_PRIME = 16777619U;

bool IsPrintable(int32_t ch) {
    return ch >= FIRST_PRINTABLE && ch < FIRST_PRINTABLE + PRINTABLE_COUNT;
}

// The shift of the printable alphabet at one offset.
int32_t ShiftAt(int32_t key, int64_t offset) {
    // Key and offset are combined in unsigned arithmetic, where overflow simply wraps; the steps
    // below then mix the bits so that neighbouring offsets get unrelated shifts.
    uint64_t z = (static_cast<uint64_t>(static_cast<uint32_t>(key)) << 32) +
                 static_cast<uint64_t>(offset) * MIX_A;
    z = (z ^ (z >> MIX_SHIFT_A)) * MIX_B;
    z = (z ^ (z >> MIX_SHIFT_B)) * MIX_C;
    z ^= z >> MIX_SHIFT_C;
    return static_cast<int32_t>(z % PRINTABLE_COUNT);
}

} // namespace

int32_t LockChar(int32_t ch, int32_t key, int64_t offset) {
    if (!IsPrintable(ch)) {
        return ch;
    }
    // With a shift of 3, 126 becomes 33 + (93 + 3) % 94 = 35, so the result stays printable.
    return FIRST_PRINTABLE + (ch - FIRST_PRINTABLE + ShiftAt(key, offset)) % PRINTABLE_COUNT;
}

int32_t UnlockChar(int32_t ch, int32_t key, int64_t offset) {
    if (!IsPrintable(ch)) {
        return ch;
    }
    // Adding 94 before subtracting keeps the remainder from going negative: 35 with a shift of 3
    // gives 33 + (2 + 94 - 3) % 94 = 126.
    return FIRST_PRINTABLE +
           (ch - FIRST_PRINTABLE + PRINTABLE_COUNT - ShiftAt(key, offset)) % PRINTABLE_COUNT;
}

int32_t LockKeyFromPassword(std::string_view password) {
    uint32_t h = FNV_OFFSET;
    for (const char c : password) {
        // The cast keeps bytes above 127 from being sign-extended, which would make the key depend
        // on the platform's char.
        h = (h ^ static_cast<unsigned char>(c)) * FNV_PRIME;
    }
    // The remainder is at most MAX_LOCK_KEY - 1, so adding one never yields zero.
    return static_cast<int32_t>(h % MAX_LOCK_KEY) + 1;
}

EnkryptStream::EnkryptStream(oOStream& out, int32_t key)
    : target(out)
    , key(key) {
}

void EnkryptStream::write(const void* data, size_t length) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    std::array<char, CHUNK_SIZE> chunk{};
    while (length > 0) {
        const size_t n = std::min(length, CHUNK_SIZE);
        for (size_t i = 0; i < n; ++i) {
            // The offset advances for unchanged bytes too, because the reader counts every byte of
            // the source.
            chunk[i] = static_cast<char>(LockChar(bytes[i], key, offset++));
        }
        target.write(chunk.data(), n);
        addToCount(n);
        bytes += n;
        length -= n;
    }
}

// Nothing needs flushing, since each write hands on all its bytes before it returns.
void EnkryptStream::close() {
}

DekryptStream::DekryptStream(oIStream& in, int32_t key)
    : source(in)
    , key(key)
    , start(in.tell()) {
}

int32_t DekryptStream::getChar() {
    if (!pushedBack.empty()) {
        const int32_t ch = pushedBack.back();
        pushedBack.pop_back();
        return ch;
    }
    // Taken before the read, which moves the source's position.
    const int64_t offset = source.tell() - start;
    return UnlockChar(source.getChar(), key, offset);
}

void DekryptStream::unGetChar(int32_t ch) {
    if (ch != END_OF_STREAM) {
        // Kept already unlocked, so getChar returns it without unlocking it twice.
        pushedBack.push_back(ch);
    }
}

size_t DekryptStream::getBinary(void* buffer, size_t length) {
    // A put-back character stands for one byte before the position.
    source.seek(tell());
    pushedBack.clear();
    return source.getBinary(buffer, length);
}

int64_t DekryptStream::tell() {
    // With the source at 120 and two characters put back, the position is 118.
    return source.tell() - static_cast<int64_t>(pushedBack.size());
}

void DekryptStream::seek(int64_t offset) {
    // Characters put back belong to the old position and must not be read at the new one.
    pushedBack.clear();
    source.seek(offset);
}

} // namespace qv

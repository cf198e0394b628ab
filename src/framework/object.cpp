#include "framework/object.h"

#include <cstring>

#include "framework/memory.h"

namespace qv {

void* oObject::operator new(size_t size) {
    return oNewObject(size);
}

void oObject::operator delete(void* object) noexcept {
    oDisposeObject(object);
}

oObject* oObject::clone() const {
    // The block starts at the most derived object, which need not be where this base sits.
    const auto* whole = static_cast<const char*>(dynamic_cast<const void*>(this));
    const auto offset = static_cast<const char*>(static_cast<const void*>(this)) - whole;
    const int32_t length = xGuardedBlockSize(whole);
    auto* copy = static_cast<char*>(xNewGuardedBlock(length));
    std::memcpy(copy, whole, static_cast<size_t>(length));
    return reinterpret_cast<oObject*>(copy + offset);
}

} // namespace qv

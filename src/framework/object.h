#pragma once

// oObject, the root of the framework, editor and document classes. Every instance lives in
// a guarded block and can copy itself byte for byte.

#include <cstddef>

namespace qv {

class oObject {
public:
    oObject() = default;
    virtual ~oObject() = default;
    // Identity type: copies are made only by clone.
    oObject(const oObject&) = delete;
    oObject& operator=(const oObject&) = delete;
    oObject(oObject&&) = delete;
    oObject& operator=(oObject&&) = delete;

    // Allocates the object's guarded block (throws oOutOfMemoryError, never answers null);
    // deleting runs the destructor and frees the block.
    static void* operator new(size_t size);
    static void operator delete(void* object) noexcept;

    // A new block of this object's recorded length holding a byte copy of the whole object,
    // its dispatch pointer included. The copy is shallow: blocks the object points to are
    // shared with it, so a class whose members own resources must override clone.
    [[nodiscard]] virtual oObject* clone() const;
};

} // namespace qv

#pragma once

// Owning handles for framework objects. Objects are made here, in the guarded blocks of
// their class's allocator, and destroyed by the handle that holds them, so an error part-way
// through building or editing a tree frees what was made.

#include <memory>
#include <utility>

namespace qv {

template <class T>
using Owned = std::unique_ptr<T>;

// Makes objects for oMake. A class whose constructors are not public befriends it.
class ObjectMaker {
public:
    template <class T, class... Args>
    [[nodiscard]] static Owned<T> make(Args&&... args) {
        return Owned<T>(new T(std::forward<Args>(args)...));
    }
};

template <class T, class... Args>
[[nodiscard]] Owned<T> oMake(Args&&... args) {
    return ObjectMaker::make<T>(std::forward<Args>(args)...);
}

// Hands an owned object on as a derived class the caller has already checked it to be.
template <class T, class U>
[[nodiscard]] Owned<T> oOwnedCast(Owned<U> object) noexcept {
    return Owned<T>(static_cast<T*>(object.release()));
}

} // namespace qv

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

// Destroys an object that no handle holds because an intrusive structure owns it: a pane
// owned by its parent's child list, a window that closes itself, a notebook that ends with
// its last view, an object owned by the widget whose destroy callback ends it. Every such hand-over
// goes through oMake(...).release() and ends here, so the places where ownership leaves the handles
// can be found.
template <class T>
void oDestroy(T* object) noexcept {
    delete object;
}

// Hands an owned object on as a derived class the caller has already checked it to be.
template <class T, class U>
[[nodiscard]] Owned<T> oOwnedCast(Owned<U> object) noexcept {
    return Owned<T>(static_cast<T*>(object.release()));
}

} // namespace qv

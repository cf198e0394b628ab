#pragma once

#include <utility>

// Work that runs however a scope is left, normally or by an exception: putting a reader's
// state back, ending a lock. Written once here, it cannot drift from a copy in a catch block.
// The work must not throw.

namespace qv {

template <class Work>
class AtScopeEnd {
public:
    explicit AtScopeEnd(Work work)
        : work(std::move(work)) {}
    ~AtScopeEnd() { work(); }
    AtScopeEnd(const AtScopeEnd&) = delete;
    AtScopeEnd& operator=(const AtScopeEnd&) = delete;
    AtScopeEnd(AtScopeEnd&&) = delete;
    AtScopeEnd& operator=(AtScopeEnd&&) = delete;

private:
    Work work;
};

} // namespace qv

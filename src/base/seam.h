#pragma once

// Runtime seams. A function that tests must be able to redirect (alerts, dialog answers,
// string resources, the clock, the abort poll, font metrics, the clipboard) forwards to the
// current provider of its interface. The default provider is the real implementation, which
// the owning module supplies by specialising SeamDefault; tests install a recording or
// scripted provider for a scope. Nothing is defined twice: a program links one provider of
// each interface, the owner's, or, in the engine's own tests, which link no layer above the
// engine, the headless host's.

namespace qv {

// Specialised by the owner of each interface: static Interface& instance();
template <class Interface>
struct SeamDefault;

template <class Interface>
Interface*& seamSlot() noexcept {
    static Interface* slot = nullptr;
    return slot;
}

template <class Interface>
Interface& seam() {
    Interface* current = seamSlot<Interface>();
    return current != nullptr ? *current : SeamDefault<Interface>::instance();
}

// Installs a provider for the lifetime of this object and restores the previous one after.
template <class Interface>
class ScopedSeam {
public:
    explicit ScopedSeam(Interface& provider)
        : previous(seamSlot<Interface>()) {
        seamSlot<Interface>() = &provider;
    }
    ~ScopedSeam() { seamSlot<Interface>() = previous; }
    ScopedSeam(const ScopedSeam&) = delete;
    ScopedSeam& operator=(const ScopedSeam&) = delete;
    ScopedSeam(ScopedSeam&&) = delete;
    ScopedSeam& operator=(ScopedSeam&&) = delete;

private:
    Interface* previous = nullptr;
};

} // namespace qv

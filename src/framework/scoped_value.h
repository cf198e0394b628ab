#pragma once

// A program-wide setting changed for one scope: its old value comes back on every way out,
// also when the scope is left by an exception.

namespace qv {

template <class T>
class ScopedValue {
public:
    // Keeps the value the variable has now.
    explicit ScopedValue(T& variable)
        : target(variable)
        , saved(variable) {}
    // Sets the variable to `value` for the scope.
    ScopedValue(T& variable, T value)
        : target(variable)
        , saved(variable) {
        target = value;
    }
    ~ScopedValue() { target = saved; }
    ScopedValue(const ScopedValue&) = delete;
    ScopedValue& operator=(const ScopedValue&) = delete;
    ScopedValue(ScopedValue&&) = delete;
    ScopedValue& operator=(ScopedValue&&) = delete;

private:
    T& target;
    T saved;
};

} // namespace qv

#pragma once

// The objects written in text as a name and their children in brackets joined by ":"
// (Integral(f):(a):(b)), and how many children an object of each can have. A text that gives
// one of them another number of children is damaged: it stands for no object.

#include <cstdint>
#include <optional>

namespace qv {

struct ChildRange {
    int32_t least = 0;
    int32_t most = 0;
};

// The children an object of `type` written as a function form can have; none for a type
// written otherwise.
[[nodiscard]] std::optional<ChildRange> FunctionFormChildren(char type);

} // namespace qv

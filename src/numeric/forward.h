#pragma once

// Forward declarations of numeric evaluation.

namespace qv {

struct CalcDims;
struct CalcIndices;
struct ComplexValue;
struct IntegContext;
struct EntryShape;
struct PoppedEntry;
struct StackMatrix;
struct Vec2;
struct Vec3;

} // namespace qv

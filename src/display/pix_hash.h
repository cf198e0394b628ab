#pragma once

// A small cache of off-screen pictures of drawn rows, keyed by the row's handle: a row that
// is costly to draw is copied from its picture while the part to be shown lies inside it.
// Invalidation and disposal of a row drop its picture.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "framework/zone.h"
#include "math/forward.h"

namespace qv {

class oPixMap;

constexpr size_t PIX_HASH_SLOTS = 256;
// An object sits in its own slot or one of the slots after it.
constexpr size_t PIX_HASH_PROBES = 5;
// The picture flags the row draw routines pass: the display's own format.
constexpr uint32_t PIX_DEFAULT_FORMAT = 0x8000;

// The slot of a handle value: b = a / 4 + (a >> 18), slot = (b + (b >> 8)) mod 256.
[[nodiscard]] size_t PixHashIndex(uintptr_t handle);

// The object's picture (it stays in the cache), or null; refreshes the slot's use.
[[nodiscard]] oPixMap* PixHashGet(MathObj obj);
// Takes the object's picture out of the cache, or null.
[[nodiscard]] std::unique_ptr<oPixMap> PixHashTake(MathObj obj);
// Drops and deletes the object's picture.
void PixHashForget(MathObj obj);
// Stores the picture for obj, replacing its old one or evicting the least recently used of
// the probed slots.
void PixHashPut(MathObj obj, std::unique_ptr<oPixMap> picture);
// Deletes every cached picture.
void PixHashFlush();
// Pictures held now.
[[nodiscard]] size_t PixHashCount();

// With box obj's absolute box: true when the caller must draw obj now (into a new picture,
// or directly), false when the cached picture was copied and nothing is to be drawn.
[[nodiscard]] bool PixHashBeginDraw(MathObj obj, const oZone& box, uint32_t flags);
// After drawing following a true result: keeps the new picture and copies it to the port
// that was current before; nothing when no picture was made.
void PixHashEndDraw();

// Begin, draw() and end in one: draw() runs unless the cached picture was copied; an error
// inside it leaves no picture behind and the previous port current.
void PixHashDraw(MathObj obj, const oZone& box, const std::function<void()>& draw);

// 4.12 fixed-point values shared with graph code; FIX12_NONE means no value.
constexpr int32_t FIX12_NONE = 0x8000;
constexpr int32_t FIX12_LIMIT = 0x3000;
[[nodiscard]] int32_t Fix12Mul(int32_t a, int32_t b);
[[nodiscard]] int32_t Fix12Clamp(int32_t v);
// v / 4096, or NaN (no value) for FIX12_NONE and the -32768 it is stored as.
[[nodiscard]] double Fix12ToReal(int32_t v);

} // namespace qv

#pragma once

// PNG files made to attack a decoder: chunks declaring lengths the file cannot hold, and
// chunks repeated far beyond what a picture needs.

#include <cstdint>
#include <string_view>
#include <vector>

namespace qv::test {

// 41 bytes: the signature, the header of a 1 x 1 RGB picture, then the start of a chunk of
// `type` (four letters) that declares 2^31 - 1 bytes of data and holds none.
[[nodiscard]] std::vector<uint8_t> PngDeclaringHugeChunk(std::string_view type);

// `png` with its first text chunk (tEXt, zTXt or iTXt) repeated `copies` times in its place.
[[nodiscard]] std::vector<uint8_t> PngWithTextRepeated(const std::vector<uint8_t>& png, int copies);

} // namespace qv::test

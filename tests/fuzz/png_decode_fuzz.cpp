// Fuzz target for the PNG decoder (picture records and the clipboard hand it outside data).
// Every input must decode to rows that fill the picture, or give a PNG error (66148).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "base/error_codes.h"
#include "base/error_stack.h"
#include "framework/png_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        const qv::ErrorFrame frame;
        const qv::PngPicture picture = qv::oPNGDecode(std::span<const uint8_t>(data, size));
        if (picture.pixels.size() != picture.rowBytes * static_cast<size_t>(picture.height)) {
            std::abort();
        }
    } catch (const qv::QvError& e) {
        if (e.code != qv::oPNGError) {
            std::abort();
        }
    }
    return 0;
}

// Fuzz target for the picture record reader of expression code and comments. Every input
// must give a picture whose pixels fill its size exactly, or a bad-encoding error (66129),
// or a PNG error (66148).

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "base/error_codes.h"
#include "base/error_stack.h"
#include "framework/memory_stream.h"
#include "framework/picture_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        const qv::ErrorFrame frame;
        qv::oIMemoryStream in(data, size);
        const qv::PictureRecord picture = qv::oReadPictureRecord(in);
        const auto pixels =
            static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height);
        if (picture.width <= 0 || picture.height <= 0 || picture.pixels.size() != 3 * pixels) {
            std::abort();
        }
    } catch (const qv::QvError& e) {
        if (e.code != qv::oBadEncodingError && e.code != qv::oPNGError) {
            std::abort();
        }
    }
    return 0;
}

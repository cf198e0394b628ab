// Fuzz target for the AFM reader (font metrics files are read from any folder the system's
// font configuration names). Every input must give one of the reader's results, a record
// exactly when it succeeds, and metrics that can be used without fault.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "framework/afm_reader.h"
#include "framework/memory_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qv::oIMemoryStream in(data, size);
    std::unique_ptr<qv::AFMFontInfo> font;
    const int32_t result = qv::afmParseFile(in, font);
    if (result != qv::AFM_OK && result != qv::AFM_PARSE_ERROR && result != qv::AFM_EARLY_END &&
        result != qv::AFM_NO_MEMORY) {
        std::abort();
    }
    if ((result == qv::AFM_OK) != (font != nullptr)) {
        std::abort();
    }
    if (font) {
        int64_t sum = 0;
        for (const int32_t width : font->widths) {
            sum += width;
        }
        sum += qv::afmAscender(*font) - qv::afmDescender(*font);
        if (font->global.fontName.size() > qv::AFM_TOKEN_MAX || sum == INT64_MIN) {
            std::abort();
        }
    }
    return 0;
}

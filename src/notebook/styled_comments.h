#pragma once

// Comments stored in the older form, plain text with style runs and a font table, turned into
// comment content as the notebook reader meets them. The comment content is built by a higher
// layer, which provides the conversion (SeamDefault<StyledComments>).

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/seam.h"
#include "editor/forward.h"
#include "framework/owned.h"

namespace qv {

class StyledComments {
public:
    StyledComments() = default;
    virtual ~StyledComments() = default;
    StyledComments(const StyledComments&) = delete;
    StyledComments& operator=(const StyledComments&) = delete;
    StyledComments(StyledComments&&) = delete;
    StyledComments& operator=(StyledComments&&) = delete;

    // Adds a font of the file's font table.
    virtual void addFontName(int32_t code, std::string_view name) = 0;
    // Empties the font table (before and after reading a notebook).
    virtual void freeFontNames() = 0;
    // The comment content of `text` (up to `end` bytes) with its style runs, `width` points
    // wide.
    [[nodiscard]] virtual Owned<eDxString> toComment(std::string_view text, size_t end,
                                                     std::string_view styleRuns, int32_t width) = 0;
};

template <>
struct SeamDefault<StyledComments> {
    static StyledComments& instance();
};

} // namespace qv

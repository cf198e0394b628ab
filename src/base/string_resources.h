#pragma once

// String resources of the interface file, fetched by id. Every layer shows these texts, so
// the interface lives here; the X half supplies the default provider, which fetches each
// text from the interface file once and keeps it for the program's life.

#include <cstdint>

#include "base/seam.h"

namespace qv {

// Where string resources come from: the interface file in the program, the compiled
// English texts in headless tests.
class StringProvider {
public:
    StringProvider() = default;
    virtual ~StringProvider() = default;
    StringProvider(const StringProvider&) = delete;
    StringProvider& operator=(const StringProvider&) = delete;
    StringProvider(StringProvider&&) = delete;
    StringProvider& operator=(StringProvider&&) = delete;

    // The text of string resource `id`; "" when it cannot be fetched. The pointer stays
    // valid for the provider's lifetime, and one id always yields the same pointer.
    virtual const char* getString(int32_t id) = 0;
};

template <>
struct SeamDefault<StringProvider> {
    static StringProvider& instance();
};

[[nodiscard]] const char* xGetResString(int32_t id);

} // namespace qv

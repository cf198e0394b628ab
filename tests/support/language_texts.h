#pragma once

// The interface texts of a language whose code is `code`; every other text is empty. The
// script class of the interface follows the code.

#include <cstdint>

#include "base/seam.h"
#include "base/string_resources.h"

namespace qv::test {

class LanguageTexts final : public StringProvider {
public:
    explicit LanguageTexts(const char* code)
        : code(code)
        , installed(*this) {}
    const char* getString(int32_t id) override { return id == LANGUAGE_CODE_STRING_ID ? code : ""; }

private:
    static constexpr int32_t LANGUAGE_CODE_STRING_ID = 66069;
    const char* code;
    ScopedSeam<StringProvider> installed;
};

} // namespace qv::test

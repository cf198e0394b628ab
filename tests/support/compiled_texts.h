#pragma once

// The English string texts compiled into the tests (generated from ui/), and a string
// provider that serves them. The test main installs the provider for every test, so headless
// tests see the real message texts without an interface file; a test that needs the
// interface file's own strings installs the default provider for its scope.

#include <cstdint>
#include <span>

#include "base/seam.h"
#include "base/string_resources.h"

namespace qv::test {

struct CompiledText {
    int32_t id = 0;
    const char* name = nullptr;
    const char* text = nullptr;
};

[[nodiscard]] std::span<const CompiledText> xCompiledEnglishTexts();

class CompiledStringProvider final : public StringProvider {
public:
    // "" for ids outside the string table.
    const char* getString(int32_t id) override;
};

// The provider the test main installs.
[[nodiscard]] CompiledStringProvider& compiledStrings();

} // namespace qv::test

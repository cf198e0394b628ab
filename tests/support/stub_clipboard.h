#pragma once

// An in-memory clipboard installed for the scope of a test: what the program copies stays
// here, and pastes read what a test put here.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/seam.h"
#include "x11/clipboard.h"

namespace qv::test {

class StubClipboard final : public ClipboardProvider {
public:
    StubClipboard();
    ~StubClipboard() override;
    StubClipboard(const StubClipboard&) = delete;
    StubClipboard& operator=(const StubClipboard&) = delete;
    StubClipboard(StubClipboard&&) = delete;
    StubClipboard& operator=(StubClipboard&&) = delete;

    bool open() override;
    void putData(std::string bytes, int32_t kind) override;
    void putPixMap(oPixMap* picture) override;
    bool close() override;
    void clear() override;
    void getTypes(int32_t& flags) override;
    std::optional<std::string> getText() override;
    std::optional<std::string> getExprCode() override;
    std::optional<std::string> getRows() override;
    std::unique_ptr<oPixMap> getPixMap() override;

    std::optional<std::string> text;
    std::optional<std::string> exprCode;
    std::optional<std::string> rows;
    std::unique_ptr<oPixMap> picture;
    // Writes started (outermost opens) and finished (outermost closes).
    int32_t writes = 0;
    int32_t closes = 0;
    // Pastes that asked for the clipboard's data.
    int32_t reads = 0;

private:
    int32_t nesting = 0;
    ScopedSeam<ClipboardProvider> scope;
};

} // namespace qv::test

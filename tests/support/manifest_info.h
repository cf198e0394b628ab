#pragma once

// What the interface description holds, for the interface-file tests (generated from ui/).

#include <cstdint>
#include <span>

namespace qv::test {

struct ManifestObject {
    const char* name = nullptr;
    int32_t rid = 0;
};

// Dialogs, popup menus and menu bars that the file defines, fetched at the top of a tree.
[[nodiscard]] std::span<const ManifestObject> xManifestTopObjects();
// Every record that makes a widget.
[[nodiscard]] std::span<const ManifestObject> xManifestWidgets();
// Procedures the file names whose code is not built yet, so they are not registered.
[[nodiscard]] std::span<const char* const> xManifestPendingProcedures();

} // namespace qv::test

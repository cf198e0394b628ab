#pragma once

// What the editor reads of the notebook where the edited row stands: whether a word names a
// declared variable, and the template items built from the notebook's objects. The notebook
// sits in a higher layer, which provides them (SeamDefault<EditLookups>).

#include <cstdint>
#include <string>
#include <string_view>

#include "base/seam.h"
#include "editor/forward.h"

namespace qv {

// The declaration a variables-palette key stands for: its name ("" when there is none) and
// whether it declares a function.
struct VariableKey {
    std::string name;
    bool isFunction = false;
};

class EditLookups {
public:
    EditLookups() = default;
    virtual ~EditLookups() = default;
    EditLookups(const EditLookups&) = delete;
    EditLookups& operator=(const EditLookups&) = delete;
    EditLookups(EditLookups&&) = delete;
    EditLookups& operator=(EditLookups&&) = delete;

    // True for a word that names no declared variable where the edited row stands.
    [[nodiscard]] virtual bool isUndeclaredName(std::string_view text) = 0;
    // The items of a limit template code; null for other codes.
    [[nodiscard]] virtual OwnedItem limitItems(int32_t code) = 0;
    // The declaration the variables-palette key `code` stands for.
    [[nodiscard]] virtual VariableKey variableKey(int32_t code) = 0;
};

template <>
struct SeamDefault<EditLookups> {
    static EditLookups& instance();
};

} // namespace qv

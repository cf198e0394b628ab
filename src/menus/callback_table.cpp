/*
 * Copies the generated table of names and procedures into the array Mrm registers from, and offers
 * that step to the rest of the program as the default InterfaceCallbacks.
 */
#include "menus/callback_table.h"

#include <vector>

#include <Mrm/MrmPublic.h>

#include "x11/resources.h"

namespace qv {

int RegisterDialogCallbacks() {
    std::vector<MrmRegisterArg> names;
    for (const UidCallbackEntry& entry : xUidCallbackTable()) {
        // Mrm keeps the name pointers; they point into the program's static table.
        names.push_back(
            {const_cast<char*>(entry.name), reinterpret_cast<XtPointer>(entry.procedure)});
    }
    return static_cast<int>(MrmRegisterNames(names.data(), static_cast<MrmCount>(names.size())));
}

namespace {

class GeneratedCallbacks final : public InterfaceCallbacks {
public:
    int registerWithOpenFile() override { return RegisterDialogCallbacks(); }
};

} // namespace

InterfaceCallbacks& SeamDefault<InterfaceCallbacks>::instance() {
    // Built on the first call and kept until exit, so the returned reference stays valid.
    static GeneratedCallbacks callbacks;
    return callbacks;
}

} // namespace qv

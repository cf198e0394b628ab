#pragma once

// Drives a notebook through key commands for tests: typed characters and command codes go to
// the dispatcher, and the notebook and selection are read back as S-expression dumps.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "base/command_codes.h"
#include "base/seam.h"
#include "dialogs/name_dialogs.h"
#include "dispatch/dispatch.h"
#include "math/numbers.h"
#include "math/store.h"
#include "math/types.h"
#include "notebook/notebook.h"
#include "support/math_dump.h"
#include "x11/runner_seam.h"

namespace qv::test {

// Types every character of `text` as the key table delivers it.
inline void TypeKeys(std::string_view text) {
    for (const char c : text) {
        DoCommand(CMD_TYPED_GROUP | static_cast<unsigned char>(c));
    }
}

inline void SendCodes(std::initializer_list<CommandCode> codes) {
    for (const CommandCode code : codes) {
        DoCommand(code);
    }
}

// The rows of the current notebook, one dump per row separated by blanks.
inline std::string DumpRows() {
    std::string out;
    MathObj root = CurrentTheoryRoot();
    for (int32_t i = FirstSubObjIndex(root); i < SubObjCount(root); ++i) {
        if (!out.empty()) {
            out += ' ';
        }
        out += DumpObj(GetSubObj(root, i));
    }
    return out;
}

// The expression of the last statement row.
inline std::string DumpLastExpr() {
    MathObj root = CurrentTheoryRoot();
    const int32_t n = SubObjCount(root);
    if (n <= FirstSubObjIndex(root)) {
        return "(no rows)";
    }
    MathObj row = GetSubObj(root, n - 1);
    return SubObjCount(row) > 0 ? DumpObj(GetSubObj(row, 0)) : "(empty row)";
}

// The dump Undo is checked against: the knowledge rebuild that follows an undo binds names
// and turns typed number text into integers and reals, so numbers are shown by value and
// names and variables by their text.
std::string DumpSettled(MathObj obj);

// Answers every question to declare a name with "stop asking", so that the knowledge
// rebuilds of Undo leave names unbound and add no rows.
class DeclineDeclarations final : public DialogRunnerProvider {
public:
    DeclineDeclarations()
        : installed(*this) {}
    int32_t run(std::string_view runner, void* /*record*/, RealRunner /*real*/) override {
        ++asked;
        if (runner.find("Declare") != std::string_view::npos) {
            return DECLARE_STOP;
        }
        ++cancelled;
        return 0;
    }
    int32_t asked = 0;
    // Questions cancelled: each stops its command without an alert.
    int32_t cancelled = 0;

private:
    ScopedSeam<DialogRunnerProvider> installed;
};

// The first selection entry: its object's dump and its position.
inline std::string DumpFirstSelection() {
    if (CurrentSelList() == nullptr || CurrentSelList()[0].obj == nullptr) {
        return "(none)";
    }
    return DumpObj(CurrentSelList()[0].obj) + " @" + std::to_string(CurrentSelList()[0].pos);
}

} // namespace qv::test

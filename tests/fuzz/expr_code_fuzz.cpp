// Fuzz target for the expression-code finder and reader. Every input must give a tree, no
// tree, or a bad-encoding error (66129), a too-many-fonts error (66154) or a PNG error
// (66148, a picture whose data cannot be read); a tree that reads must write code that
// reads again, and the code of what that gives is a fixed point.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/error_codes.h"
#include "app/error_stack.h"
#include "editor/expr.h"
#include "editor/expr_code.h"

namespace {

bool allowed(int32_t code) {
    return code == qv::oBadEncodingError || code == qv::TooManyFontFamiliesError ||
           code == qv::oPNGError;
}

std::string codeOf(const qv::eExpr& tree) {
    return qv::etExprCodeText(static_cast<const qv::eString&>(tree), "\n  ", qv::ExprBackground{},
                              false, false);
}

// Reads code the writer made; it must always read.
qv::OwnedItem readBack(const std::string& code) {
    try {
        const qv::ErrorFrame frame;
        return qv::etReadExprCodeBuffer(code.data(), code.size());
    } catch (const qv::QvError&) {
        std::abort();
    }
}

void checkTree(const qv::eExpr* tree) {
    if (tree == nullptr || !tree->isString()) {
        return;
    }
    const qv::OwnedItem first = readBack(codeOf(*tree));
    const std::string code1 = codeOf(*first);
    const qv::OwnedItem second = readBack(code1);
    if (codeOf(*second) != code1) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qv::OwnedItem tree;
    try {
        const qv::ErrorFrame frame;
        tree = qv::etFindExprCode(reinterpret_cast<const char*>(data), size);
    } catch (const qv::QvError& e) {
        if (!allowed(e.code)) {
            std::abort();
        }
        return 0;
    }
    checkTree(tree.get());
    return 0;
}

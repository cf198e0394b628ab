// Fuzz target for the expression-code finder and reader. Every input must give a tree, no
// tree, or a bad-encoding error (66129), a too-many-fonts error (66154) or a PNG error
// (66148, a picture whose data cannot be read); a tree that reads must write code that
// reads again, and the code of what that gives is a fixed point. Every tree that reads is
// laid out, plainly, with structure marks, at double size and with rulers, and its
// selections measured: layout must terminate and stay inside its arrays whatever the tree
// holds.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "base/error_codes.h"
#include "base/error_stack.h"
#include "editor/expr.h"
#include "editor/expr_code.h"
#include "editor/layout.h"
#include "editor/selection.h"
#include "framework/measure_port.h"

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

void invalidateAll(qv::eExpr& item) {
    item.invalidate();
    for (int32_t i = 0; i < item.slotCount(); ++i) {
        if (qv::eExpr* child = item.getSlot(i)) {
            invalidateAll(*child);
        }
    }
}

void layOut(qv::eExpr& tree) {
    static const std::unique_ptr<qv::oMeasurePort> port =
        qv::oNewMeasurePort(qv::RESOLUTION_POINTS, false);
    for (const uint8_t options : {0, 1, 2, 4}) {
        invalidateAll(tree);
        qv::eLayoutIn(tree, *port, options & 1, options & 2, options & 4, 0);
        qv::_drawRect = qv::eDrawBox{0, 0, tree.boxWidth(), tree.boxHeight(), 0, 0};
        tree.selectionRect(qv::eSelection{&tree, 0, tree.slotCount(), 0, 1});
    }
}

void checkTree(qv::eExpr* tree) {
    if (tree == nullptr || !tree->isString()) {
        return;
    }
    layOut(*tree);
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

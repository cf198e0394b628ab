#pragma once

// Helpers shared by the editor tests: owning roots, a structural dump of trees, the text
// of a tree's expression code, and a small driver that runs one operation on every
// selection record the way the editing commands do.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "editor/expr.h"
#include "editor/expr_code.h"
#include "editor/matrix.h"
#include "editor/paragraph.h"
#include "editor/selection.h"
#include "editor/templates.h"
#include "editor/text_items.h"

namespace qv::test {

using ExprPtr = OwnedItem;

inline TextStyle timesStyle(int32_t size = 12) {
    TextStyle s = tsUnchangedStyle();
    s.setName("Times");
    s.size = size;
    s.fields.fill(0);
    s.flags = 0;
    return s;
}

inline Owned<eWord> word(std::string_view text, const TextStyle& s = tsUnchangedStyle(),
                         uint8_t colour = 0) {
    return oMake<eWord>(text, 0, s, colour);
}

// A plain string holding the given items.
template <class... Items>
Owned<eSimpString> plain(Items... items) {
    auto s = oMake<eSimpString>(static_cast<int32_t>(sizeof...(items)));
    int32_t i = 0;
    (s->setSlot(i++, std::move(items)), ...);
    return s;
}

// One line per tree: W'text' words, A asian, P<code> pseudo-characters, S(...) plain and
// D(...) display strings, T<code>(...) templates, M<r>x<c>(...) plain and X<r>x<c>(...)
// display matrices.
inline std::string dump(const eExpr* e) {
    if (e == nullptr) {
        return "null";
    }
    std::string out;
    const auto children = [&](const eExpr& item) {
        out += "(";
        for (int32_t i = 0; i < item.slotCount(); ++i) {
            out += (i > 0 ? " " : "") + dump(item.getSlot(i));
        }
        out += ")";
    };
    if (const auto* w = dynamic_cast<const eWord*>(e)) {
        out += (w->isAsian() ? "A'" : "W'") + std::string(w->text()) + "'";
    } else if (const auto* p = dynamic_cast<const ePseudo*>(e)) {
        out += std::string("P") + p->code;
    } else if (e->isString()) {
        out += e->isDxString() ? "D" : "S";
        children(*e);
    } else if (const auto* t = dynamic_cast<const eTemplate*>(e)) {
        char code[16];
        std::snprintf(code, sizeof code, "T%04x", static_cast<unsigned>(t->getTemplateCode()));
        out += code;
        children(*e);
    } else if (const auto* m = dynamic_cast<const eMatrix*>(e)) {
        out += (m->isDxMatrix() ? "X" : "M") + std::to_string(m->rowCount()) + "x" +
               std::to_string(m->columnCount());
        children(*e);
    } else {
        out += "?";
    }
    return out;
}

inline std::string codeOf(const eExpr& root, std::string_view lineBreak = "") {
    return etExprCodeText(static_cast<const eString&>(root), lineBreak, ExprBackground{},
                          /*picturePng=*/false, /*selfContained=*/false);
}

inline ExprPtr readCode(std::string_view text) {
    return etReadExprCodeBuffer(text.data(), text.size());
}

inline ExprPtr findCode(std::string_view text) {
    return etFindExprCode(text.data(), text.size());
}

// An edit context over a root for the scope of the object.
class EditScope {
public:
    explicit EditScope(eExpr* root) {
        context.init(root);
        previous = _editContext;
        _editContext = &context;
    }
    ~EditScope() { _editContext = previous; }
    EditScope(const EditScope&) = delete;
    EditScope& operator=(const EditScope&) = delete;
    EditScope(EditScope&&) = delete;
    EditScope& operator=(EditScope&&) = delete;

    // Runs `op` on the owner of every record, as the editing commands do, then merges words.
    void run(int32_t code, const std::function<void(eExpr&)>& op) {
        {
            SelectionTaken taken;
            for (eSelection& r : taken.records()) {
                if (r.owner == nullptr) {
                    continue;
                }
                _curSelection = &r;
                _editCode = code;
                op(*r.owner);
            }
            _curSelection = nullptr;
        }
        eMergeAdjacentWords();
    }
    void type(std::string_view text) {
        for (const char c : text) {
            run(0x0F00 + static_cast<uint8_t>(c), [](eExpr& owner) { owner.keystroke(); });
        }
    }
    void backspace() {
        run(0x6602, [](eExpr& owner) { owner.backspace(-1); });
    }

    eEditContext context;

private:
    eEditContext* previous = nullptr;
};

} // namespace qv::test

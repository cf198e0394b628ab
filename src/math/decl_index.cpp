#include "math/decl_index.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "math/numbers.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/types.h"

namespace qv {
namespace {

struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const noexcept {
        return std::hash<std::string_view>{}(text);
    }
};

// Declaration rows per name; a name is rarely declared more than once in one theory.
using TheoryDecls =
    std::unordered_map<std::string, std::vector<MathObj>, NameHash, std::equal_to<>>;

std::unordered_map<MathObj, TheoryDecls>& Indexes() {
    static std::unordered_map<MathObj, TheoryDecls> indexes;
    return indexes;
}

DeclLookupCounts counts;

// The declared name (parentheses unwrapped) when it is a name.
MathObj NameOfDecl(MathObj decl) {
    MathObj name = Child(decl, 0);
    while (name != nullptr && ObjType(name) == OBJ_PAREN && SubObjCount(name) > 0) {
        name = GetSubObj(name, 0);
    }
    return name != nullptr && ObjType(name) == OBJ_NAME ? name : nullptr;
}

void AddDecl(TheoryDecls& decls, MathObj decl) {
    MathObj name = NameOfDecl(decl);
    if (name == nullptr) {
        return;
    }
    std::vector<MathObj>& rows = decls[ObjText(name)];
    if (std::find(rows.begin(), rows.end(), decl) == rows.end()) {
        rows.push_back(decl);
    }
}

TheoryDecls& IndexOf(MathObj theory) {
    auto [at, made] = Indexes().try_emplace(theory);
    if (made) {
        for (int32_t i = FirstProp(theory); i < SubObjCount(theory); ++i) {
            ++counts.rowsVisited;
            MathObj row = GetSubObj(theory, i);
            if (row != nullptr && ObjType(row) == OBJ_DECLARATION) {
                AddDecl(at->second, row);
            }
        }
    }
    return at->second;
}

// Whether the entry still names a declaration of `text` among theory's rows. The handle may
// have been freed, or handed out again, since it was noted.
bool StillDeclares(MathObj decl, MathObj theory, std::string_view text) {
    if (!IsObjHandleInUse(decl) || ObjType(decl) != OBJ_DECLARATION || ParentOf(decl) != theory ||
        IndexInParent(decl) < FirstProp(theory)) {
        return false;
    }
    MathObj name = NameOfDecl(decl);
    return name != nullptr && ObjText(name) == text;
}

// A declaration row linked into theory's rows, or whose name changed.
void NoteDecl(MathObj decl) {
    MathObj theory = ParentOf(decl);
    if (theory == nullptr || !IsTheoryObj(theory)) {
        return;
    }
    const auto at = Indexes().find(theory);
    if (at != Indexes().end() && IndexInParent(decl) >= FirstProp(theory)) {
        AddDecl(at->second, decl);
    }
}

} // namespace

MathObj IndexedDeclIn(MathObj theory, std::string_view text) {
    ++counts.lookups;
    TheoryDecls& decls = IndexOf(theory);
    const auto at = decls.find(text);
    if (at == decls.end()) {
        return nullptr;
    }
    std::vector<MathObj>& rows = at->second;
    MathObj first = nullptr;
    for (size_t i = 0; i < rows.size();) {
        ++counts.rowsVisited;
        if (!StillDeclares(rows[i], theory, text)) {
            rows[i] = rows.back();
            rows.pop_back();
            continue;
        }
        if (first == nullptr || IndexInParent(rows[i]) < IndexInParent(first)) {
            first = rows[i];
        }
        ++i;
    }
    if (rows.empty()) {
        decls.erase(at);
    }
    return first;
}

void NoteLinkForDeclIndex(MathObj parent, MathObj child) {
    if (Indexes().empty()) {
        return;
    }
    if ((TypeClassBits(ObjType(parent)) & CLASS_THEORY) != 0) {
        // Slots before the first row hold raw words, not objects.
        if (IndexInParent(child) >= FirstProp(parent) && ObjType(child) == OBJ_DECLARATION) {
            NoteDecl(child);
        }
        return;
    }
    // A name (maybe in parentheses) put into a declaration. Other parents may keep raw words
    // in their slots, so the child is read only under these two.
    const char parentType = ObjType(parent);
    if (parentType != OBJ_DECLARATION && parentType != OBJ_PAREN) {
        return;
    }
    const char type = ObjType(child);
    if (type != OBJ_NAME && type != OBJ_PAREN) {
        return;
    }
    MathObj p = parent;
    while (p != nullptr && ObjType(p) == OBJ_PAREN) {
        p = ParentOf(p);
    }
    if (p != nullptr && ObjType(p) == OBJ_DECLARATION) {
        NoteDecl(p);
    }
}

void NoteNameWritten(MathObj name) {
    if (Indexes().empty()) {
        return;
    }
    MathObj p = ParentOf(name);
    while (p != nullptr && ObjType(p) == OBJ_PAREN) {
        p = ParentOf(p);
    }
    if (p != nullptr && ObjType(p) == OBJ_DECLARATION) {
        NoteDecl(p);
    }
}

void ForgetDeclIndex(MathObj theory) noexcept {
    Indexes().erase(theory);
}

DeclLookupCounts DeclLookupCountsSoFar() noexcept {
    return counts;
}

} // namespace qv

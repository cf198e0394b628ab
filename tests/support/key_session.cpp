/*
 * Dumps an object tree by recursion in a form that stays equal when a rebuild changes how numbers
 * and names are stored.
 */
#include "support/key_session.h"

#include <array>
#include <cstdio>

#include "math/declarations.h"

namespace qv::test {

std::string DumpSettled(MathObj obj) {
    if (obj == nullptr) {
        return "()";
    }
    const char type = ObjType(obj);
    // Number text "5" and the integer 5 both give (# 5); 15 significant digits hide the last-bit
    // noise of a double.
    if (type == 'n' || type == 'i' || type == 'r') {
        const double value = type == 'n'   ? ParseNumText(ObjText(obj))
                             : type == 'i' ? IntObjValue(obj)
                                           : RealObjValue(obj);
        std::array<char, 40> text{};
        std::snprintf(text.data(), text.size(), "(# %.15g)", value);
        return text.data();
    }
    if (type == '\'') {
        return "(name " + ObjText(obj) + ")";
    }
    if (type == 'v') {
        // A bound variable takes its declaration's name, so it matches the same name left unbound;
        // without a declaration it shows as "?".
        MathObj decl = getvardef(obj);
        return "(name " + (decl != nullptr ? DeclName(decl) : std::string("?")) + ")";
    }
    std::string out = "(";
    out += type;
    if (type == 'm') {
        const MatrixDims dims = GetMatrixDims(obj);
        out += " " + std::to_string(dims.rows) + "x" + std::to_string(dims.columns);
    }
    if (IsRowObj(obj)) {
        out += " " + std::to_string(Blk(obj).indent);
    }
    if (!IsLeafType(obj)) {
        for (int32_t i = FirstSubObjIndex(obj); i < SubObjCount(obj); ++i) {
            out += " " + DumpSettled(GetSubObj(obj, i));
        }
    }
    return out + ")";
}

} // namespace qv::test

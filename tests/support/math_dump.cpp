/*
 * Turns a math object into one line of text that tests compare exactly. DumpObj writes the type
 * and the payload, then calls itself for each child slot of a type that is no leaf, so nesting in
 * the text follows the tree. A variable is shown through its declaration's name, which can lead
 * back into DumpObj.
 */
#include "support/math_dump.h"

#include <array>
#include <cstdio>

#include "math/numbers.h"
#include "math/store.h"
#include "math/types.h"

namespace qv::test {
namespace {

// The text in double quotes, with quotes, backslashes and bytes outside ASCII escaped.
std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        // Through unsigned char, bytes from 0x80 up stay positive and print as two digits; a line
        // feed becomes \x0A.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte >= 0x7F) {
            std::array<char, 8> hex{};
            std::snprintf(hex.data(), hex.size(), "\\x%02X", byte);
            out += hex.data();
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// 17 significant digits tell any two different finite doubles apart, so 0.1 shows as
// 0.10000000000000001.
std::string RealText(double x) {
    std::array<char, 40> buffer{};
    std::snprintf(buffer.data(), buffer.size(), "%.17g", x);
    return buffer.data();
}

// The payload holds the declaration, whose first child is the name; a missing declaration or name
// gives "?".
std::string VariableName(MathObj variable) {
    MathObj decl = *ObjPayload<MathObj>(variable);
    if (decl == nullptr || SubObjCount(decl) < 1 || GetSubObj(decl, 0) == nullptr) {
        return "?";
    }
    MathObj name = GetSubObj(decl, 0);
    return ObjType(name) == '\'' ? ObjText(name) : DumpObj(name);
}

// The payload part after the type character, "" for types without one shown.
std::string PayloadText(MathObj obj) {
    switch (ObjType(obj)) {
    case 'i':
        return " " + std::to_string(IntObjValue(obj));
    case 'r':
        return " " + RealText(RealObjValue(obj));
    case 'n':
    case '\'':
        return " " + Quoted(ObjText(obj));
    case '`':
        return " " + ObjText(obj);
    case 'v':
        return " " + VariableName(obj);
    case 'm': {
        const MatrixDims dims = GetMatrixDims(obj);
        return " " + std::to_string(dims.rows) + " " + std::to_string(dims.columns);
    }
    case 'l':
        // Quoting keeps an unprintable direction visible: 0 shows as "\x00".
        return " " + Quoted(std::string(1, LimitDirection(obj)));
    case 'p': {
        const char kind = DerivOpKind(obj);
        return kind != 0 ? std::string(" ") + kind : std::string();
    }
    default:
        break;
    }
    // Row types have no case of their own above, so they reach this test through the default.
    if (IsRowObj(obj)) {
        return " " + std::to_string(Blk(obj).indent);
    }
    return "";
}

} // namespace

std::string DumpObj(MathObj obj) {
    if (obj == nullptr) {
        return "()";
    }
    std::string out = "(";
    out += ObjType(obj);
    out += PayloadText(obj);
    if (!IsLeafType(obj)) {
        for (int32_t i = FirstSubObjIndex(obj); i < SubObjCount(obj); ++i) {
            out += " " + DumpObj(GetSubObj(obj, i));
        }
    }
    return out + ")";
}

// Runs when an ObjPtr ends; unique_ptr does not call it for a null object.
void ObjDisposer::operator()(MathObj obj) const {
    DisposeObj(obj);
}

} // namespace qv::test

#include "math/symbol_naming.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "base/alert.h"
#include "base/error_stack.h"
#include "math/declarations.h"
#include "math/document_undo.h"
#include "math/knowledge.h"
#include "math/numbers.h"
#include "math/questions.h"
#include "math/store.h"
#include "math/symbols.h"
#include "math/theory.h"
#include "math/types.h"

namespace qv {
namespace {

// The ASCII delete character, never part of a name.
constexpr unsigned char DELETE_CHAR = 0x7F;

// Characters typed through the apostrophe key and the letter typed after it.
struct ApostropheKey {
    char letter;
    char glyph;
};
constexpr std::array<ApostropheKey, 4> APOSTROPHE_KEYS = {{
    {'p', static_cast<char>(0xB9)}, // pi
    {'8', static_cast<char>(0xB0)}, // infinity
    {'o', static_cast<char>(0xA1)}, // degree
    {'G', static_cast<char>(0xED)}, // Gamma
}};

// Characters that separate or operate and so cannot stand in a name.
constexpr std::string_view NOT_IN_NAMES = " \t+-*/^=<>()[]{},;:!|?~`\"\\_%$&#@'.";

bool AllowedInNames(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte > ' ' && byte != DELETE_CHAR && NOT_IN_NAMES.find(c) == std::string_view::npos;
}

MathObj FindSymbolDecl(MathObj start, int32_t code) {
    for (MathObj t = start; t != nullptr; t = ParentTheory(t)) {
        for (int32_t i = FirstProp(t); i < SubObjCount(t); ++i) {
            MathObj row = GetSubObj(t, i);
            if (row != nullptr && ObjType(row) == OBJ_DECLARATION && DeclSymbolCode(row) == code) {
                return row;
            }
        }
    }
    return nullptr;
}

void SetEditText(PredefNameRecord& record, const std::string& text) {
    record.editText.fill('\0');
    const size_t n = std::min(text.size(), record.editText.size() - 1);
    std::memcpy(record.editText.data(), text.data(), n);
}

// The built-in name when it is free in `theory`, else the first free one with a numeral after
// it ("e1", "e2", ...), so the question always proposes a name the loop below accepts; empty
// when every try is taken.
std::string FreeSymbolName(MathObj theory, const std::string& name) {
    constexpr int32_t NUMERALS_TRIED = 1000;
    if (FindDecl(theory, name) == nullptr) {
        return name;
    }
    for (int32_t n = 1; n <= NUMERALS_TRIED; ++n) {
        const std::string numbered = name + std::to_string(n);
        if (FindDecl(theory, numbered) == nullptr) {
            return numbered;
        }
    }
    return {};
}

// Runs the naming dialogs until the user gives a usable name; a cancel unwinds the command
// with 66117 and no alert.
std::string AskSymbolName(PredefNameRecord& record, MathObj theory, MathObj root) {
    for (;;) {
        NoteDeclarationQuestion();
        int32_t answer = seam<Questions>().confirmPredefName(record);
        if (answer == PREDEF_CHOOSE_OTHER) {
            answer = seam<Questions>().choosePredefName(record);
        }
        RebuildKnowledge(root);
        if (answer == PREDEF_CANCEL) {
            xThrowCancel();
        }
        const std::string_view typed(record.editText.data());
        const std::optional<std::string> name =
            typed.empty() ? std::nullopt : DecodeTypedSymbolName(typed);
        if (!name || name->size() > MAX_NUM_TEXT_LENGTH) {
            (void)xErrorAlert(PredefinedInvalidError);
            continue;
        }
        if (FindDecl(theory, *name) != nullptr) {
            (void)xErrorAlert(PredefinedCollisionError);
            // The name was taken while the question was up (another command declared it):
            // the next question proposes a free one, so that accepting it ends the questions.
            SetEditText(record, TypedSymbolName(FreeSymbolName(theory, *name)));
            continue;
        }
        return *name;
    }
}

} // namespace

std::string TypedSymbolName(std::string_view name) {
    std::string typed;
    for (char c : name) {
        const auto* const key = std::find_if(APOSTROPHE_KEYS.begin(), APOSTROPHE_KEYS.end(),
                                             [c](const ApostropheKey& k) { return k.glyph == c; });
        if (key != APOSTROPHE_KEYS.end()) {
            typed += '\'';
            typed += key->letter;
        } else {
            typed += c;
        }
    }
    return typed;
}

std::optional<std::string> DecodeTypedSymbolName(std::string_view typed) {
    std::string name;
    for (size_t i = 0; i < typed.size(); ++i) {
        const char c = typed[i];
        if (c == '\'') {
            if (i + 1 >= typed.size()) {
                return std::nullopt;
            }
            const char letter = typed[++i];
            const auto* const key =
                std::find_if(APOSTROPHE_KEYS.begin(), APOSTROPHE_KEYS.end(),
                             [letter](const ApostropheKey& k) { return k.letter == letter; });
            if (key == APOSTROPHE_KEYS.end()) {
                return std::nullopt;
            }
            name += key->glyph;
        } else if (AllowedInNames(c)) {
            name += c;
        } else {
            return std::nullopt;
        }
    }
    return name;
}

void DeclareSpecialSymbol(MathObj theory, int32_t code) {
    (void)DeclareSpecialVar(PredefNameOf(code), code, theory);
}

MathObj FindSpecialSymbolObj(int32_t code) {
    MathObj theory = WorkingTheory();
    MathObj found = theory != nullptr ? FindSymbolDecl(theory, code) : nullptr;
    return found != nullptr ? NewVarObj(found) : nullptr;
}

MathObj UntypedSymbolObj(int32_t code, MathObj& declared) {
    declared = nullptr;
    MathObj theory = WorkingTheory();
    MathObj found = theory != nullptr ? FindSymbolDecl(theory, code) : nullptr;
    if (found != nullptr) {
        return NewVarObj(found);
    }
    if (theory == nullptr || FindDecl(theory, PredefNameOf(code)) != nullptr) {
        return SpecialSymbolObj(code);
    }
    MathObj root = theory;
    while (ParentOf(root) != nullptr) {
        root = ParentOf(root);
    }
    // Where a question would have put it: a typed name of the symbol, once declared, refers
    // to this declaration too.
    declared = DeclareSpecialVar(PredefNameOf(code), code, root);
    // Made for the command under way, and taken back with it: rows recorded after it keep
    // their places for Undo.
    UndoSavePropIns(declared);
    _knPending = true;
    _knNeedsRebuild = true;
    return NewVarObj(declared);
}

MathObj SpecialSymbolObj(int32_t code) {
    MathObj theory = WorkingTheory();
    MathObj found = FindSymbolDecl(theory, code);
    if (found != nullptr) {
        return NewVarObj(found);
    }
    if (theory == nullptr) {
        xThrowError(UnknownPredefinedError);
    }
    MathObj root = theory;
    while (ParentOf(root) != nullptr) {
        root = ParentOf(root);
    }
    RebuildKnowledge(theory);
    PredefNameRecord record;
    record.code = code;
    SetEditText(record, TypedSymbolName(FreeSymbolName(theory, PredefNameOf(code))));
    RebuildKnowledge(root);
    const std::string name = AskSymbolName(record, theory, root);
    MathObj decl = DeclareSpecialVar(name, code, root);
    UndoSavePropIns(decl);
    return NewVarObj(decl);
}

} // namespace qv

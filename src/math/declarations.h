#pragma once

// Variables and declarations. A declaration row "V" gives a name its value class and, for
// a built-in symbol, a symbol code. In expressions a name is first an unbound name "'";
// binding turns it in place into a variable "v" that refers to the declaration found from
// the name's own theory outwards.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "math/forward.h"

namespace qv {

// Value classes, also the kinds of declarations.
constexpr int32_t CLASS_CONSTANT = 1;
constexpr int32_t CLASS_VARIABLE = 2;
constexpr int32_t CLASS_MATRIX = 3;
constexpr int32_t CLASS_OPERATOR = 4;
constexpr int32_t CLASS_FUNCTION = 5;

// Menus of the two popup fields of a declaration and of the independence row.
// NOLINTBEGIN(readability-identifier-naming): resource ids named as the interface file names them
constexpr int32_t ClassMenu = 0xB0012;
constexpr int32_t BehaviorMenu = 0xB00E6;
constexpr int32_t BehaviorNormal = 0xC00E7;
constexpr int32_t IndependenceMenu = 0xB0022;
constexpr int32_t IndependenceEachOther = 0xC0023;
constexpr int32_t IndependenceAllVariables = 0xC0024;
// NOLINTEND(readability-identifier-naming)

// Knowledge index of a declaration that no rebuild has numbered yet.
constexpr int32_t KN_INDEX_UNBUILT = -9999;
// Knowledge index of a built-in symbol, which has no record.
constexpr int32_t KN_INDEX_NONE = -1;

// A popup control kept in a row: its menu, the chosen item and that item's value.
struct RowPopupField {
    int32_t menu = 0;
    int32_t item = 0;
    int32_t value = 0;
    friend bool operator==(const RowPopupField&, const RowPopupField&) = default;
};

// The payload of a declaration row, after its one child (the declared name).
struct DeclPayload {
    int32_t knowledgeIndex = KN_INDEX_UNBUILT;
    // Height, width and baseline of the laid-out name at size levels 0, 1 and 2 (the
    // fourth triple repeats level 2).
    std::array<std::array<uint16_t, 3>, 4> nameSizes{};
    RowPopupField kindField;
    RowPopupField symbolField;
    uint8_t sizesValid = 0;
};

// The payload of an independence row, after its one child.
struct IndependencePayload {
    RowPopupField labelField;
};

// Whether the user may be asked to declare an unbound name; set by every knowledge
// rebuild, cleared when the user chooses to stop declaring.
extern bool _queryDecls;
// While a notebook is being opened no name is asked about: the window is not shown yet and
// nothing the user did reads knowledge. A name left unbound then is asked about when a
// command first reads knowledge (`_declQuestionsDeferred` keeps the rebuild pending).
extern bool _deferDeclQuestions;
extern bool _declQuestionsDeferred;

// --- Nodes -------------------------------------------------------------------------------

[[nodiscard]] MathObj NewVarObj(MathObj decl);
// Turns obj in place into a variable referring to decl.
void SetVarDecl(MathObj obj, MathObj decl);
// The declaration a variable refers to (null, after an assertion, for anything else).
[[nodiscard]] MathObj getvardef(MathObj v);
// Turns a variable back into the name of its declaration (a placeholder when the declared
// name is no name).
void VarToName(MathObj v);
void VarsToNames(MathObj obj);
// The name a declaration declares, inside any brackets typed around it (null for none).
[[nodiscard]] MathObj DeclaredNameOf(MathObj decl);
// Whether the declaration has a name its variables can turn back into.
[[nodiscard]] bool DeclHasName(MathObj decl);

// --- Declaration fields ------------------------------------------------------------------

[[nodiscard]] DeclPayload& DeclFields(MathObj decl);
[[nodiscard]] int32_t DeclKind(MathObj decl);
void SetDeclKind(MathObj decl, int32_t kind);
[[nodiscard]] int32_t DeclSymbolCode(MathObj decl);
// For a code of 0 or more: sets the symbol field, then the kind from the catalog.
void SetDeclSymbolCode(MathObj decl, int32_t code);
void SyncDeclSymbolKind(MathObj decl);
// The declared name's text ("" when the name is no name).
[[nodiscard]] std::string DeclName(MathObj decl);
[[nodiscard]] RowPopupField& IndependenceLabel(MathObj row);

// --- Lookup and binding ------------------------------------------------------------------

// The declaration of `text` visible from theory: its own rows from the first row on, then
// each ancestor theory; null when none.
[[nodiscard]] MathObj FindDecl(MathObj theory, std::string_view text);
[[nodiscard]] MathObj VarLookup(MathObj theory, MathObj name);
// The declaration BindName would bind the name to, or null (no name, none visible, or the
// declaration's own name).
[[nodiscard]] MathObj DeclToBindName(MathObj name);
// Binds a name to the declaration visible from its theory; a declaration's own name never
// binds. Answers the type after: 'v' or '\''.
char BindName(MathObj name);
// BindName for a name whose declaration DeclToBindName has just answered (null: none), so that
// a rebuild looks each of its names up once.
char BindNameTo(MathObj name, MathObj decl);
void BindNumberOrName(MathObj obj);
// A variable, or a subscripted variable whose subscript can key knowledge.
[[nodiscard]] bool IsVarObj(MathObj obj);
// An owned copy of the first variable of expr (pre-order) that is equivalent to neither
// not1 nor not2, no built-in symbol unless allowed, and of class cls or 2 (cls 0: 2 only).
[[nodiscard]] MathObj FindVarOfClass(MathObj expr, MathObj not1, MathObj not2, int32_t cls,
                                     bool allowSymbols);
// The same variable where it stands in expr, not copied (so nothing that can be interrupted).
[[nodiscard]] MathObj VarOfClassIn(MathObj expr, MathObj not1, MathObj not2, int32_t cls,
                                   bool allowSymbols);
[[nodiscard]] bool IndependentVars(MathObj a, MathObj b);

// --- Declaring -----------------------------------------------------------------------------

// A new declaration of `name` (owned) with the kind.
[[nodiscard]] MathObj NewDeclObj(MathObj name, int32_t kind);
// Declares a new name in theory; answers the declaration.
MathObj DeclareVar(std::string_view text, int32_t kind, MathObj theory);
MathObj DeclareSpecialVar(std::string_view text, int32_t code, MathObj theory);
// Binds the name or asks the user to declare it; answers the type after.
char QueryDecl(MathObj name, bool interactive, bool reveal);
// QueryDecl for a name whose declaration DeclToBindName has just answered (null: none).
char QueryDeclFound(MathObj name, MathObj decl, bool interactive, bool reveal);
// A new subscripted generated name: stem (per kind OBJ_REAL, OBJ_INT or other) subscript counter.
[[nodiscard]] MathObj NewDeclWithName(char stemKind);
[[nodiscard]] MathObj NewIndependenceRow(MathObj child, int32_t label);

// --- Commands ------------------------------------------------------------------------------

// Mark suffixes a declared name may end with, drawn as an accent; mark 0 is none.
constexpr int32_t NAME_MARK_COUNT = 11;
// The name without its mark suffix (the first, in mark order, that it ends with and that
// is shorter than the name).
[[nodiscard]] std::string NameWithoutMark(std::string_view name);
// Gives the declaration of the first selected variable the mark (0: none). Throws 66319
// when the marked name would be too long.
void RenameVarWithSuffix(int32_t mark);
// Inserts a declaration of a placeholder name after the selection and selects the name.
void NewDeclCommand();
// Inserts an independence row of a placeholder after the first selected entry.
void NewRowCommand();

} // namespace qv

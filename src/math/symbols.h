#pragma once

// Built-in symbols: the catalog of constants and functions that carry a symbol code, the
// code conventions (inverse functions, periodic families), lookup by code and by name, and
// the symbolic derivative and antiderivative tables of the built-in functions.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "math/forward.h"
#include "math/symbol_codes.h"

namespace qv {

// Codes from here on form the trigonometric family.
constexpr int32_t FIRST_PERIODIC_CODE = 256;
constexpr int32_t INVERSE_FUNCTION_BIT = 0x10;
constexpr int32_t RECIPROCAL_FUNCTION_BIT = 0x04;
constexpr int32_t HYPERBOLIC_FUNCTION_BIT = 0x20;

// Declaration kinds of the symbols (their value class).
constexpr int32_t SYMBOL_KIND_CONSTANT = 1;
constexpr int32_t SYMBOL_KIND_OPERATOR = 4;
constexpr int32_t SYMBOL_KIND_FUNCTION = 5;

// One built-in symbol.
struct SpecialSymbol {
    int32_t labelId = 0;       // menu item resource naming the symbol in dialogs
    int32_t kind = 0;          // SYMBOL_KIND_*
    int32_t code = 0;          // unique in the catalog
    int32_t defaultNameId = 0; // string resource of the default name; 0 when fixed
    const char* defaultName = nullptr;
};
constexpr size_t SPECIAL_SYMBOL_COUNT = 71;

// The catalog in its order (name searches take the first matches).
[[nodiscard]] const std::array<SpecialSymbol, SPECIAL_SYMBOL_COUNT>& SpecialSymbols();
// Index of the code's record, -1 when absent.
[[nodiscard]] int32_t SpecialSymbolIndex(int32_t code);
// The symbol code of the declaration a variable refers to; 0 otherwise.
[[nodiscard]] int32_t SymbolCodeOf(MathObj obj);
// SymbolCodeOf, or that of the base of a subscript.
[[nodiscard]] int32_t SymbolCodeOfBase(MathObj obj);
[[nodiscard]] bool IsImaginaryUnit(MathObj obj);
[[nodiscard]] bool IsDifferentialD(MathObj obj);
[[nodiscard]] bool IsInfinitySymbol(MathObj obj);

// The inverse function's code, -1 when there is none.
[[nodiscard]] int32_t InverseFunctionCode(int32_t code);

// Flags for writing the general solution of f(u) = y.
constexpr uint32_t FN_ADD_PERIOD = 0x01;
constexpr uint32_t FN_IMAGINARY_PERIOD = 0x02;
constexpr uint32_t FN_PERIOD_PI = 0x04;
constexpr uint32_t FN_SECOND_BRANCH = 0x08;
constexpr uint32_t FN_BRANCH_PI_MINUS = 0x10;
constexpr uint32_t FN_PERIOD_ON_2ND_OF_2 = 0x20;
constexpr uint32_t FN_PERIOD_ON_2ND_OF_3 = 0x40;
constexpr uint32_t FN_PERIOD_ON_3RD_OF_3 = 0x80;
struct FunctionInfo {
    int32_t inverse = -1;
    uint32_t flags = 0;
};
[[nodiscard]] FunctionInfo FunctionCodeInfo(int32_t code);

// The default name of the code's record; "normal" for codes outside the catalog.
[[nodiscard]] std::string PredefNameOf(int32_t code);
// A leading number of at most four digits, else the first record named so; "normal" 0;
// anything else -1.
[[nodiscard]] int32_t SymbolCodeByName(std::string_view text);
// Codes of the first three records with that default name; -1 for places not filled.
[[nodiscard]] std::array<int32_t, 3> FindCodesByDefaultName(std::string_view text);
// Takes the default names with a string resource from the interface file; gives them back.
void LoadSymbolNames();
void FreeSymbolNames() noexcept;

// A new object referring to the built-in symbol of `code`.
[[nodiscard]] MathObj SpecialSymbolObj(int32_t code);

// log10 -> 10 ^ x; otherwise the inverse function applied to a copy of x; null when there is
// no inverse or the symbol cannot be had.
[[nodiscard]] MathObj InverseFunctionCall(int32_t code, MathObj x);
// f(g(y)) -> y when g is the inverse of f (code); otherwise call unchanged.
[[nodiscard]] MathObj CancelInverseCall(MathObj call, int32_t code);
// f'(u) for a built-in function, u copied where used; null for codes without a rule.
[[nodiscard]] MathObj FunctionDerivative(int32_t code, MathObj u);
// The antiderivative of the function applied to x; null for codes without a rule.
[[nodiscard]] MathObj AntiderivativeOfFunction(int32_t code, MathObj x);
// For call = log to a base b applied to u, with b constant in variable: u log_b(u / e);
// otherwise null. Consumes call; a null variable throws 66223 with call.
[[nodiscard]] MathObj AntiderivativeOfLogBase(MathObj variable, MathObj call);

} // namespace qv

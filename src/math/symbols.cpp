#include "math/symbols.h"

#include <cctype>
#include <cstring>
#include <utility>
#include <vector>

#include "app/error_stack.h"
#include "framework/string_resources.h"
#include "math/declarations.h"
#include "math/numbers.h"
#include "math/store.h"
#include "math/types.h"

namespace qv {
namespace {

constexpr int32_t K1 = SYMBOL_KIND_CONSTANT;
constexpr int32_t K4 = SYMBOL_KIND_OPERATOR;
constexpr int32_t K5 = SYMBOL_KIND_FUNCTION;

// The catalog, in its order.
// TODO(math): give the records whose default name is a string resource their resource ids
// once the interface file holds the symbol names; until then their English stand-in names
// are the default names, and LoadSymbolNames leaves them as they are.
std::array<SpecialSymbol, SPECIAL_SYMBOL_COUNT> _specialSymbols{{
    {0, K1, PI_CODE, 0, "\xB9"},
    {0, K1, E_CODE, 0, "e"},
    {0, K1, INFINITY_CODE, 0, "\xB0"},
    {0, K1, IMAGINARY_UNIT_CODE, 0, "i"},
    {0, K1, DEGREE_CODE, 0, "\xA1"},
    {0, K5, ROUND_CODE, 0, "round"},
    {0, K5, FLOOR_CODE, 0, "floor"},
    {0, K5, CEILING_CODE, 0, "ceil"},
    {0, K5, MOD_CODE, 0, "mod"},
    {0, K5, REAL_PART_CODE, 0, "Re"},
    {0, K5, IMAG_PART_CODE, 0, "Im"},
    {0, K5, CONJUGATE_CODE, 0, "conj"},
    {0, K5, MIN_CODE, 0, "min"},
    {0, K5, MAX_CODE, 0, "max"},
    {0, K5, NEWTON_ROOT_CODE, 0, "SolveNewton"},
    {0, K5, RANDOM_CODE, 0, "random"},
    {0, K5, LOG10_CODE, 0, "log"},
    {0, K5, LN_CODE, 0, "ln"},
    {0, K5, EXP_CODE, 0, "exp"},
    {0, K5, GAMMA_CODE, 0, "\xED"},
    {0, K4, DIFFERENTIAL_CODE, 0, "d"},
    {0, K1, INTEGRATION_CONSTANT_CODE, 0, "Cint"},
    {0, K5, SIN_CODE, 0, "sin"},
    {0, K5, COS_CODE, 0, "cos"},
    {0, K5, TAN_CODE, 0, "tan"},
    {0, K5, CSC_CODE, 0, "csc"},
    {0, K5, SEC_CODE, 0, "sec"},
    {0, K5, COT_CODE, 0, "cot"},
    {0, K5, ARCSIN_CODE, 0, "arcsin"},
    {0, K5, ARCCOS_CODE, 0, "arccos"},
    {0, K5, ARCTAN_CODE, 0, "arctan"},
    {0, K5, ARCCSC_CODE, 0, "arccsc"},
    {0, K5, ARCSEC_CODE, 0, "arcsec"},
    {0, K5, ARCCOT_CODE, 0, "arccot"},
    {0, K5, SINH_CODE, 0, "sinh"},
    {0, K5, COSH_CODE, 0, "cosh"},
    {0, K5, TANH_CODE, 0, "tanh"},
    {0, K5, CSCH_CODE, 0, "csch"},
    {0, K5, SECH_CODE, 0, "sech"},
    {0, K5, COTH_CODE, 0, "coth"},
    {0, K5, ARSINH_CODE, 0, "arsinh"},
    {0, K5, ARCOSH_CODE, 0, "arcosh"},
    {0, K5, ARTANH_CODE, 0, "artanh"},
    {0, K5, ARCSCH_CODE, 0, "arcsch"},
    {0, K5, ARSECH_CODE, 0, "arsech"},
    {0, K5, ARCOTH_CODE, 0, "arcoth"},
    {0, K5, FROM_POLAR_CODE, 0, "frompolar"},
    {0, K5, TO_POLAR_CODE, 0, "topolar"},
    {0, K5, FROM_CYLINDRICAL_CODE, 0, "fromcylindrical"},
    {0, K5, TO_CYLINDRICAL_CODE, 0, "tocylindrical"},
    {0, K5, FROM_SPHERICAL_CODE, 0, "fromspherical"},
    {0, K5, TO_SPHERICAL_CODE, 0, "tospherical"},
    {0, K5, ROWS_OF_CODE, 0, "rowsof"},
    {0, K5, COLUMNS_OF_CODE, 0, "columnsof"},
    {0, K5, COUNT_OF_CODE, 0, "countof"},
    {0, K5, APPEND_LIST_CODE, 0, "appendlist"},
    {0, K1, LEFT_CODE, 0, "left"},
    {0, K1, RIGHT_CODE, 0, "right"},
    {0, K1, BOTTOM_CODE, 0, "bottom"},
    {0, K1, TOP_CODE, 0, "top"},
    {0, K1, WEST_CODE, 0, "west"},
    {0, K1, EAST_CODE, 0, "east"},
    {0, K1, SOUTH_CODE, 0, "south"},
    {0, K1, NORTH_CODE, 0, "north"},
    {0, K1, RADIUS_CODE, 0, "radius"},
    {0, K5, BESSEL_J_CODE, 0, "J"},
    {0, K5, BESSEL_Y_CODE, 0, "Y"},
    {0, K5, BESSEL_I_CODE, 0, "I"},
    {0, K5, BESSEL_K_CODE, 0, "K"},
    {0, K5, AIRY_AI_CODE, 0, "Ai"},
    {0, K5, AIRY_BI_CODE, 0, "Bi"},
}};

// Copies of the names loaded from string resources, kept while the engine runs.
std::vector<std::string>& LoadedNames() {
    static std::vector<std::string> names;
    return names;
}

std::string_view DefaultNameOf(const SpecialSymbol& symbol) {
    return symbol.defaultName != nullptr ? std::string_view(symbol.defaultName)
                                         : std::string_view();
}

constexpr const char* NORMAL_NAME = "normal";
constexpr int32_t MAX_CODE_DIGITS = 4;
constexpr int32_t DECIMAL_BASE = 10;

// Codes 128 .. 133 come in pairs of a function and its inverse.
constexpr int32_t FIRST_COORDINATE_CODE = 128;
constexpr int32_t LAST_COORDINATE_CODE = 133;

} // namespace

const std::array<SpecialSymbol, SPECIAL_SYMBOL_COUNT>& SpecialSymbols() {
    return _specialSymbols;
}

int32_t SpecialSymbolIndex(int32_t code) {
    for (size_t i = 0; i < _specialSymbols.size(); ++i) {
        if (_specialSymbols[i].code == code) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

int32_t SymbolCodeOf(MathObj obj) {
    if (obj == nullptr || ObjType(obj) != OBJ_VAR) {
        return 0;
    }
    MathObj decl = *ObjPayload<MathObj>(obj);
    return decl != nullptr ? DeclSymbolCode(decl) : 0;
}

int32_t SymbolCodeOfBase(MathObj obj) {
    const int32_t code = SymbolCodeOf(obj);
    if (code != 0 || ObjType(obj) != OBJ_SUBSCRIPT || SubObjCount(obj) < 1 ||
        GetSubObj(obj, 0) == nullptr) {
        return code;
    }
    return SymbolCodeOf(GetSubObj(obj, 0));
}

bool IsImaginaryUnit(MathObj obj) {
    return SymbolCodeOf(obj) == IMAGINARY_UNIT_CODE;
}

bool IsDifferentialD(MathObj obj) {
    return SymbolCodeOf(obj) == DIFFERENTIAL_CODE;
}

bool IsInfinitySymbol(MathObj obj) {
    return SymbolCodeOf(obj) == INFINITY_CODE;
}

int32_t InverseFunctionCode(int32_t code) {
    if (code >= FIRST_PERIODIC_CODE) {
        return code ^ INVERSE_FUNCTION_BIT;
    }
    if (code >= FIRST_COORDINATE_CODE && code <= LAST_COORDINATE_CODE) {
        return code ^ 1;
    }
    return -1;
}

FunctionInfo FunctionCodeInfo(int32_t code) {
    struct Row {
        int32_t code;
        uint32_t flags;
    };
    // sin, csc: u = y + 2 pi n, or pi - y + 2 pi n; cos, sec: +-y + 2 pi n; tan, cot: y + pi n;
    // cosh, sech: +-y; exp: y + 2 pi n i; coordinate changes: the angle gets the period.
    static constexpr std::array<Row, 12> ROWS{{
        {SIN_CODE, FN_ADD_PERIOD | FN_SECOND_BRANCH | FN_BRANCH_PI_MINUS},
        {CSC_CODE, FN_ADD_PERIOD | FN_SECOND_BRANCH | FN_BRANCH_PI_MINUS},
        {COS_CODE, FN_ADD_PERIOD | FN_SECOND_BRANCH},
        {SEC_CODE, FN_ADD_PERIOD | FN_SECOND_BRANCH},
        {TAN_CODE, FN_ADD_PERIOD | FN_PERIOD_PI},
        {COT_CODE, FN_ADD_PERIOD | FN_PERIOD_PI},
        {COSH_CODE, FN_SECOND_BRANCH},
        {SECH_CODE, FN_SECOND_BRANCH},
        {EXP_CODE, FN_ADD_PERIOD | FN_IMAGINARY_PERIOD},
        {FROM_POLAR_CODE, FN_ADD_PERIOD | FN_PERIOD_PI | FN_PERIOD_ON_2ND_OF_2},
        {FROM_CYLINDRICAL_CODE, FN_ADD_PERIOD | FN_PERIOD_PI | FN_PERIOD_ON_2ND_OF_3},
        {FROM_SPHERICAL_CODE, FN_ADD_PERIOD | FN_PERIOD_ON_3RD_OF_3},
    }};
    FunctionInfo info{InverseFunctionCode(code), 0};
    for (const Row& row : ROWS) {
        if (row.code == code) {
            info.flags = row.flags;
        }
    }
    return info;
}

std::string PredefNameOf(int32_t code) {
    const int32_t index = SpecialSymbolIndex(code);
    if (index < 0) {
        return NORMAL_NAME;
    }
    return std::string(DefaultNameOf(_specialSymbols[static_cast<size_t>(index)]));
}

int32_t SymbolCodeByName(std::string_view text) {
    if (!text.empty() && std::isdigit(static_cast<unsigned char>(text[0])) != 0) {
        int32_t code = 0;
        for (size_t i = 0; i < text.size() && i < MAX_CODE_DIGITS &&
                           std::isdigit(static_cast<unsigned char>(text[i])) != 0;
             ++i) {
            code = code * DECIMAL_BASE + (text[i] - '0');
        }
        return code;
    }
    for (const SpecialSymbol& symbol : _specialSymbols) {
        if (DefaultNameOf(symbol) == text) {
            return symbol.code;
        }
    }
    return text == NORMAL_NAME ? 0 : -1;
}

std::array<int32_t, 3> FindCodesByDefaultName(std::string_view text) {
    std::array<int32_t, 3> codes{-1, -1, -1};
    size_t found = 0;
    for (const SpecialSymbol& symbol : _specialSymbols) {
        if (found < codes.size() && DefaultNameOf(symbol) == text) {
            codes[found++] = symbol.code;
        }
    }
    return codes;
}

void LoadSymbolNames() {
    std::vector<std::string>& names = LoadedNames();
    names.clear();
    names.reserve(_specialSymbols.size());
    for (SpecialSymbol& symbol : _specialSymbols) {
        if (symbol.defaultNameId == 0) {
            continue;
        }
        const char* text = xGetResString(symbol.defaultNameId);
        if (text != nullptr && *text != '\0') {
            names.emplace_back(text);
            symbol.defaultName = names.back().c_str();
        }
    }
}

void FreeSymbolNames() noexcept {
    // The stand-in names stay; only names taken from resources are released.
    LoadedNames().clear();
}

MathObj InverseFunctionCall(int32_t code, MathObj x) {
    constexpr int32_t LOG_BASE = 10;
    if (code == LOG10_CODE) {
        return BuildNode(NewPowerObj, OwnNew(NewIntObj(LOG_BASE)), OwnCopy(x));
    }
    const int32_t inverse = InverseFunctionCode(code);
    if (inverse < 0) {
        return nullptr;
    }
    OwnedObj function;
    try {
        ErrorFrame frame;
        function.reset(SpecialSymbolObj(inverse));
    } catch (const QvError&) {
        // A cancelled naming dialog: the caller keeps the expression as it was.
        return nullptr;
    }
    // Outside the guard, so that an interrupted copy is no cancelled dialog.
    return BuildNode(NewApplyObj, std::move(function), OwnCopy(x));
}

MathObj CancelInverseCall(MathObj call, int32_t code) {
    if (ObjType(call) != OBJ_APPLY || SubObjCount(call) != 2) {
        return call;
    }
    MathObj argument = GetSubObj(call, 1);
    if (argument == nullptr || ObjType(argument) != OBJ_APPLY || SubObjCount(argument) != 2 ||
        GetSubObj(argument, 0) == nullptr || GetSubObj(argument, 1) == nullptr) {
        return call;
    }
    if (SymbolCodeOf(GetSubObj(argument, 0)) != InverseFunctionCode(code)) {
        return call;
    }
    MathObj inner = DetachSubObj(argument, 1);
    DisposeObj(call);
    return inner;
}

} // namespace qv

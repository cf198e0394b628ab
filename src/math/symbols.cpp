#include "math/symbols.h"

#include <cctype>
#include <cstring>
#include <limits>
#include <numbers>
#include <utility>
#include <vector>

#include "base/error_stack.h"
#include "base/string_resources.h"
#include "gen/rids.h"
#include "math/declarations.h"
#include "math/numbers.h"
#include "math/store.h"
#include "math/types.h"
#include "math/value_range.h"

namespace qv {
namespace {

constexpr int32_t K1 = SYMBOL_KIND_CONSTANT;
constexpr int32_t K4 = SYMBOL_KIND_OPERATOR;
constexpr int32_t K5 = SYMBOL_KIND_FUNCTION;

// The catalog, in its order. Each record names its symbol in dialogs by the label of its
// behaviour menu entry. Records with a default name resource start with the English text of
// that resource, so the engine names them alike before and without the interface file;
// LoadSymbolNames takes the current language's texts.
constexpr std::array<SpecialSymbol, SPECIAL_SYMBOL_COUNT> INITIAL_SYMBOLS{{
    {rid_BehaviorPi, K1, PI_CODE, 0, "\xB9"},
    {rid_BehaviorE, K1, E_CODE, 0, "e"},
    {rid_BehaviorInfinity, K1, INFINITY_CODE, 0, "\xB0"},
    {rid_BehaviorI, K1, IMAGINARY_UNIT_CODE, 0, "i"},
    {rid_BehaviorDegree, K1, DEGREE_CODE, 0, "\xA1"},
    {rid_BehaviorRound, K5, ROUND_CODE, rid_PDroundString, "round"},
    {rid_BehaviorFloor, K5, FLOOR_CODE, rid_PDfloorString, "floor"},
    {rid_BehaviorCeiling, K5, CEILING_CODE, rid_PDceilingString, "ceiling"},
    {rid_BehaviorMod, K5, MOD_CODE, rid_PDmodString, "mod"},
    {rid_BehaviorRe, K5, REAL_PART_CODE, rid_PDreString, "Re"},
    {rid_BehaviorIm, K5, IMAG_PART_CODE, rid_PDimString, "Im"},
    {rid_BehaviorConjugate, K5, CONJUGATE_CODE, rid_PDconjugateString, "conjugate"},
    {rid_BehaviorMin, K5, MIN_CODE, rid_PDminString, "min"},
    {rid_BehaviorMax, K5, MAX_CODE, rid_PDmaxString, "max"},
    {rid_BehaviorSolveNewton, K5, NEWTON_ROOT_CODE, rid_PDSolveNewtonString, "SolveNewton"},
    {rid_BehaviorRandom, K5, RANDOM_CODE, rid_PDRandomString, "random"},
    {rid_BehaviorLog, K5, LOG10_CODE, rid_PDlogString, "log"},
    {rid_BehaviorLn, K5, LN_CODE, rid_PDlnString, "ln"},
    {rid_BehaviorExp, K5, EXP_CODE, rid_PDexpString, "exp"},
    {rid_BehaviorGamma, K5, GAMMA_CODE, 0, "\xED"},
    {rid_BehaviorD, K4, DIFFERENTIAL_CODE, 0, "d"},
    {rid_BehaviorCint, K1, INTEGRATION_CONSTANT_CODE, 0, "Cint"},
    {rid_BehaviorSin, K5, SIN_CODE, rid_PDsinString, "sin"},
    {rid_BehaviorCos, K5, COS_CODE, rid_PDcosString, "cos"},
    {rid_BehaviorTan, K5, TAN_CODE, rid_PDtanString, "tan"},
    {rid_BehaviorCsc, K5, CSC_CODE, rid_PDcscString, "csc"},
    {rid_BehaviorSec, K5, SEC_CODE, rid_PDsecString, "sec"},
    {rid_BehaviorCot, K5, COT_CODE, rid_PDcotString, "cot"},
    {rid_BehaviorArcsin, K5, ARCSIN_CODE, rid_PDarcsinString, "arcsin"},
    {rid_BehaviorArccos, K5, ARCCOS_CODE, rid_PDarccosString, "arccos"},
    {rid_BehaviorArctan, K5, ARCTAN_CODE, rid_PDarctanString, "arctan"},
    {rid_BehaviorArccsc, K5, ARCCSC_CODE, rid_PDarccscString, "arccsc"},
    {rid_BehaviorArcsec, K5, ARCSEC_CODE, rid_PDarcsecString, "arcsec"},
    {rid_BehaviorArccot, K5, ARCCOT_CODE, rid_PDarccotString, "arccot"},
    {rid_BehaviorSinh, K5, SINH_CODE, rid_PDsinhString, "sinh"},
    {rid_BehaviorCosh, K5, COSH_CODE, rid_PDcoshString, "cosh"},
    {rid_BehaviorTanh, K5, TANH_CODE, rid_PDtanhString, "tanh"},
    {rid_BehaviorCsch, K5, CSCH_CODE, rid_PDcschString, "csch"},
    {rid_BehaviorSech, K5, SECH_CODE, rid_PDsechString, "sech"},
    {rid_BehaviorCoth, K5, COTH_CODE, rid_PDcothString, "coth"},
    {rid_BehaviorArsinh, K5, ARSINH_CODE, rid_PDarcsinhString, "arsinh"},
    {rid_BehaviorArcosh, K5, ARCOSH_CODE, rid_PDarccoshString, "arcosh"},
    {rid_BehaviorArtanh, K5, ARTANH_CODE, rid_PDarctanhString, "artanh"},
    {rid_BehaviorArcsch, K5, ARCSCH_CODE, rid_PDarccschString, "arcsch"},
    {rid_BehaviorArsech, K5, ARSECH_CODE, rid_PDarcsechString, "arsech"},
    {rid_BehaviorArcoth, K5, ARCOTH_CODE, rid_PDarccothString, "arcoth"},
    {rid_BehaviorFromPolar, K5, FROM_POLAR_CODE, rid_PDfrompolarString, "frompolar"},
    {rid_BehaviorToPolar, K5, TO_POLAR_CODE, rid_PDtopolarString, "topolar"},
    {rid_BehaviorFromCylindrical, K5, FROM_CYLINDRICAL_CODE, rid_PDfromcylindricalString,
     "fromcylindrical"},
    {rid_BehaviorToCylindrical, K5, TO_CYLINDRICAL_CODE, rid_PDtocylindricalString,
     "tocylindrical"},
    {rid_BehaviorFromSpherical, K5, FROM_SPHERICAL_CODE, rid_PDfromsphericalString,
     "fromspherical"},
    {rid_BehaviorToSpherical, K5, TO_SPHERICAL_CODE, rid_PDtosphericalString, "tospherical"},
    {rid_BehaviorRowsOf, K5, ROWS_OF_CODE, rid_PDrowsofString, "rowsof"},
    {rid_BehaviorColumnsOf, K5, COLUMNS_OF_CODE, rid_PDcolumnsofString, "columnsof"},
    {rid_BehaviorElementsOf, K5, COUNT_OF_CODE, rid_PDelementsofString, "elementsof"},
    {rid_BehaviorCumDist, K5, APPEND_LIST_CODE, rid_PDappendlistString, "appendlist"},
    {rid_BehaviorLeft, K1, LEFT_CODE, rid_PDleftString, "left"},
    {rid_BehaviorRight, K1, RIGHT_CODE, rid_PDrightString, "right"},
    {rid_BehaviorBottom, K1, BOTTOM_CODE, rid_PDbottomString, "bottom"},
    {rid_BehaviorTop, K1, TOP_CODE, rid_PDtopString, "top"},
    {rid_BehaviorWest, K1, WEST_CODE, rid_PDwestString, "west"},
    {rid_BehaviorEast, K1, EAST_CODE, rid_PDeastString, "east"},
    {rid_BehaviorSouth, K1, SOUTH_CODE, rid_PDsouthString, "south"},
    {rid_BehaviorNorth, K1, NORTH_CODE, rid_PDnorthString, "north"},
    {rid_BehaviorRadius, K1, RADIUS_CODE, rid_PDradiusString, "radius"},
    {rid_BehaviorBesselJ, K5, BESSEL_J_CODE, 0, "J"},
    {rid_BehaviorBesselY, K5, BESSEL_Y_CODE, 0, "Y"},
    {rid_BehaviorBesselI, K5, BESSEL_I_CODE, 0, "I"},
    {rid_BehaviorBesselK, K5, BESSEL_K_CODE, 0, "K"},
    {rid_BehaviorAiryAi, K5, AIRY_AI_CODE, 0, "Ai"},
    {rid_BehaviorAiryBi, K5, AIRY_BI_CODE, 0, "Bi"},
}};

std::array<SpecialSymbol, SPECIAL_SYMBOL_COUNT> _specialSymbols = INITIAL_SYMBOLS;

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

namespace {

// Every record takes its built-in name again, before the names it points to are released.
void RestoreInitialNames() noexcept {
    for (size_t i = 0; i < _specialSymbols.size(); ++i) {
        _specialSymbols.at(i).defaultName = INITIAL_SYMBOLS.at(i).defaultName;
    }
}

} // namespace

void LoadSymbolNames() {
    RestoreInitialNames();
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
    RestoreInitialNames();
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

namespace {

// Of a function and its inverse, the inverse: ln, the arc and area functions, and the
// changes from rectangular coordinates.
bool IsInverseOfPair(int32_t code) {
    if (code >= FIRST_PERIODIC_CODE) {
        return (code & INVERSE_FUNCTION_BIT) != 0;
    }
    return code >= FIRST_COORDINATE_CODE && code <= LAST_COORDINATE_CODE && (code & 1) != 0;
}

// f(f^-1(u)) is u wherever it is defined, but f^-1(f(u)) is u only where u lies in the range
// of f^-1's principal values: arcsin(sin x) is x only for x in [-pi/2, pi/2]. The knowledge
// must put u there. `code` is that of the inverse function.
bool InverseUndoesFunction(int32_t code, MathObj u) {
    constexpr double INF = std::numeric_limits<double>::infinity();
    constexpr double HALF_PI = std::numbers::pi / 2;
    constexpr double PI = std::numbers::pi;
    switch (code) {
    case ARCSIN_CODE:
        return IsKnownWithin(u, {-HALF_PI, HALF_PI, false, false});
    case ARCCOS_CODE:
        return IsKnownWithin(u, {0, PI, false, false});
    case ARCTAN_CODE:
        return IsKnownWithin(u, {-HALF_PI, HALF_PI, true, true});
    case ARCCSC_CODE:
        // [-pi/2, pi/2] without 0, where csc has a pole anyway.
        return IsKnownWithin(u, {-HALF_PI, HALF_PI, false, false});
    case ARCSEC_CODE:
        return IsKnownWithin(u, {0, PI, false, false});
    case ARCCOT_CODE:
        return IsKnownWithin(u, {0, PI, true, true});
    case ARCOSH_CODE:
    case ARSECH_CODE:
        return IsKnownWithin(u, {0, INF, false, true});
    case ARSINH_CODE:
    case ARTANH_CODE:
    case ARCSCH_CODE:
    case ARCOTH_CODE:
    case LN_CODE:
        // Real u: the imaginary part of ln(exp u) is that of u only within (-pi, pi].
        return IsKnownReal(u);
    default:
        // The polar angle of to-polar(from-polar(r, t)) is t only for r > 0 and t in
        // (-pi, pi]: never cancelled.
        return false;
    }
}

} // namespace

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
    if (IsInverseOfPair(code) && !InverseUndoesFunction(code, GetSubObj(argument, 1))) {
        return call;
    }
    MathObj inner = DetachSubObj(argument, 1);
    DisposeObj(call);
    return inner;
}

} // namespace qv

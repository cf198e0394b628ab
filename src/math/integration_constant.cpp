#include "math/integration_constant.h"

#include <cstdint>
#include <string>
#include <vector>

#include "math/declarations.h"
#include "math/engine_settings.h"
#include "math/equiv.h"
#include "math/numbers.h"
#include "math/simplify.h"
#include "math/store.h"
#include "math/type_chars.h"
#include "math/types.h"
#include "math/value_class.h"

namespace qv {

namespace {

bool Holds(MathObj obj, MathObj c) {
    bool found = false;
    ForEachObj(obj, [&found, c](MathObj o) { found = found || SameObj(o, c); });
    return found;
}

bool OnlyAdded(MathObj obj, MathObj c, MathObj var);

bool FreeOfBoth(MathObj part, MathObj c, MathObj var) {
    return part != nullptr && !Holds(part, c) && IsConstantWrt(part, var);
}

// Every part of a sum, negation or parenthesis adds c at most.
bool EachPartOnlyAdds(MathObj obj, MathObj c, MathObj var) {
    for (int32_t i = 0; i < SubObjCount(obj); ++i) {
        if (!OnlyAdded(Child(obj, i), c, var)) {
            return false;
        }
    }
    return true;
}

// One factor adds c, and every other is free of both c and var.
bool OneFactorOnlyAdds(MathObj obj, MathObj c, MathObj var) {
    int32_t holding = 0;
    for (int32_t i = 0; i < SubObjCount(obj); ++i) {
        MathObj factor = Child(obj, i);
        const bool holds = factor != nullptr && Holds(factor, c);
        if (holds ? !OnlyAdded(factor, c, var) : !FreeOfBoth(factor, c, var)) {
            return false;
        }
        holding += holds ? 1 : 0;
    }
    return holding == 1;
}

// Whether obj is G + k c, k free of var and of c: c is reached only through sums, negations
// and parentheses, and through products and quotients whose other parts are free of both.
bool OnlyAdded(MathObj obj, MathObj c, MathObj var) {
    if (obj == nullptr || !Holds(obj, c) || SameObj(obj, c)) {
        return true;
    }
    switch (ObjType(obj)) {
    case OBJ_SUM:
    case OBJ_NEG:
    case OBJ_PAREN:
        return EachPartOnlyAdds(obj, c, var);
    case OBJ_PRODUCT:
        return OneFactorOnlyAdds(obj, c, var);
    case OBJ_QUOTIENT:
        return SubObjCount(obj) == 2 && OnlyAdded(Child(obj, 0), c, var) &&
               FreeOfBoth(Child(obj, 1), c, var);
    default:
        return false;
    }
}

} // namespace

bool IsIntegrationConstant(MathObj obj, MathObj var) {
    if (obj == nullptr || ObjType(obj) != OBJ_SUBSCRIPT || SubObjCount(obj) != 2) {
        return false;
    }
    MathObj base = Child(obj, 0);
    MathObj subscript = Child(obj, 1);
    if (base == nullptr || !IsVarObj(base) || subscript == nullptr ||
        ObjType(subscript) != OBJ_INT) {
        return false;
    }
    const char* stem = seam<EngineSettings>().generatedNameStem(OBJ_REAL);
    const std::string name = DeclName(getvardef(base));
    return name == (stem != nullptr ? stem : "c") && IsConstantWrt(obj, var);
}

MathObj WithoutAddedConstants(MathObj expr, MathObj var) {
    std::vector<MathObj> constants;
    ForEachObj(expr, [&constants, var](MathObj o) {
        if (IsIntegrationConstant(o, var)) {
            constants.push_back(o);
        }
    });
    OwnedObj without;
    for (MathObj c : constants) {
        MathObj current = without != nullptr ? without.get() : expr;
        if (!Holds(current, c) || !OnlyAdded(current, c, var)) {
            continue;
        }
        // c is owned by expr, which stays whole until the last replacement is made.
        const OwnedObj zero(NewZeroObj());
        without.reset(ReplaceAllObj(DupObj(current), c, zero.get()));
    }
    if (without == nullptr) {
        return nullptr;
    }
    return Simplify(without.release());
}

} // namespace qv

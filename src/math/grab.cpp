#include "math/grab.h"

#include <array>
#include <string_view>

#include "base/error_codes.h"
#include "base/error_stack.h"
#include "math/declarations.h"
#include "math/document_undo.h"
#include "math/numbers.h"
#include "math/step_commands.h"
#include "math/steps.h"
#include "math/store.h"
#include "math/types.h"

namespace qv {

namespace {

// The grab number of this operation: the one its step recorded while it is replayed, else
// the macro state's, which is recorded with the step (a replay after the state moved on must
// define the same name). Steps recorded without it replay with the current state.
int32_t GrabNumber() {
    if (_replayStateWords.has_value() && !_replayStateWords->empty()) {
        return _replayStateWords->front();
    }
    const int32_t k = seam<StepCommands>().grabNumber();
    if (!_replayStateWords.has_value()) {
        const std::array<int32_t, 1> words{k};
        RememberWords(words);
    }
    return k;
}

// The declaration of the name visible from the current theory; a new variable there when
// there is none.
MathObj GrabDecl(std::string_view name) {
    MathObj theory = TheoryOf(nullptr);
    MathObj decl = FindDecl(theory, name);
    if (decl == nullptr) {
        decl = DeclareVar(name, CLASS_VARIABLE, theory);
        if (!_replayingSteps) {
            UndoSavePropIns(decl);
        }
    }
    return decl;
}

// k + offset; a recorded number at the end of the range (a damaged file) has no next.
int32_t Offset(int32_t k, int32_t offset) {
    int32_t sum = 0;
    if (__builtin_add_overflow(k, offset, &sum)) {
        xThrowError(ReManipSelectionError);
    }
    return sum;
}

// name_number = value, value owned.
MathObj Definition(std::string_view name, int32_t number, MathObj value) {
    OwnedObj owned(value);
    MathObj decl = GrabDecl(name);
    MathObj left = NewSubscriptObj(NewVarObj(decl), NewIntObj(number));
    return BuildNode(NewEqualObj, OwnNew(left), std::move(owned));
}

MathObj GrabSide(MathObj obj, int32_t side) {
    OwnedObj owned(obj);
    if (obj == nullptr || !IsRelationType(obj) || SubObjCount(obj) != 2) {
        xThrowError(NoMatchGrSolFormError);
    }
    const int32_t number = Offset(GrabNumber(), side);
    return Definition("y", number, DetachSubObj(obj, side));
}

} // namespace

MathObj GrabLHS(MathObj obj) {
    return GrabSide(obj, 0);
}

MathObj GrabRHS(MathObj obj) {
    return GrabSide(obj, 1);
}

MathObj GrabExpression(MathObj obj) {
    OwnedObj owned(obj);
    const int32_t k = GrabNumber();
    return Definition("GrabExp", k, owned.release());
}

MathObj GrabNextExpression(MathObj obj) {
    OwnedObj owned(obj);
    const int32_t number = Offset(GrabNumber(), 1);
    return Definition("GrabExp", number, owned.release());
}

} // namespace qv

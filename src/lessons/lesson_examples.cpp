#include "lessons/lesson_examples.h"

#include <initializer_list>
#include <string>

#include "math/numbers.h"
#include "math/rule_rows.h"
#include "math/statement.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/types.h"

namespace qv {
namespace {

MathObj Name(char letter) {
    return NewNameObj(std::string(1, letter));
}
MathObj Int(int32_t n) {
    return NewIntObj(n);
}
// Functions by their names: a built-in function object would first be declared in the front
// notebook, asking the user about its name, for a notebook that is only shown.
MathObj Sin(MathObj x) {
    return NewApplyObj(NewNameObj("sin"), x);
}
MathObj Cos(MathObj x) {
    return NewApplyObj(NewNameObj("cos"), x);
}

// A root holding the rows in order; each row becomes the root's.
MathObj ExampleRows(std::initializer_list<MathObj> rows) {
    OwnedObj root(NewNotebookRootObj(nullptr));
    for (MathObj row : rows) {
        AppendRow(row, root.get());
    }
    return root.release();
}
MathObj Statement(MathObj expr) {
    return NewStatementObj(expr);
}

// sin(2 v) -> 2 sin(v) cos(v), v made by `letter` for each of its places.
MathObj DoubleAngleRule(MathObj (*letter)()) {
    return NewRuleObj(Sin(NewProductObj(Int(2), letter())),
                      NewProduct3Obj(Int(2), Sin(letter()), Cos(letter())));
}
MathObj PlainX() {
    return Name('x');
}
MathObj PatternX() {
    return NewWildcardObj('x');
}

MathObj Function(MathObj argument) {
    return NewApplyObj(Name(LESSON_FUNCTION_NAME), argument);
}
// g(v) -> v + sin(v).
MathObj FunctionRule(MathObj (*letter)()) {
    return NewRuleObj(Function(letter()), NewSumObj(letter(), Sin(letter())));
}
// g(?x) = ?x + sin(?x): the equation that defines g for evaluation.
MathObj FunctionDefinition() {
    return Statement(NewEqualObj(Function(PatternX()), NewSumObj(PatternX(), Sin(PatternX()))));
}

} // namespace

MathObj LessonExampleCollect() {
    return ExampleRows(
        {Statement(NewDiffObj(NewPowerObj(Name('x'), Int(3)), NewSquareObj(Name('x'))))});
}

MathObj LessonExampleTwoValues() {
    return ExampleRows({Statement(NewEqualObj(Name('y'), Int(4))),
                        Statement(NewEqualObj(Name('y'), Int(7))),
                        Statement(NewSumObj(Name('y'), Int(13)))});
}

MathObj LessonExampleRule() {
    return ExampleRows({DoubleAngleRule(&PlainX)});
}

MathObj LessonExampleRuleUsed() {
    return ExampleRows({DoubleAngleRule(&PlainX), Statement(Sin(NewProductObj(Int(2), Name('x')))),
                        Statement(Sin(NewProductObj(Int(2), Name('z'))))});
}

MathObj LessonExamplePatternRule() {
    return ExampleRows(
        {DoubleAngleRule(&PatternX), Statement(Sin(NewProductObj(Int(2), Name('z'))))});
}

MathObj LessonExampleFunction() {
    return ExampleRows({FunctionRule(&PlainX)});
}

MathObj LessonExampleFunctionUsed() {
    return ExampleRows({FunctionRule(&PlainX), Statement(Function(Int(3)))});
}

MathObj LessonExamplePatternFunction() {
    return ExampleRows({FunctionDefinition(), Statement(Function(Int(3)))});
}

MathObj LessonExampleFunctionGraphed() {
    return ExampleRows(
        {FunctionDefinition(), Statement(NewEqualObj(Name('y'), Function(Name('x'))))});
}

MathObj LessonExampleTwoLines() {
    return ExampleRows(
        {Statement(NewEqualObj(NewSubscriptObj(Name('y'), Int(1)),
                               NewDiffObj(NewSquareObj(Name('x')), Int(3)))),
         Statement(NewEqualObj(NewSubscriptObj(Name('y'), Int(2)),
                               NewSumObj(NewProductObj(Int(2), Name('x')), Int(1))))});
}

} // namespace qv

/*
 * Sorts and names commands with compile-time integers alone, so there is no state and no call
 * order. A code is either compared whole with one constant, or anded with a mask and compared with
 * a group constant. The groups differ in width: one mask keeps a single hex digit, another three,
 * so a group constant means something only together with its mask. Where two tests match the same
 * code, the order of the tests decides which one takes it.
 */
#pragma once

// Command codes: every action a menu item, key, palette cell or script asks of a notebook is
// one 32-bit code. The high byte of the low 16 bits names a group, the low byte a member;
// codes up to 255 are typed characters.

#include <cstdint>

namespace qv {

using CommandCode = int32_t;

// These are plain character values, so CMD_GROUP_MASK gives group 0 for them: ':' is 58, or
// 0x003A.
constexpr CommandCode CMD_TAB = 9;
constexpr CommandCode CMD_NEWLINE = 10;
constexpr CommandCode CMD_BACKSPACE_BYTE = 8;
constexpr CommandCode CMD_NEXT_SLOT = ':';
constexpr CommandCode CMD_BACKQUOTE = '`';

// Bits above the low 16 are dropped too, so codes that differ only there fall in one group.
// CMD_POWER, 0x4202, gives 0x4200 here and member 0x02 with the next mask.
constexpr CommandCode CMD_GROUP_MASK = 0xFF00;
constexpr CommandCode CMD_MEMBER_MASK = 0xFF;
constexpr CommandCode CMD_TYPED_GROUP = 0x0F00;
constexpr CommandCode CMD_SYMBOL_GROUP = 0x1200;
// Keeps the top digit of the low 16 bits only, so 0x4000 to 0x4FFF all count as templates:
// CMD_QUOTIENT, 0x4301, gives 0x4000 here but 0x4300 with CMD_GROUP_MASK.
constexpr CommandCode CMD_TEMPLATE_MASK = 0xF000;
constexpr CommandCode CMD_TEMPLATE_GROUP = 0x4000;
// This group and CMD_OPERATOR_MENU_GROUP also match CMD_TEMPLATE_GROUP under CMD_TEMPLATE_MASK;
// code that treats them apart has to test them with CMD_GROUP_MASK first.
constexpr CommandCode CMD_MARK_GROUP = 0x4100;
// Taking the offset below away leads to CMD_TYPED_GROUP and keeps the member: 0x472B - 0x3800 is
// 0x0F2B, whose low byte is '+'.
constexpr CommandCode CMD_OPERATOR_MENU_GROUP = 0x4700;
// Operator characters of the insert menus become typed characters by this offset.
constexpr CommandCode CMD_OPERATOR_MENU_OFFSET = 0x3800;
constexpr CommandCode CMD_MATRIX_GROUP = 0x5200;
constexpr CommandCode CMD_WILDCARD_GROUP = 0x5500;
constexpr CommandCode CMD_VARIABLE_KEY_GROUP = 0x5600;
constexpr CommandCode CMD_COMMENT_STYLE_GROUP = 0x6000;
constexpr CommandCode CMD_COMMENT_COLOUR_GROUP = 0x6700;
constexpr CommandCode CMD_MANIP_GROUP = 0x7000;
constexpr CommandCode CMD_NEW_GRAPH_GROUP = 0x7700;
// CMD_GROUP_MASK would give 0x7500, which notebook commands such as CMD_CLARIFY share, so this
// group is matched on three digits. It spans 0x7540 to 0x754F: 0x7543 gives 0x7540, while
// CMD_RECOMPUTE, 0x7522, gives 0x7520.
constexpr CommandCode CMD_PRECISION_MASK = 0xFFF0;
constexpr CommandCode CMD_PRECISION_GROUP = 0x7540;

// Templates and typed operators of the insert menus.
constexpr CommandCode CMD_FENCE = 0x4001;
constexpr CommandCode CMD_ABS = 0x4004;
constexpr CommandCode CMD_POWER = 0x4202;
constexpr CommandCode CMD_SUBSCRIPT = 0x4203;
// The two ALT codes are the plain ones plus 0x8000, which moves them out of the template range:
// 0xC202 under CMD_TEMPLATE_MASK gives 0xC000. A template test therefore misses them.
constexpr CommandCode CMD_POWER_ALT = 0xC202;
constexpr CommandCode CMD_SUBSCRIPT_ALT = 0xC203;
constexpr CommandCode CMD_QUOTIENT = 0x4301;
constexpr CommandCode CMD_NTH_ROOT = 0x4303;
constexpr CommandCode CMD_SQUARE_ROOT = 0x4304;
constexpr CommandCode CMD_DEFINITE_INTEGRAL = 0x4600;
constexpr CommandCode CMD_EVALUATE_AT = 0x4608;
constexpr CommandCode CMD_INDEFINITE_INTEGRAL = 0x4800;
constexpr CommandCode CMD_PIECEWISE = 0x4801;
constexpr CommandCode CMD_GREATER_EQUAL = 0x4802;
constexpr CommandCode CMD_NOT_EQUAL = 0x4803;
constexpr CommandCode CMD_LESS_EQUAL = 0x4804;
constexpr CommandCode CMD_CROSS_PRODUCT = 0x4805;
constexpr CommandCode CMD_DOT_PRODUCT = 0x4806;
constexpr CommandCode CMD_NEGATION = 0x4807;
constexpr CommandCode CMD_CONJUGATE = 0x4808;
constexpr CommandCode CMD_PARTIAL_DERIVATIVE = 0x4809;
constexpr CommandCode CMD_SUMMATION = 0x480A;
constexpr CommandCode CMD_INDEX_PRODUCT = 0x480B;
constexpr CommandCode CMD_NEGATE_TEMPLATE = 0x480C;
constexpr CommandCode CMD_DIFFERENCE = 0x480D;
constexpr CommandCode CMD_LIMIT = 0x480E;
constexpr CommandCode CMD_RANGE = 0x4810;
constexpr CommandCode CMD_LIMIT_ABOVE = 0x4811;
constexpr CommandCode CMD_LIMIT_BELOW = 0x4812;
constexpr CommandCode CMD_DIFFERENTIAL = 0x4813;
constexpr CommandCode CMD_TOTAL_DERIVATIVE = 0x4814;
constexpr CommandCode CMD_INTEGRAL_NO_VAR = 0x4815;
constexpr CommandCode CMD_DEFINITE_INTEGRAL_NO_VAR = 0x4816;

// Special characters.
constexpr CommandCode CMD_SPECIAL_CHAR_FIRST = 0x5321;
// The range includes this end and holds seven codes. CMD_TYPED_E shares group 0x5300 but lies
// outside, so a group test cannot replace the two bounds.
constexpr CommandCode CMD_SPECIAL_CHAR_LAST = 0x5327;
constexpr CommandCode CMD_TYPED_E = 0x5330;
constexpr CommandCode CMD_NUMBERING = 0x5401;

// Edit commands.
constexpr CommandCode CMD_UNDO = 0x6111;
constexpr CommandCode CMD_CUT = 0x6113;
constexpr CommandCode CMD_COPY = 0x6114;
constexpr CommandCode CMD_PASTE = 0x6115;
constexpr CommandCode CMD_CLEAR = 0x6116;
constexpr CommandCode CMD_COPY_AS_PICTURE = 0x6124;
constexpr CommandCode CMD_COPY_AS_EXPRESSION = 0x6125;

// Notebook toggles.
constexpr CommandCode CMD_TOGGLE_RULERS = 0x6203;
constexpr CommandCode CMD_TOGGLE_AUTO_SIMPLIFY = 0x6208;
constexpr CommandCode CMD_TOGGLE_AUTO_CASING = 0x6209;

// Selection commands.
constexpr CommandCode CMD_SELECT_IN = 0x6300;
constexpr CommandCode CMD_SELECT_OUT = 0x6301;
constexpr CommandCode CMD_SELECT_ROW = 0x6302;
constexpr CommandCode CMD_SELECT_FIRST = 0x6303;
constexpr CommandCode CMD_SELECT_NEXT = 0x6304;
constexpr CommandCode CMD_ESCAPE = 0x6305;
constexpr CommandCode CMD_SELECT_RELATION = 0x6306;
constexpr CommandCode CMD_SELECT_EVERYTHING = 0x6307;
constexpr CommandCode CMD_ARROW_LEFT = 0x6310;
constexpr CommandCode CMD_ARROW_DOWN = 0x6313;
// Caret commands of the expression editor; the notebook has nothing to do for them.
constexpr CommandCode CMD_EDITOR_CARET_1 = 0x6320;
constexpr CommandCode CMD_EDITOR_CARET_2 = 0x6321;
constexpr CommandCode CMD_EDITOR_CARET_3 = 0x6330;
constexpr CommandCode CMD_EDITOR_CARET_4 = 0x6331;
constexpr CommandCode CMD_EDITOR_CARET_5 = 0x6340;
constexpr CommandCode CMD_EDITOR_CARET_6 = 0x6341;
constexpr CommandCode CMD_COMMENT_FONT = 0x6400;

// Rows.
constexpr CommandCode CMD_DELETE_BACKWARD = 0x6602;
constexpr CommandCode CMD_ADD_MATRIX_ROW = 0x6603;
constexpr CommandCode CMD_ADD_MATRIX_COLUMN = 0x6604;
constexpr CommandCode CMD_OUTDENT = 0x6631;
constexpr CommandCode CMD_INDENT = 0x6632;
constexpr CommandCode CMD_NEW_STATEMENT = 0x6641;
constexpr CommandCode CMD_NEW_COMMENT = 0x6642;
constexpr CommandCode CMD_NEW_LABELLED_ROW = 0x6643;
constexpr CommandCode CMD_ROWS_FROM_EQUATIONS = 0x6644;
constexpr CommandCode CMD_NEW_DECLARATION = 0x6645;

// Manipulations.
constexpr CommandCode CMD_SIMPLIFY = 0x7001;
constexpr CommandCode CMD_EXPAND = 0x7002;
constexpr CommandCode CMD_TRANSFORM = 0x7003;
constexpr CommandCode CMD_CALCULATE = 0x7004;
constexpr CommandCode CMD_MINI_EXPAND = 0x7005;
constexpr CommandCode CMD_COLLECT = 0x7006;
constexpr CommandCode CMD_FACTOR = 0x7007;
constexpr CommandCode CMD_ISOLATE = 0x7009;
constexpr CommandCode CMD_MOVE_OVER = 0x700A;
constexpr CommandCode CMD_COMMUTE = 0x700B;
constexpr CommandCode CMD_TAYLOR = 0x700C;
constexpr CommandCode CMD_APPLY = 0x700D;
constexpr CommandCode CMD_UNCALCULATE = 0x700E;
constexpr CommandCode CMD_INTEGRATE_BY_PARTS = 0x700F;
constexpr CommandCode CMD_SUBSTITUTE = 0x7010;
// Not adjacent to CMD_INTEGRATE_BY_PARTS: CMD_SUBSTITUTE lies between them, so the pair cannot be
// tested as a range.
constexpr CommandCode CMD_INTEGRATE_BY_PARTS_2 = 0x7011;
constexpr CommandCode CMD_INTEGRATE_BY_SUBSTITUTION = 0x702E;
constexpr CommandCode CMD_NUMERIC_SOLVE = 0x7037;

// Graphs.
constexpr CommandCode CMD_ANIMATE_SELECTION = 0x7461;
constexpr CommandCode CMD_ANIMATE = 0x7462;
constexpr CommandCode CMD_REDRAW_GRAPHS = 0x7481;

// Notebook commands.
constexpr CommandCode CMD_CLARIFY = 0x7502;
constexpr CommandCode CMD_GROUP_INTO_SUB_THEORY = 0x7505;
constexpr CommandCode CMD_WORKING_OFF = 0x7506;
constexpr CommandCode CMD_GET_INFO = 0x7507;
constexpr CommandCode CMD_EXPOSE = 0x750A;
constexpr CommandCode CMD_COLLAPSE = 0x750B;
constexpr CommandCode CMD_WORKING_ON = 0x750D;
constexpr CommandCode CMD_GENERATE_TABLE = 0x7520;
constexpr CommandCode CMD_RECOMPUTE = 0x7522;
constexpr CommandCode CMD_PRINT = 0x7564;
constexpr CommandCode CMD_QUIT = 0x7565;
constexpr CommandCode CMD_STARTERS = 0x7566;

// Inserted results.
constexpr CommandCode CMD_RANDOM_REAL = 0x8000;
constexpr CommandCode CMD_FUNCTION_FIRST = 0x8001;
// Included in the range, so subtracting CMD_FUNCTION_FIRST gives 0 to 5. CMD_NEWTON_SETUP follows
// at once: a seventh function would collide with it.
constexpr CommandCode CMD_FUNCTION_LAST = 0x8006;
constexpr CommandCode CMD_NEWTON_SETUP = 0x8007;
constexpr CommandCode CMD_SUBSCRIPTED_Y_ROWS = 0x8008;

// The notebook key commands the Return and Enter keys carry by default.
constexpr CommandCode KEY_COMMAND_NEW_STATEMENT = 26177;
constexpr CommandCode KEY_COMMAND_NEW_COMMENT = 26178;

} // namespace qv

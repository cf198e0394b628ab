#pragma once

// The one list of object types. Each line gives the name code uses for a type character,
// the character itself (what files and the per-type tables key on), its class bits, its
// flags and its precedence. The list is expanded here into the names and in types.cpp
// into the class, flag and precedence tables, so the two cannot drift apart.
//
// QV_OBJ_TYPES(X) calls X(name, character, class bits, flags, precedence) once per type;
// the last three arguments use the short names defined in types.cpp and are only read
// there. The list is the expression nodes (QV_EXPR_TYPES) followed by the notebook rows
// (QV_ROW_TYPES), so the set of row types is taken from the same lines.

namespace qv {

// Type characters run from ' ' (no type) to OBJ_LASTTYPE; per-type tables have one entry
// for each.
constexpr char OBJ_NO_TYPE = ' ';
constexpr char OBJ_FIRSTTYPE = OBJ_NO_TYPE;
constexpr char OBJ_LASTTYPE = '~';

// clang-format off
#define QV_OBJ_TYPES(X) QV_EXPR_TYPES(X) QV_ROW_TYPES(X)

#define QV_EXPR_TYPES(X)                                                                    \
    X(OBJ_FACTORIAL,        '!',  EXPR | CLASS_UNARY,   0,                 80)              \
    X(OBJ_NTH_ROOT,         '$',  0,                    0,                 100)             \
    X(OBJ_SQRT,             '%',  EXPR | CLASS_UNARY,   0,                 100)             \
    X(OBJ_NAME,             '\'', EXPR | CLASS_LEAF,    FLAG_NAME_LIKE,    100)             \
    X(OBJ_PAREN,            '(',  EXPR | CLASS_UNARY,   0,                 10)              \
    X(OBJ_EVAL_BAR,         ')',  EXPR | CLASS_TERNARY, 0,                 35)              \
    X(OBJ_PRODUCT,          '*',  EXPR | CLASS_NARY,    TERMS,             55)              \
    X(OBJ_SUM,              '+',  EXPR | CLASS_NARY,    TERMS,             50)              \
    X(OBJ_LIST,             ',',  0,                    TERMS,             NO_PRECEDENCE)   \
    X(OBJ_NEG,              '-',  EXPR | CLASS_UNARY,   0,                 52)              \
    X(OBJ_QUOTIENT,         '/',  EXPR | CLASS_BINARY,  0,                 65)              \
    X(OBJ_RANGE,            ':',  EXPR | CLASS_BINARY,  TERMS,             35)              \
    X(OBJ_APPLY,            ';',  EXPR | CLASS_BINARY,  TERMS,             68)              \
    X(OBJ_LESS,             '<',  EXPR | CLASS_BINARY,  REL,               30)              \
    X(OBJ_EQUAL,            '=',  EXPR | CLASS_BINARY,  REL,               30)              \
    X(OBJ_GREATER,          '>',  EXPR | CLASS_BINARY,  REL,               30)              \
    X(OBJ_PLACEHOLDER,      '?',  EXPR | CLASS_LEAF,    0,                 100)             \
    X(OBJ_LESS_EQUAL,       '[',  EXPR | CLASS_BINARY,  REL,               30)              \
    X(OBJ_NOT_EQUAL,        '\\', EXPR | CLASS_BINARY,  REL,               30)              \
    X(OBJ_GREATER_EQUAL,    ']',  EXPR | CLASS_BINARY,  REL,               30)              \
    X(OBJ_POWER,            '^',  EXPR | CLASS_BINARY,  0,                 80)              \
    X(OBJ_SUBSCRIPT,        '_',  EXPR | CLASS_BINARY,  TERMS,             90)              \
    X(OBJ_PATTERN,          '`',  EXPR | CLASS_LEAF,    FLAG_NAME_LIKE,    100)             \
    X(OBJ_CONJUGATE,        'a',  EXPR | CLASS_UNARY,   0,                 80)              \
    X(OBJ_CROSS,            'c',  EXPR | CLASS_BINARY,  0,                 54)              \
    X(OBJ_DOT,              'd',  EXPR | CLASS_BINARY,  0,                 54)              \
    X(OBJ_RESERVED,         'f',  EXPR | CLASS_BINARY,  0,                 20)              \
    X(OBJ_INT,              'i',  EXPR | CLASS_LEAF,    FLAG_NUMBER,       100)             \
    X(OBJ_INTEGRAL,         'j',  EXPR | CLASS_UNARY,   0,                 35)              \
    X(OBJ_LIMIT,            'l',  EXPR | CLASS_TERNARY, 0,                 35)              \
    X(OBJ_MATRIX,           'm',  EXPR,                 0,                 40)              \
    X(OBJ_NUM_TEXT,         'n',  EXPR | CLASS_LEAF,    FLAG_NUMBER | FLAG_NAME_LIKE, 100)  \
    X(OBJ_DERIV_OP,         'p',  EXPR | CLASS_UNARY,   0,                 80)              \
    X(OBJ_REAL,             'r',  EXPR | CLASS_LEAF,    FLAG_NUMBER,       100)             \
    X(OBJ_SUMMATION,        's',  EXPR | CLASS_TERNARY, 0,                 60)              \
    X(OBJ_VAR,              'v',  EXPR | CLASS_LEAF,    0,                 100)             \
    X(OBJ_INDEX_PRODUCT,    'x',  EXPR | CLASS_TERNARY, 0,                 35)              \
    X(OBJ_PIECEWISE,        '{',  EXPR | CLASS_UNARY,   0,                 35)              \
    X(OBJ_ABS,              '|',  EXPR | CLASS_UNARY,   0,                 100)

#define QV_ROW_TYPES(X)                                                                     \
    X(OBJ_STATEMENT,        'A',  ROW,                  PIC_ROW,           NO_PRECEDENCE)   \
    X(OBJ_PAGE_BREAK,       'B',  ROW,                  0,                 NO_PRECEDENCE)   \
    X(OBJ_CONCLUSION,       'C',  ROW,                  PIC_ROW,           NO_PRECEDENCE)   \
    X(OBJ_SURFACE,          'D',  ROW,                  PIC_ROW,           NO_PRECEDENCE)   \
    X(OBJ_VECTOR_FIELD,     'F',  ROW,                  PIC_ROW,           NO_PRECEDENCE)   \
    X(OBJ_GRAPH_2D,         'G',  ROW | CLASS_THEORY,   FLAG_ROW_PICTURE,  NO_PRECEDENCE)   \
    X(OBJ_RULE,             'H',  ROW,                  PIC_ROW,           NO_PRECEDENCE)   \
    X(OBJ_INDEPENDENCE,     'I',  ROW,                  PIC_ROW,           NO_PRECEDENCE)   \
    X(OBJ_CURVE,            'L',  ROW,                  PIC_ROW,           NO_PRECEDENCE)   \
    X(OBJ_NOTEBOOK_ROOT,    'M',  ROW | CLASS_THEORY,   0,                 NO_PRECEDENCE)   \
    X(OBJ_VALUE_TABLE,      'N',  ROW,                  PIC_ROW,           NO_PRECEDENCE)   \
    X(OBJ_CONTOUR,          'O',  ROW,                  PIC_ROW,           NO_PRECEDENCE)   \
    X(OBJ_PICTURE,          'P',  ROW,                  PIC_ROW,           NO_PRECEDENCE)   \
    X(OBJ_COMMENT,          'Q',  ROW,                  0,                 NO_PRECEDENCE)   \
    X(OBJ_GRID_LINES,       'R',  ROW,                  PIC_ROW,           NO_PRECEDENCE)   \
    X(OBJ_POINT_SET,        'S',  ROW,                  PIC_ROW,           NO_PRECEDENCE)   \
    X(OBJ_SUB_THEORY,       'T',  ROW | CLASS_THEORY,   0,                 NO_PRECEDENCE)   \
    X(OBJ_DECLARATION,      'V',  ROW,                  PIC_ROW,           NO_PRECEDENCE)   \
    X(OBJ_AXES,             'X',  ROW,                  PIC_ROW,           NO_PRECEDENCE)   \
    X(OBJ_TITLE_TAG,        'Y',  ROW,                  PIC_ROW,           NO_PRECEDENCE)   \
    X(OBJ_GRAPH_3D,         'Z',  ROW | CLASS_THEORY,   FLAG_ROW_PICTURE,  NO_PRECEDENCE)
// clang-format on

#define QV_DECLARE_OBJ_TYPE(name, character, classBits, flags, precedence)                         \
    inline constexpr char name = character;
QV_OBJ_TYPES(QV_DECLARE_OBJ_TYPE)
#undef QV_DECLARE_OBJ_TYPE

} // namespace qv

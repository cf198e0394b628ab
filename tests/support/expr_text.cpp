/*
 * Turns infix text into a tree of math objects and such a tree back into text. The reader is a
 * recursive descent parser: its methods run from the loosest binding, the top-level list, to the
 * tightest, a primary, and move one shared position forward through the text. Partial trees stay
 * in owning pointers until they are linked into a parent. The writer walks a tree, appends to one
 * string, and chooses parentheses by comparing each operand with its parent.
 */
#include "support/expr_text.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/error_stack.h"
#include "math/numbers.h"
#include "math/store.h"
#include "math/types.h"
#include "support/math_dump.h"

namespace qv::test {
namespace {

struct FunctionForm {
    const char* name;
    char type;
    char extra; // limit direction or derivative kind
};

// The reader searches by exact name, the writer by type, taking the first match. Types 'l' and 'p'
// fill several rows, so FunctionName picks their names from the direction or kind before it
// searches; a new limit or derivative row needs a change there too.
constexpr std::array<FunctionForm, 15> FUNCTION_FORMS{{
    {"abs", '|', 0},
    {"sqrt", '%', 0},
    {"root", '$', 0},
    {"Integral", 'j', 0},
    {"Summation", 's', 0},
    {"PiProduct", 'x', 0},
    {"Conditional", '{', 0},
    {"EvaluateAt", ')', 0},
    {"Limit", 'l', ' '},
    {"LimitP", 'l', '+'},
    {"LimitN", 'l', '-'},
    {"Derivative", 'p', DERIV_KIND_DERIVATIVE},
    {"DOverDx", 'p', DERIV_KIND_D_OVER_DX},
    {"POverPx", 'p', DERIV_KIND_P_OVER_PX},
    {"Diff", 'p', 'p'},
}};

// Owns the objects a parse builds until they are linked or handed over.
using Owned = ObjPtr;

Owned Own(MathObj obj) {
    return Owned(obj);
}

class Reader {
public:
    explicit Reader(std::string_view source)
        : text(source) {}

    // Text left over after a complete list is an error. There is no implied product, so "2x" reads
    // the number 2, stops at x and fails here.
    MathObj readAll() {
        Owned result = parseList();
        skipSpaces();
        if (pos != text.size()) {
            fail();
        }
        return result.release();
    }

private:
    [[noreturn]] static void fail() { xThrowError(oBadEncodingError); }

    void skipSpaces() {
        while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos])) != 0) {
            ++pos;
        }
    }

    // Moves past spaces even when the token does not match. Near the end substr returns a shorter
    // piece, which compares unequal, so no length check is needed.
    bool peek(std::string_view token) {
        skipSpaces();
        return text.substr(pos, token.size()) == token;
    }

    bool take(std::string_view token) {
        if (!peek(token)) {
            return false;
        }
        pos += token.size();
        return true;
    }

    void expect(std::string_view token) {
        if (!take(token)) {
            fail();
        }
    }

    // Each release passes a child from its pointer to the node, so the items are empty afterwards
    // and must not be used again.
    static MathObj Link(char type, std::vector<Owned>& items) {
        MathObj node = NewNaryObj(type, static_cast<int32_t>(items.size()));
        for (size_t i = 0; i < items.size(); ++i) {
            SetSubObj(node, static_cast<int32_t>(i), items[i].release());
        }
        return node;
    }

    static Owned Binary(char type, Owned a, Owned b) {
        return Own(NewBinaryObj(type, a.release(), b.release()));
    }

    // a, b, c at the top level: a list
    Owned parseList() {
        std::vector<Owned> items;
        items.push_back(parseRelation());
        while (take(",")) {
            items.push_back(parseRelation());
        }
        return items.size() == 1 ? std::move(items[0]) : Own(Link(',', items));
    }

    Owned parseRelation() {
        // The first match wins, so the two-character tokens must come before "<" and ">". With "<"
        // first, "a<=b" would take "<" and then fail on "=b".
        static constexpr std::array<std::pair<const char*, char>, 6> RELATIONS{
            {{"<=", '['}, {"<>", '\\'}, {">=", ']'}, {"<", '<'}, {"=", '='}, {">", '>'}}};
        Owned left = parseRange();
        for (;;) {
            char type = 0;
            for (const auto& [token, relation] : RELATIONS) {
                if (take(token)) {
                    type = relation;
                    break;
                }
            }
            if (type == 0) {
                return left;
            }
            // Chains group to the left: a<b<c becomes (a<b)<c, two nested nodes rather than one
            // with three children.
            left = Binary(type, std::move(left), parseRange());
        }
    }

    // Takes one "..." at most, so 1...2...3 leaves text unread and is refused.
    Owned parseRange() {
        Owned left = parseSum();
        if (take("...")) {
            left = Binary(':', std::move(left), parseSum());
        }
        return left;
    }

    // Terms after "-" are negations; a sum of one term is the term itself.
    Owned parseSum() {
        std::vector<Owned> terms;
        terms.push_back(parseSumTerm());
        for (;;) {
            if (take("+")) {
                terms.push_back(parseSumTerm());
            } else if (peek("-")) {
                // The peek has already skipped the spaces, so the position is on the minus. The
                // term goes into the same sum as a negation: a-b+c is one '+' node holding a, -b
                // and c.
                ++pos;
                terms.push_back(Own(NewNegObj(parseSumTerm().release())));
            } else {
                break;
            }
        }
        return terms.size() == 1 ? std::move(terms[0]) : Own(Link('+', terms));
    }

    // A leading minus binds looser than products: -a*b is -(a*b).
    Owned parseSumTerm() {
        if (take("-")) {
            return Own(NewNegObj(parseSumTerm().release()));
        }
        return parseVectorProduct();
    }

    // Binds looser than "*", so a*b*#c takes the whole product a*b as its left operand. Repeated
    // operators group to the left.
    Owned parseVectorProduct() {
        Owned left = parseProduct();
        for (;;) {
            if (take("*#")) {
                left = Binary('c', std::move(left), parseProduct());
            } else if (take("*@")) {
                left = Binary('d', std::move(left), parseProduct());
            } else {
                return left;
            }
        }
    }

    Owned parseProduct() {
        std::vector<Owned> factors;
        factors.push_back(parseQuotient());
        // The vector operators also begin with "*", so they are ruled out first. Otherwise "a*#b"
        // would lose its star and fail on "#".
        while (!peek("*#") && !peek("*@") && take("*")) {
            factors.push_back(parseQuotient());
        }
        return factors.size() == 1 ? std::move(factors[0]) : Own(Link('*', factors));
    }

    Owned parseQuotient() {
        Owned left = parsePowerOperand();
        // Quotients bind tighter than products and group to the left: a*b/c is a*(b/c), and a/b/c
        // is (a/b)/c.
        while (take("/")) {
            left = Binary('/', std::move(left), parsePowerOperand());
        }
        return left;
    }

    // A minus here binds only the power that follows it: x^-1*y is (x^(-1))*y.
    Owned parsePowerOperand() {
        if (take("-")) {
            return Own(NewNegObj(parsePowerOperand().release()));
        }
        return parsePower();
    }

    Owned parsePower() {
        Owned base = parsePostfix();
        if (!peek("^*") && take("^")) {
            // The exponent is read through parsePowerOperand, which comes back to parsePower, so
            // powers group to the right: 2^3^2 is 2^(3^2).
            return Binary('^', std::move(base), parsePowerOperand());
        }
        return base;
    }

    Owned parsePostfix() {
        Owned obj = parsePrimary();
        for (;;) {
            if (take("!")) {
                obj = Own(NewUnaryObj('!', obj.release()));
            } else if (take("^*")) {
                obj = Own(NewUnaryObj('a', obj.release()));
            } else if (take("_")) {
                // The subscript is a primary alone, so later postfixes apply to the whole
                // subscripted object: a_1(x) applies a_1 to x.
                obj = Binary('_', std::move(obj), parsePrimary());
            } else if (take("(")) {
                // Several arguments arrive as one matrix, so an application has two children
                // however many arguments it has: f(x,y) holds f and a 1 by 2 matrix.
                Owned argument = parseCells();
                expect(")");
                obj = Binary(';', std::move(obj), std::move(argument));
            } else {
                return obj;
            }
        }
    }

    // Inside parentheses: cells split by "," and rows by ";" make a matrix.
    Owned parseCells() {
        std::vector<std::vector<Owned>> rows(1);
        rows[0].push_back(parseRelation());
        for (;;) {
            if (take(",")) {
                rows.back().push_back(parseRelation());
            } else if (take(";")) {
                rows.emplace_back();
                rows.back().push_back(parseRelation());
            } else {
                break;
            }
        }
        // A single cell is returned as it is. This is what makes parentheses plain grouping, with
        // no node of their own.
        if (rows.size() == 1 && rows[0].size() == 1) {
            return std::move(rows[0][0]);
        }
        const size_t columns = rows[0].size();
        MathObj m = NewMatrixObj(static_cast<int32_t>(rows.size()), static_cast<int32_t>(columns));
        // Owned before the cells are filled, so that a failure on an uneven row frees the matrix
        // and the cells already set.
        Owned matrix = Own(m);
        int32_t slot = 0;
        for (auto& row : rows) {
            // The first row fixes the width, and every later row must match it: (1,2;3) fails at
            // its second row.
            if (row.size() != columns) {
                fail();
            }
            for (Owned& cell : row) {
                SetSubObj(m, slot++, cell.release());
            }
        }
        return matrix;
    }

    Owned parsePrimary() {
        skipSpaces();
        if (pos >= text.size()) {
            fail();
        }
        const char c = text[pos];
        // A point starts a number only when a digit follows it, so ".5" is read here while a lone
        // "." fails.
        if (std::isdigit(static_cast<unsigned char>(c)) != 0 ||
            (c == '.' && pos + 1 < text.size() &&
             std::isdigit(static_cast<unsigned char>(text[pos + 1])) != 0)) {
            return parseNumber();
        }
        if (c == '?') {
            ++pos;
            // The letter must follow the question mark directly and is a single one: "?ab" reads
            // the wildcard ?a and leaves b, which is then refused.
            if (pos < text.size() && std::isalpha(static_cast<unsigned char>(text[pos])) != 0) {
                return Own(NewWildcardObj(text[pos++]));
            }
            return Own(NewPlaceholderObj());
        }
        if (c == '(') {
            ++pos;
            Owned inner = parseCells();
            expect(")");
            return inner;
        }
        if (IsNameStart(c)) {
            return parseName();
        }
        fail();
    }

    // Bytes from 0x80 up count as letters, so characters outside ASCII can stand in names. The
    // casts matter because isalpha is undefined for negative values other than EOF.
    static bool IsNameStart(char c) {
        return std::isalpha(static_cast<unsigned char>(c)) != 0 ||
               static_cast<unsigned char>(c) >= 0x80;
    }

    Owned parseNumber() {
        std::string digits;
        auto isDigit = [&] {
            return pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos])) != 0;
        };
        // One decimal point at most, and never the start of "...".
        bool seenPoint = false;
        while (isDigit() || (!seenPoint && pos < text.size() && text[pos] == '.' &&
                             text.substr(pos, 3) != "...")) {
            seenPoint = seenPoint || text[pos] == '.';
            digits += text[pos++];
        }
        // The letter belongs to the number only when a digit follows, after an optional sign. The
        // position moves only once that digit is found: "2e-3" is one number, while "2e" ends at 2
        // and leaves the e unread.
        if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
            size_t look = pos + 1;
            if (look < text.size() && (text[look] == '+' || text[look] == '-')) {
                ++look;
            }
            if (look < text.size() && std::isdigit(static_cast<unsigned char>(text[look])) != 0) {
                digits += EXPONENT_MARK;
                digits.append(text.substr(pos + 1, look - pos - 1));
                pos = look;
                while (isDigit()) {
                    digits += text[pos++];
                }
            }
        }
        MathObj number = NewNumTextObj(digits);
        ConvertNumText(number);
        return Own(number);
    }

    Owned parseName() {
        std::string name;
        while (pos < text.size() && (IsNameStart(text[pos]) ||
                                     std::isdigit(static_cast<unsigned char>(text[pos])) != 0)) {
            name += text[pos++];
        }
        // Primes end a name: f'' is one name, but in x'y the y is left over.
        while (pos < text.size() && text[pos] == '\'') {
            name += text[pos++];
        }
        // A listed name is special only before a parenthesis. Without one, abs is an ordinary
        // name, and an unlisted name before a parenthesis becomes an application in parsePostfix.
        if (peek("(")) {
            for (const FunctionForm& form : FUNCTION_FORMS) {
                if (name == form.name) {
                    return parseFunctionForm(form);
                }
            }
        }
        return Own(NewNameObj(name));
    }

    // name(a):(b):(c)
    Owned parseFunctionForm(const FunctionForm& form) {
        std::vector<Owned> children;
        expect("(");
        children.push_back(parseCells());
        expect(")");
        while (take(":")) {
            expect("(");
            children.push_back(parseCells());
            expect(")");
        }
        // Limits and derivative operators have their own constructors with a fixed number of
        // children, so the count is checked before any child is released. The other forms take as
        // many children as the text gives.
        if (form.type == 'l') {
            if (children.size() != 3) {
                fail();
            }
            return Own(NewLimitObj(children[0].release(), children[1].release(),
                                   children[2].release(), form.extra));
        }
        if (form.type == 'p') {
            if (children.size() != 1) {
                fail();
            }
            return Own(NewDerivOpObj(children[0].release(), form.extra));
        }
        return Own(Link(form.type, children));
    }

    std::string_view text;
    size_t pos = 0;
};

// --- Writer -------------------------------------------------------------------------------

bool IsParenFreeParent(char type) {
    return std::strchr("ps){/|%$", type) != nullptr || (type >= 'A' && type <= 'Z');
}

// Whether the display shows child in parentheses inside parent.
bool NeedsParensShown(MathObj parent, MathObj child) {
    if (ObjType(child) == 'm') {
        return parent == nullptr || (ObjType(parent) != '(' && ObjType(parent) != '{');
    }
    if (parent == nullptr) {
        return false;
    }
    const char p = ObjType(parent);
    // Must come before the IsParenFreeParent test, which holds for 'p' and would answer false for
    // these two kinds as well.
    if (p == 'p' && (DerivOpKind(parent) == 'u' || DerivOpKind(parent) == 'v')) {
        return SubObjCount(child) > 1 || ObjType(child) == '?' || ObjType(child) == '(';
    }
    if (ObjType(child) == '(') {
        return true;
    }
    // Quotients are among these. The display needs no parentheses there, but the text may, and
    // Writer::needsParens adds them by precedence.
    if (IsParenFreeParent(p)) {
        return false;
    }
    const bool first = IndexInParent(child) == 0;
    if ((p == '^' || p == '_' || p == 'x' || p == 'j') && !first) {
        return false;
    }
    if (p == ';' && !first) {
        return true;
    }
    // Equal precedence also asks for parentheses, which keeps nesting: a product inside a product
    // is written a*(b*c), since a*b*c would read back as one flat node.
    return TypePrecedence(ObjType(child)) <= TypePrecedence(p);
}

class Writer {
public:
    std::string take() { return std::move(out); }

    void alone(MathObj obj) {
        if (obj == nullptr) {
            out += "?";
            return;
        }
        writeType(obj);
    }

    void operand(MathObj parent, MathObj obj) {
        if (obj == nullptr) {
            out += "?";
            return;
        }
        if (needsParens(parent, obj)) {
            out += "(";
            writeType(obj);
            out += ")";
        } else {
            writeType(obj);
        }
    }

private:
    // The text needs parentheses wherever the display shows them, and also wherever the parent's
    // precedence is equal to or above the child's. An application in a quotient gets them
    // regardless, as in (f(x))/y.
    static bool needsParens(MathObj parent, MathObj obj) {
        const char p = ObjType(parent);
        // x^-1: a negated exponent reads back without parentheses when its operand does.
        if (p == '^' && IndexInParent(obj) == 1 && ObjType(obj) == '-' && SubObjCount(obj) == 1 &&
            GetSubObj(obj, 0) != nullptr &&
            TypePrecedence(ObjType(GetSubObj(obj, 0))) > TypePrecedence('^')) {
            return false;
        }
        const bool applicationInQuotient = ObjType(obj) == ';' && (p == '/' || p == 's');
        return NeedsParensShown(parent, obj) || TypePrecedence(p) >= TypePrecedence(ObjType(obj)) ||
               applicationInQuotient;
    }

    void joined(MathObj obj, const char* separator) {
        // A node without children still has to leave an operand in the text, so it writes a
        // placeholder.
        if (SubObjCount(obj) == 0) {
            out += "?";
            return;
        }
        for (int32_t i = 0; i < SubObjCount(obj); ++i) {
            if (i > 0) {
                out += separator;
            }
            operand(obj, GetSubObj(obj, i));
        }
    }

    // Children need no precedence test because each gets its own parentheses: a root with two
    // children becomes root(x):(3).
    void functionForm(MathObj obj, const char* name) {
        out += name;
        for (int32_t i = 0; i < SubObjCount(obj); ++i) {
            out += i > 0 ? ":(" : "(";
            alone(GetSubObj(obj, i));
            out += ")";
        }
    }

    void sum(MathObj obj) {
        if (SubObjCount(obj) == 0) {
            out += "0";
            return;
        }
        for (int32_t i = 0; i < SubObjCount(obj); ++i) {
            MathObj term = GetSubObj(obj, i);
            // A negated term after the first supplies its own sign, giving a-b rather than a+-b.
            // Its operand is judged against the negation, not the sum. The null test comes first
            // because an empty slot has no type to ask for.
            if (i > 0 && term != nullptr && ObjType(term) == '-' && SubObjCount(term) == 1) {
                out += "-";
                operand(term, GetSubObj(term, 0));
            } else {
                if (i > 0) {
                    out += "+";
                }
                operand(obj, term);
            }
        }
    }

    void matrix(MathObj obj) {
        const MatrixDims dims = GetMatrixDims(obj);
        // A nested matrix leaves the parentheses to the code writing its parent, so f(1,2) gets
        // one pair and not two.
        const bool top = ParentOf(obj) == nullptr;
        if (top) {
            out += "(";
        }
        for (int32_t r = 0; r < dims.rows; ++r) {
            for (int32_t c = 0; c < dims.columns; ++c) {
                out += c > 0 ? "," : (r > 0 ? ";" : "");
                // Cells are stored row by row, in the order parseCells fills them: with two
                // columns, row 1, column 0 is child 2.
                operand(obj, GetSubObj(obj, r * dims.columns + c));
            }
        }
        if (top) {
            out += ")";
        }
    }

    void numberText(MathObj obj) {
        std::string text = ObjText(obj);
        for (char& c : text) {
            if (c == EXPONENT_MARK) {
                c = 'E';
            }
        }
        out += (!text.empty() && text[0] == '.') ? "0" + text : text;
    }

    void variable(MathObj obj) {
        // The payload points to a declaration whose first child is what gets written. A missing or
        // childless declaration gives "?".
        MathObj decl = *ObjPayload<MathObj>(obj);
        alone(decl != nullptr && SubObjCount(decl) > 0 ? GetSubObj(decl, 0) : nullptr);
    }

    // Returns null for types written as operators or atoms. Limit and Diff are the fallbacks for a
    // direction or kind not tested by name.
    static const char* FunctionName(MathObj obj) {
        if (ObjType(obj) == 'l') {
            const char direction = LimitDirection(obj);
            return direction == '+' ? "LimitP" : (direction == '-' ? "LimitN" : "Limit");
        }
        if (ObjType(obj) == 'p') {
            const char kind = DerivOpKind(obj);
            return kind == DERIV_KIND_DERIVATIVE
                       ? "Derivative"
                       : (kind == DERIV_KIND_D_OVER_DX
                              ? "DOverDx"
                              : (kind == DERIV_KIND_P_OVER_PX ? "POverPx" : "Diff"));
        }
        for (const FunctionForm& form : FUNCTION_FORMS) {
            if (form.type == ObjType(obj)) {
                return form.name;
            }
        }
        return nullptr;
    }

    void writeType(MathObj obj) {
        const char type = ObjType(obj);
        if (const char* name = FunctionName(obj)) {
            functionForm(obj, name);
            return;
        }
        switch (type) {
        case '!':
            operand(obj, GetSubObj(obj, 0));
            out += "!";
            return;
        case 'a':
            operand(obj, GetSubObj(obj, 0));
            out += "^*";
            return;
        case '(':
            // Adds no parentheses itself: operand has already written a pair for this type, so a
            // second would double them.
            alone(GetSubObj(obj, 0));
            return;
        case '*':
        case ',':
        case '/':
        case '<':
        case '=':
        case '>':
        case '^':
        case '_':
            // The temporary string lives until the end of the full expression, so its pointer
            // stays valid throughout the call.
            joined(obj, std::string(1, type).c_str());
            return;
        case '[':
            joined(obj, "<=");
            return;
        case '\\':
            joined(obj, "<>");
            return;
        case ']':
            joined(obj, ">=");
            return;
        case ':':
            joined(obj, "...");
            return;
        case 'c':
            joined(obj, "*#");
            return;
        case 'd':
            joined(obj, "*@");
            return;
        case '+':
            sum(obj);
            return;
        case '-':
            out += "-";
            operand(obj, GetSubObj(obj, 0));
            return;
        case ';':
            alone(GetSubObj(obj, 0));
            out += "(";
            alone(GetSubObj(obj, 1));
            out += ")";
            return;
        case '?':
            out += "?";
            return;
        case '`':
            out += "?" + ObjText(obj);
            return;
        case 'i':
            out += FormatIntText(IntObjValue(obj));
            return;
        case 'r':
            out += FormatRealText(RealObjValue(obj), /*keepE=*/true, RealTextMode::FULL);
            return;
        case 'n':
            numberText(obj);
            return;
        case '\'':
            out += ObjText(obj);
            return;
        case 'm':
            matrix(obj);
            return;
        case 'v':
            variable(obj);
            return;
        default:
            xThrowError(oBadEncodingError);
        }
    }

    std::string out;
};

} // namespace

MathObj ReadExpr(std::string_view text) {
    Reader reader(text);
    return reader.readAll();
}

ObjPtr ReadOwned(std::string_view text) {
    return ObjPtr(ReadExpr(text));
}

std::string WriteExpr(MathObj obj) {
    Writer writer;
    writer.alone(obj);
    return writer.take();
}

// The parentheses keep a negative value whole: A^2 with -1 becomes (-1)^2, where -1^2 would read
// as -(1^2).
std::string WithParameters(std::string text, double a, double b) {
    const auto put = [&text](char name, double v) {
        char number[40];
        std::snprintf(number, sizeof number, "(%.6g)", v);
        // Each search restarts at the beginning, so the loop ends only because the inserted number
        // never contains the letter sought. The lowercase %g format ensures this; %G could print
        // NAN and loop forever on A.
        for (size_t at = text.find(name); at != std::string::npos; at = text.find(name)) {
            text.replace(at, 1, number);
        }
    };
    put('A', a);
    put('B', b);
    return text;
}

} // namespace qv::test

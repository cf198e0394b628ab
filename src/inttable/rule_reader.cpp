/*
 * Turns the pattern and result text of a rule into expression trees. Tokenize cuts the text into
 * tokens closed by an END token, and Reader walks them by recursive descent, from sums through
 * products, quotients, signs and powers down to atoms, with the notation deciding how nodes nest
 * and which spellings are accepted. A pattern ends up as an integral over a chain of factors that
 * closes with the differential. Bad text throws SyntaxError, which Run turns into an error message
 * without a tree. Subtrees wait in an OwnedObj while more text is read, so a throw frees them.
 */
#include "inttable/rule_reader.h"

#include <array>
#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

#include "math/numbers.h"
#include "math/rule_rows.h"
#include "math/store.h"
#include "math/type_chars.h"
#include "math/types.h"

namespace qv {

namespace {

// The letters of the built-in symbols and functions, by their written names.
struct SymbolName {
    char letter;
    std::string_view name;
};
// Letters and names are both unique, so the table can be searched either way. E is left out
// because it is the differential's letter, and no written name may yield it.
constexpr std::array<SymbolName, 30> SYMBOL_NAMES{{
    {'A', "pi"},      {'B', "e"},       {'C', "infinity"}, {'D', "i"},       {'F', "log"},
    {'G', "ln"},      {'H', "sin"},     {'I', "cos"},      {'J', "tan"},     {'K', "csc"},
    {'L', "sec"},     {'M', "cot"},     {'N', "arcsin"},   {'O', "arccos"},  {'P', "arctan"},
    {'Q', "arccsc"},  {'R', "arcsec"},  {'S', "arccot"},   {'T', "sinh"},    {'U', "cosh"},
    {'V', "tanh"},    {'W', "csch"},    {'X', "sech"},     {'Y', "coth"},    {'Z', "arcsinh"},
    {'1', "arccosh"}, {'2', "arctanh"}, {'3', "arccsch"},  {'4', "arcsech"}, {'5', "arccoth"},
}};

constexpr char DIFFERENTIAL_LETTER = 'E';
constexpr char INTEGRATION_LETTER = 'x';

// A to D are the constants. Anything else counts as a function, 0 included, so callers rule out 0
// first.
bool IsFunctionLetter(char letter) {
    return letter != 'A' && letter != 'B' && letter != 'C' && letter != 'D';
}

enum class Tok : uint8_t {
    END,
    NUMBER,
    NAME,
    PLUS,
    MINUS,
    TIMES,     // "·" in A and B, "*" in C
    CHAIN_DOT, // " · " between the chain factors of C
    SLASH,
    CARET,
    LPAREN,
    RPAREN,
    LBRACKET,
    RBRACKET,
    LBRACE,
    RBRACE,
    SEMICOLON,
    COMMA,
    COLON,
    DOTS,
    QUERY,
    BANG,
    BAR,
    INTEGRAL,
    SIGMA,
    RELATION,
};

// The text is a view into the rule's text, which must outlive the token.
struct Token {
    Tok kind = Tok::END;
    std::string_view text;
    int32_t value = 0; // NUMBER
    char relation = 0; // RELATION: the type character
    // Counted in bytes from the start of the text, for error messages.
    size_t offset = 0;
};

// Thrown for text that breaks the grammar and caught only in Run; other exceptions, such as
// std::bad_alloc, pass through to the caller.
struct SyntaxError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Needs at <= text.size(), or substr throws. A prefix longer than the remaining text compares
// unequal.
bool StartsWith(std::string_view text, size_t at, std::string_view prefix) {
    return text.substr(at, prefix.size()) == prefix;
}

// Plain range tests do not depend on the locale, and they turn down the bytes of multi-byte UTF-8
// characters, which therefore reach ReadSymbol.
bool IsAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// A token written with more than one character, or with one that may begin a longer one.
struct Spelling {
    std::string_view text;
    Tok kind;
    char relation = 0;
};

// Tried in this order, before the tokens of one character: "!=" is not "!" and "=".
constexpr std::array<Spelling, 8> LONG_SPELLINGS{{
    {"\u222B", Tok::INTEGRAL},
    {"\u03A3", Tok::SIGMA},
    {"\u2260", Tok::RELATION, OBJ_NOT_EQUAL},
    {"\u2265", Tok::RELATION, OBJ_GREATER_EQUAL},
    {"!=", Tok::RELATION, OBJ_NOT_EQUAL},
    {"<=", Tok::RELATION, OBJ_LESS_EQUAL},
    {">=", Tok::RELATION, OBJ_GREATER_EQUAL},
    {"..", Tok::DOTS},
}};

// ReadSymbol compares only the first character of these. A lone "." is in neither list and is
// refused.
constexpr std::array<Spelling, 20> SHORT_SPELLINGS{{
    {"+", Tok::PLUS},
    {"-", Tok::MINUS},
    {"*", Tok::TIMES},
    {"/", Tok::SLASH},
    {"^", Tok::CARET},
    {"(", Tok::LPAREN},
    {")", Tok::RPAREN},
    {"[", Tok::LBRACKET},
    {"]", Tok::RBRACKET},
    {"{", Tok::LBRACE},
    {"}", Tok::RBRACE},
    {";", Tok::SEMICOLON},
    {",", Tok::COMMA},
    {":", Tok::COLON},
    {"?", Tok::QUERY},
    {"!", Tok::BANG},
    {"|", Tok::BAR},
    {"<", Tok::RELATION, OBJ_LESS},
    {">", Tok::RELATION, OBJ_GREATER},
    {"=", Tok::RELATION, OBJ_EQUAL},
}};

// The digits at `at` as a NUMBER token; its length.
size_t ReadNumber(std::string_view text, size_t at, Token& t) {
    // The 64-bit value is checked after each digit, so it cannot overflow however long the number
    // is: 2147483647 passes and 2147483648 throws.
    int64_t value = 0;
    size_t end = at;
    while (end < text.size() && IsDigit(text[end])) {
        value = value * 10 + (text[end] - '0');
        if (value > INT32_MAX) {
            throw SyntaxError("number too large");
        }
        ++end;
    }
    t.kind = Tok::NUMBER;
    t.value = static_cast<int32_t>(value);
    return end - at;
}

// The token of the symbols at `at`; its length.
size_t ReadSymbol(std::string_view text, size_t at, RuleNotation notation, Token& t) {
    if (StartsWith(text, at, "\u00B7")) {
        // In C the middle dot only separates chain factors; products are written "*".
        t.kind = notation == RuleNotation::C ? Tok::CHAIN_DOT : Tok::TIMES;
        // The middle dot takes two bytes in UTF-8.
        return 2;
    }
    for (const Spelling& s : LONG_SPELLINGS) {
        if (StartsWith(text, at, s.text)) {
            t.kind = s.kind;
            t.relation = s.relation;
            return s.text.size();
        }
    }
    const char c = text[at];
    if (c == '*' && notation != RuleNotation::C) {
        throw SyntaxError("'*' outside notation C");
    }
    for (const Spelling& s : SHORT_SPELLINGS) {
        if (s.text[0] == c) {
            t.kind = s.kind;
            t.relation = s.relation;
            return 1;
        }
    }
    throw SyntaxError("unexpected character at " + std::to_string(at));
}

// Only the space character is skipped; a tab or line break throws. A run of letters is one name,
// so "ab" is not a times b and such a product needs its dot, while "x2" splits into a name and a
// number.
std::vector<Token> Tokenize(std::string_view text, RuleNotation notation) {
    std::vector<Token> tokens;
    size_t at = 0;
    while (at < text.size()) {
        const char c = text[at];
        if (c == ' ') {
            ++at;
            continue;
        }
        Token t;
        t.offset = at;
        size_t length = 1;
        if (IsDigit(c)) {
            length = ReadNumber(text, at, t);
        } else if (IsAsciiLetter(c)) {
            while (at + length < text.size() && IsAsciiLetter(text[at + length])) {
                ++length;
            }
            t.kind = Tok::NAME;
        } else {
            length = ReadSymbol(text, at, notation, t);
        }
        t.text = text.substr(at, length);
        tokens.push_back(t);
        at += length;
    }
    // The closing END token keeps the list from being empty, so peek has something to return, and
    // its offset lets an error at the end report the text's length.
    Token end;
    end.offset = text.size();
    tokens.push_back(end);
    return tokens;
}

// One recursive-descent reader; the notation picks the grammar of sums, products and minus.
class Reader {
public:
    // Tokenizing can already throw SyntaxError, so a Reader has to be constructed inside the
    // callable given to Run.
    Reader(std::string_view text, RuleNotation textNotation)
        : notation(textNotation)
        , tokens(Tokenize(text, textNotation)) {}

    MathObj readExpr() {
        OwnedObj e(parseSum());
        // Text left over after a complete expression is an error. This is where operators that a
        // rule below declined to take, such as the second "/" of a/b/c, are refused.
        expect(Tok::END, "end of text");
        return e.release();
    }

    MathObj readPattern() {
        OwnedObj chain;
        // Notation A writes the integral sign and "dx" itself, as in ∫(x · sin(x) dx). B and C
        // give just the factors, x · sin(x), and the integral node is added here.
        if (notation == RuleNotation::A) {
            expect(Tok::INTEGRAL, "'\u222B'");
            chain.reset(parseIntegralBody());
        } else {
            chain.reset(NewUnaryObj(OBJ_INTEGRAL, parseTopChain()));
        }
        expect(Tok::END, "end of pattern");
        return chain.release();
    }

private:
    const Token& peek(size_t ahead = 0) const {
        // Positions past the end are clamped to the END token, so looking ahead needs no bounds
        // check by the caller.
        const size_t at = pos + ahead;
        return tokens[at < tokens.size() ? at : tokens.size() - 1];
    }
    // Leaves the position alone on a mismatch, so the caller can go on to try another kind.
    bool accept(Tok kind) {
        if (peek().kind != kind) {
            return false;
        }
        ++pos;
        return true;
    }
    bool acceptName(std::string_view name) {
        if (peek().kind != Tok::NAME || peek().text != name) {
            return false;
        }
        ++pos;
        return true;
    }
    // Reports the offset of the current token, so callers must fail before stepping past the token
    // at fault, or step back first as parseName does.
    [[noreturn]] void fail(std::string_view what) const {
        throw SyntaxError("expected " + std::string(what) + " at " + std::to_string(peek().offset));
    }
    void expect(Tok kind, std::string_view what) {
        if (!accept(kind)) {
            fail(what);
        }
    }

    // --- Sums ---------------------------------------------------------------------------

    MathObj parseSum() {
        // C nests sums to the left and the other notations to the right: a + b - c becomes (a + b)
        // + (-c) in C and a + (b + (-c)) in A and B. Subtraction is stored as adding a negated
        // term.
        if (notation == RuleNotation::C) {
            return parseSumLeft();
        }
        std::vector<OwnedObj> members;
        if (notation == RuleNotation::A && accept(Tok::MINUS)) {
            // A leading minus negates the whole product after it.
            members.emplace_back(NewNegObj(parseProduct()));
        } else {
            addSumMember(members);
        }
        for (;;) {
            if (accept(Tok::PLUS)) {
                addSumMember(members);
            } else if (accept(Tok::MINUS)) {
                members.emplace_back(NewNegObj(parseProduct()));
            } else {
                break;
            }
        }
        // The list holds at least one member here, as even a series adds one or throws. The last
        // member is the seed and the others are wrapped around it from the back; a single member
        // comes back without a sum node.
        OwnedObj sum(members.back().release());
        for (size_t i = members.size() - 1; i-- > 0;) {
            sum.reset(NewSumObj(members[i].release(), sum.release()));
        }
        return sum.release();
    }

    void addSumMember(std::vector<OwnedObj>& members) {
        // The terms of a series join the surrounding sum as members of their own: a + Σ(k = 1..2:
        // k·x) + b becomes a + (1·x + (2·x + b)). A series after a minus is not accepted, since
        // that path reads a product.
        if (notation == RuleNotation::A && peek().kind == Tok::SIGMA) {
            parseSigma(members);
            return;
        }
        members.emplace_back(parseProduct());
    }

    MathObj parseSumLeft() {
        OwnedObj sum(parseProduct());
        for (;;) {
            if (accept(Tok::PLUS)) {
                // The term is read before sum gives up its tree. In a single call the release
                // could run first, and a throw from parseProduct would then leak the left side.
                MathObj term = parseProduct();
                sum.reset(NewSumObj(sum.release(), term));
            } else if (accept(Tok::MINUS)) {
                MathObj term = NewNegObj(parseProduct());
                sum.reset(NewSumObj(sum.release(), term));
            } else {
                return sum.release();
            }
        }
    }

    // Σ(k = p..q: T) or Σ(k = p, p2..q: T): the members T(p), T(p + step), ..., T(q).
    void parseSigma(std::vector<OwnedObj>& members) {
        expect(Tok::SIGMA, "'\u03A3'");
        expect(Tok::LPAREN, "'('");
        if (peek().kind != Tok::NAME || peek().text.size() != 1) {
            fail("a series index");
        }
        const char index = peek().text[0];
        ++pos;
        expectRelation(OBJ_EQUAL);
        const int32_t first = expectNumber();
        int32_t step = 1;
        if (accept(Tok::COMMA)) {
            // Σ(k = 1, 3..7: T) has step 2 and gives the terms for 1, 3, 5 and 7. Number tokens
            // carry no sign, so the difference cannot overflow.
            step = expectNumber() - first;
            if (step <= 0) {
                fail("a rising step");
            }
        }
        expect(Tok::DOTS, "'..'");
        const int32_t last = expectNumber();
        expect(Tok::COLON, "':'");
        const size_t body = pos;
        // There is one slot for an index and its value, so a series cannot stand inside another. A
        // range with last below first would add no member, and the quotient limit allows 101 terms
        // at most.
        if (sigmaIndex != 0 || last < first || (last - first) / step > 100) {
            fail("a short series");
        }
        sigmaIndex = index;
        // The body is parsed again from its first token for each value, with parseName putting the
        // value in place of the index. Each pass takes the same tokens, so the position ends at
        // the closing parenthesis.
        for (int32_t v = first; v <= last; v += step) {
            pos = body;
            sigmaValue = v;
            members.emplace_back(parseSum());
        }
        // Makes the index letter an ordinary letter again and lets another series follow.
        sigmaIndex = 0;
        expect(Tok::RPAREN, "')'");
    }

    int32_t expectNumber() {
        if (peek().kind != Tok::NUMBER) {
            fail("a number");
        }
        return tokens[pos++].value;
    }

    void expectRelation(char type) {
        if (peek().kind != Tok::RELATION || peek().relation != type) {
            fail("a relation");
        }
        ++pos;
    }

    // --- Products and quotients ---------------------------------------------------------

    MathObj parseProduct() {
        // In A and B a slash binds tighter than the dot and products nest to the right: a·b/c·d is
        // a·((b/c)·d). In C both operators have equal rank and nest to the left: a*b/c is (a*b)/c.
        switch (notation) {
        case RuleNotation::A:
        case RuleNotation::B: {
            std::vector<OwnedObj> factors;
            factors.emplace_back(parseQuotient());
            while (accept(Tok::TIMES)) {
                factors.emplace_back(parseQuotient());
            }
            return nestRight(factors);
        }
        case RuleNotation::C: {
            OwnedObj product(parseUnary());
            for (;;) {
                if (accept(Tok::TIMES)) {
                    // The right operand is a power, not a unary, so C takes a minus only before
                    // the first factor: a*(-b) needs its parentheses.
                    MathObj right = parsePower();
                    product.reset(NewProductObj(product.release(), right));
                } else if (accept(Tok::SLASH)) {
                    MathObj right = parsePower();
                    product.reset(NewQuotientObj(product.release(), right));
                } else {
                    return product.release();
                }
            }
        }
        }
        // Reached only when the notation is none of the cases above; fail does not return, so no
        // value is needed here.
        fail("a known notation");
    }

    // Takes the trees out of a list that must not be empty: a, b, c become a·(b·c).
    static MathObj nestRight(std::vector<OwnedObj>& factors) {
        OwnedObj product(factors.back().release());
        for (size_t i = factors.size() - 1; i-- > 0;) {
            product.reset(NewProductObj(factors[i].release(), product.release()));
        }
        return product.release();
    }

    // A and B: one "/" between two operands at most.
    MathObj parseQuotient() {
        OwnedObj left(parseUnary());
        if (accept(Tok::SLASH)) {
            MathObj right = parseUnary();
            return NewQuotientObj(left.release(), right);
        }
        return left.release();
    }

    MathObj parseUnary() {
        // The sign binds looser than a power and tighter than a product, so -a^2 is -(a^2) and
        // -a·b in B is (-a)·b. A has its leading minus read in parseSum, and there a negative
        // factor needs parentheses.
        if (notation != RuleNotation::A && accept(Tok::MINUS)) {
            // B: unary minus over the unary or power after it; C: over the atom or power.
            return NewNegObj(notation == RuleNotation::B ? parseUnary() : parsePower());
        }
        return parsePower();
    }

    MathObj parsePower() {
        OwnedObj base(parsePostfix());
        if (accept(Tok::CARET)) {
            // An exponent is a single postfix operand, so x^y^z is refused and has to be written
            // x^(y^z). B alone takes a signed exponent without parentheses, as in x^-2.
            MathObj exponent = notation == RuleNotation::B && peek().kind == Tok::MINUS
                                   ? parseUnary()
                                   : parsePostfix();
            return NewPowerObj(base.release(), exponent);
        }
        return base.release();
    }

    MathObj parsePostfix() {
        OwnedObj atom(parseAtom());
        // The factorial binds before the power, on either side of the caret: n!^2 is (n!)^2 and
        // x^n! is x^(n!).
        while (notation == RuleNotation::A && accept(Tok::BANG)) {
            atom.reset(NewUnaryObj(OBJ_FACTORIAL, atom.release()));
        }
        return atom.release();
    }

    // --- Atoms --------------------------------------------------------------------------

    MathObj parseAtom() {
        // The reference stays valid while parsing goes on, because the token list does not change
        // after construction.
        const Token& t = peek();
        switch (t.kind) {
        case Tok::NUMBER:
            ++pos;
            return NewIntObj(t.value);
        case Tok::QUERY:
            ++pos;
            return NewPlaceholderObj();
        // Parentheses leave no node of their own and only shape the nesting.
        case Tok::LPAREN: {
            ++pos;
            OwnedObj inner(parseSum());
            expect(Tok::RPAREN, "')'");
            return inner.release();
        }
        // Opening and closing bars are the same token. A bar where an operand is due opens an
        // absolute value, and one after an operand ends the sum inside and closes it, so ||a||
        // nests properly.
        case Tok::BAR: {
            if (notation != RuleNotation::A) {
                fail("an atom");
            }
            ++pos;
            OwnedObj inner(parseSum());
            expect(Tok::BAR, "'|'");
            return NewAbsObj(inner.release());
        }
        case Tok::LBRACE:
            ++pos;
            return parsePiecewise();
        case Tok::INTEGRAL:
            if (notation == RuleNotation::B) {
                fail("an atom");
            }
            ++pos;
            return parseIntegralBody();
        case Tok::NAME:
            return parseName();
        default:
            fail("an atom");
        }
    }

    // After "∫" (A, C) or "Int" (B): "0", or the chain in the notation's brackets.
    MathObj parseIntegralBody() {
        // An integral of 0 is built straight over the integer, without a factor chain or
        // differential.
        if (peek().kind == Tok::NUMBER && peek().value == 0) {
            ++pos;
            return NewUnaryObj(OBJ_INTEGRAL, NewZeroObj());
        }
        if (notation == RuleNotation::A) {
            expect(Tok::LPAREN, "'('");
            std::vector<OwnedObj> factors;
            factors.emplace_back(parseQuotient());
            while (accept(Tok::TIMES)) {
                factors.emplace_back(parseQuotient());
            }
            // The differential must be a name of its own: "x dx" works, while "xdx" is read as one
            // unknown name. It adds nothing to the list, since makeChain appends the differential
            // itself.
            if (!acceptName("dx")) {
                fail("'dx'");
            }
            expect(Tok::RPAREN, "')'");
            return NewUnaryObj(OBJ_INTEGRAL, makeChain(factors));
        }
        expect(Tok::LBRACKET, "'['");
        MathObj chain = parseChainFactors(Tok::RBRACKET);
        return NewUnaryObj(OBJ_INTEGRAL, chain);
    }

    // B and C chain factors up to `end` (not taken), as the chain ending in d·x.
    MathObj parseChainFactors(Tok end) {
        std::vector<OwnedObj> factors;
        const Tok separator = notation == RuleNotation::C ? Tok::CHAIN_DOT : Tok::TIMES;
        do {
            // In C a factor is a whole sum, because the chain dot is a token apart from "*": a + b
            // · c has the factors a + b and c. In B a factor is a quotient, so a sum needs
            // parentheses.
            factors.emplace_back(notation == RuleNotation::C ? parseSum() : parseQuotient());
        } while (accept(separator));
        // END is left in place because readPattern checks for it.
        if (end != Tok::END) {
            expect(end, "the end of the chain");
        }
        return makeChain(factors);
    }

    // The integrand cell of B and C; in C a negation over the whole chain is "-(f · g)".
    MathObj parseTopChain() {
        // The chain dot inside the parentheses tells -(f · g), a negated chain, from -(a + b) · g,
        // where the minus belongs to the first factor. The negation ends up around the whole
        // chain, differential included.
        if (notation == RuleNotation::C && peek().kind == Tok::MINUS &&
            peek(1).kind == Tok::LPAREN && parenHoldsChainDot(pos + 1)) {
            // Steps over the minus and the opening parenthesis.
            pos += 2;
            OwnedObj chain(parseChainFactors(Tok::RPAREN));
            return NewNegObj(chain.release());
        }
        return parseChainFactors(Tok::END);
    }

    // Expects `open` to be the index of an opening parenthesis, which brings the depth to 1. Dots
    // inside deeper parentheses do not count, and a missing closing parenthesis gives false.
    bool parenHoldsChainDot(size_t open) const {
        int32_t depth = 0;
        for (size_t i = open; i < tokens.size(); ++i) {
            const Tok k = tokens[i].kind;
            if (k == Tok::LPAREN) {
                ++depth;
            } else if (k == Tok::RPAREN) {
                if (--depth == 0) {
                    return false;
                }
            } else if (k == Tok::CHAIN_DOT && depth == 1) {
                return true;
            }
        }
        return false;
    }

    // Starts from the differential and wraps the factors around it from the back: f and g give
    // f·(g·(E·x)). The list is emptied of its trees.
    static MathObj makeChain(std::vector<OwnedObj>& factors) {
        OwnedObj chain(
            NewProductObj(NewWildcardObj(DIFFERENTIAL_LETTER), NewWildcardObj(INTEGRATION_LETTER)));
        for (size_t i = factors.size(); i-- > 0;) {
            chain.reset(NewProductObj(factors[i].release(), chain.release()));
        }
        return chain.release();
    }

    // Takes exactly two branches, as in {a if x > 0; b if x < 0}. The sum before "if" ends there
    // by itself, since a name is no operator.
    MathObj parsePiecewise() {
        OwnedObj value1(parseSum());
        if (!acceptName("if")) {
            fail("'if'");
        }
        OwnedObj condition1(parseCondition());
        expect(Tok::SEMICOLON, "';'");
        OwnedObj value2(parseSum());
        if (!acceptName("if")) {
            fail("'if'");
        }
        OwnedObj condition2(parseCondition());
        expect(Tok::RBRACE, "'}'");
        return NewPiecewise2Obj(value1.release(), condition1.release(), value2.release(),
                                condition2.release());
    }

    MathObj parseCondition() {
        OwnedObj left(parseSum());
        if (peek().kind != Tok::RELATION) {
            fail("a relation");
        }
        // The token's relation character is used directly as the type of the comparison node.
        const char type = tokens[pos++].relation;
        MathObj right = parseSum();
        return NewBinaryObj(type, left.release(), right);
    }

    MathObj parseName() {
        const std::string_view name = peek().text;
        ++pos;
        // Tested first, so a series index hides any other meaning of its letter, even the
        // constants e and i. Outside a series the index is 0, which equals no letter.
        if (name.size() == 1 && name[0] == sigmaIndex) {
            return NewIntObj(sigmaValue);
        }
        if (notation == RuleNotation::B && name == "Int") {
            return parseIntegralBody();
        }
        // A name directly before a parenthesis is tried as a call. One that is no known function,
        // such as f in f(x), falls through to the letters below, and the parenthesis left behind
        // makes the text fail.
        if (peek().kind == Tok::LPAREN) {
            if (name == "sqrt" || (name == "abs" && notation != RuleNotation::A)) {
                ++pos;
                OwnedObj inner(parseSum());
                expect(Tok::RPAREN, "')'");
                return name == "sqrt" ? NewSqrtObj(inner.release()) : NewAbsObj(inner.release());
            }
            if (name == "root" && notation == RuleNotation::C) {
                ++pos;
                // The radicand comes first and the index second: root(x, 3) is the cube root of x.
                OwnedObj radicand(parseSum());
                expect(Tok::COMMA, "','");
                OwnedObj index(parseSum());
                expect(Tok::RPAREN, "')'");
                return NewRootObj(radicand.release(), index.release());
            }
            const char function = SymbolLetterOfName(name, notation);
            if (function != 0 && IsFunctionLetter(function)) {
                ++pos;
                OwnedObj argument(parseSum());
                expect(Tok::RPAREN, "')'");
                return NewApplyObj(NewWildcardObj(function), argument.release());
            }
        }
        // Constants come before plain letters, so e and i yield the symbol letters B and D and
        // cannot serve as pattern letters. A function name without its parenthesis is turned down
        // here and fails below.
        const char symbol = SymbolLetterOfName(name, notation);
        if (symbol != 0 && !IsFunctionLetter(symbol)) {
            return NewWildcardObj(symbol);
        }
        // Capitals are refused in rule text because they stand for symbols in the tree: a written
        // A would otherwise turn into pi.
        if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'z') {
            return NewWildcardObj(name[0]);
        }
        // Steps back so that the error gives the offset of this name and not of the token after
        // it.
        --pos;
        fail("a letter, constant or function");
    }

    RuleNotation notation;
    std::vector<Token> tokens;
    size_t pos = 0;
    // The letter of the series being expanded, or 0 outside one; sigmaValue has a meaning only
    // while this is set.
    char sigmaIndex = 0;
    int32_t sigmaValue = 0;
};

// On a syntax error the tree keeps its initial value and the message goes into error, so callers
// test the tree to tell failure from success.
template <class Read>
RuleReadResult Run(Read read) {
    RuleReadResult result;
    try {
        result.tree = read();
    } catch (const SyntaxError& e) {
        result.error = e.what();
    }
    return result;
}

} // namespace

char SymbolLetterOfName(std::string_view name, RuleNotation notation) {
    // Infinity is written "inf" in C and "infinity" in A and B, and each notation refuses the
    // other spelling. Unknown names give 0 as well.
    if (name == "inf") {
        return notation == RuleNotation::C ? 'C' : 0;
    }
    if (name == "infinity" && notation == RuleNotation::C) {
        return 0;
    }
    for (const SymbolName& s : SYMBOL_NAMES) {
        if (s.name == name) {
            return s.letter;
        }
    }
    return 0;
}

// The inverse of SymbolLetterOfName; a letter without a name, such as E or a small letter, gives
// an empty view.
std::string_view NameOfSymbolLetter(char letter, RuleNotation notation) {
    if (letter == 'C' && notation == RuleNotation::C) {
        return "inf";
    }
    for (const SymbolName& s : SYMBOL_NAMES) {
        if (s.letter == letter) {
            return s.name;
        }
    }
    return {};
}

RuleReadResult ReadRulePattern(std::string_view text, RuleNotation notation) {
    return Run([&] { return Reader(text, notation).readPattern(); });
}

RuleReadResult ReadRuleExpr(std::string_view text, RuleNotation notation) {
    return Run([&] { return Reader(text, notation).readExpr(); });
}

RuleReadResult ReadRule(std::string_view pattern, std::string_view result, RuleNotation notation) {
    RuleReadResult p = ReadRulePattern(pattern, notation);
    // A bad pattern is reported at once, without reading the result text.
    if (p.tree == nullptr) {
        return p;
    }
    // Holds the pattern while the result is read, so it is freed if that fails or throws.
    OwnedObj ownedPattern(p.tree);
    RuleReadResult r = ReadRuleExpr(result, notation);
    if (r.tree == nullptr) {
        return r;
    }
    r.tree = NewRuleObj(ownedPattern.release(), r.tree);
    return r;
}

} // namespace qv

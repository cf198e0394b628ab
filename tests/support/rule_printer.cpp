/*
 * Turns a rule's expression tree into text by recursive descent, each method writing one level of
 * binding and passing what binds tighter further down: sum, product, quotient, unary, power, atom.
 * An operand too loose for its place goes through `paren`, which starts again at sum. The notation
 * given to the printer is its only state, and it decides the symbols, which nesting is written
 * without parentheses and how far a minus reaches. ExpandSeriesText stands apart from this and
 * works on finished text, writing out each Σ term by term.
 */
#include "support/rule_printer.h"

#include <cctype>
#include <vector>

#include "math/numbers.h"
#include "math/store.h"
#include "math/type_chars.h"

namespace qv::test {

namespace {

char T(MathObj obj) {
    return ObjType(obj);
}

MathObj Kid(MathObj obj, int32_t i) {
    return GetSubObj(obj, i);
}

// Recognises the tail E·x that closes a chain of factors; it is a marker and is not printed as a
// factor.
bool IsChainEnd(MathObj obj) {
    return T(obj) == OBJ_PRODUCT && T(Kid(obj, 0)) == OBJ_PATTERN && ObjText(Kid(obj, 0)) == "E";
}

// The factors of a chain f1·(f2·(…·(E·x))).
std::vector<MathObj> ChainFactors(MathObj chain) {
    std::vector<MathObj> factors;
    // Only the tail stops this loop, so the chain must end in a product headed by E. From
    // f·(g·(E·x)) it collects f and g, and from E·x alone nothing.
    while (!IsChainEnd(chain)) {
        factors.push_back(Kid(chain, 0));
        chain = Kid(chain, 1);
    }
    return factors;
}

// Notation A has the single-character signs where B and C write two ASCII characters. The caller
// tests IsRelation first, which accepts the same six types, so "?rel" is not reached from there.
std::string RelationText(char type, RuleNotation n) {
    switch (type) {
    case OBJ_LESS:
        return "<";
    case OBJ_GREATER:
        return ">";
    case OBJ_EQUAL:
        return "=";
    case OBJ_LESS_EQUAL:
        return n == RuleNotation::A ? "\u2264" : "<=";
    case OBJ_GREATER_EQUAL:
        return n == RuleNotation::A ? "\u2265" : ">=";
    case OBJ_NOT_EQUAL:
        return n == RuleNotation::A ? "\u2260" : "!=";
    default:
        return "?rel";
    }
}

class Printer {
public:
    explicit Printer(RuleNotation n)
        : notation(n) {}

    // The entry for any expression and the loosest level. In A a minus is taken here and covers
    // the whole product after it, so the negated product a·b prints as "-a·b"; in B the same tree
    // falls through to `unary` and prints as "-(a·b)".
    std::string sum(MathObj e) {
        if (T(e) == OBJ_SUM) {
            return notation == RuleNotation::C ? sumLeft(e) : sumRight(e);
        }
        if (T(e) == OBJ_NEG && notation == RuleNotation::A) {
            return "-" + negBodyA(Kid(e, 0));
        }
        // A relation is looser than a sum, so both sides are written as sums without parentheses.
        if (IsRelation(T(e))) {
            return sum(Kid(e, 0)) + " " + RelationText(T(e), notation) + " " + sum(Kid(e, 1));
        }
        return product(e);
    }

    // Expects the integral itself, whose first child is the chain of factors. B and C drop the
    // integral sign, and a negated chain becomes "-(...)" around its factors.
    std::string pattern(MathObj integral) {
        MathObj chain = Kid(integral, 0);
        if (notation == RuleNotation::A) {
            return integralText(integral);
        }
        if (T(chain) == OBJ_NEG) {
            return "-(" + chainText(Kid(chain, 0)) + ")";
        }
        return chainText(chain);
    }

private:
    static bool IsRelation(char t) {
        return t == OBJ_LESS || t == OBJ_GREATER || t == OBJ_EQUAL || t == OBJ_LESS_EQUAL ||
               t == OBJ_GREATER_EQUAL || t == OBJ_NOT_EQUAL;
    }

    // A and B: right-nested members, "- t" for a negated member after the first.
    std::string sumRight(MathObj e) {
        std::string out;
        MathObj first = Kid(e, 0);
        out = T(first) == OBJ_SUM ? "(" + sum(first) + ")" : firstMember(first);
        MathObj rest = Kid(e, 1);
        // Each round writes one member and steps right. For a + (b + c), `rest` is first the inner
        // sum, giving b, and then c, which is no sum and so is the last: "a + b + c". The tree (a
        // + b) + c prints as "(a + b) + c", so the text still shows the nesting.
        for (;;) {
            MathObj member = T(rest) == OBJ_SUM ? Kid(rest, 0) : rest;
            if (T(member) == OBJ_SUM) {
                out += " + (" + sum(member) + ")";
            } else if (T(member) == OBJ_NEG) {
                out += " - " + negBodyAfterMinus(Kid(member, 0));
            } else {
                out += " + " + product(member);
            }
            if (T(rest) != OBJ_SUM) {
                return out;
            }
            rest = Kid(rest, 1);
        }
    }

    // The first member has no operator before it, so in A its minus is written tight against it; B
    // leaves the minus to `unary`.
    std::string firstMember(MathObj m) {
        if (T(m) == OBJ_NEG && notation == RuleNotation::A) {
            return "-" + negBodyA(Kid(m, 0));
        }
        return product(m);
    }

    // A: what a minus takes is the whole product after it.
    std::string negBodyA(MathObj body) {
        if (T(body) == OBJ_SUM || T(body) == OBJ_NEG) {
            return "(" + sum(body) + ")";
        }
        return product(body);
    }

    // After a binary minus B needs fewer parentheses than after a leading one: the member prints
    // as "a - b·c", though the negated product alone is "-(b·c)". Only a sum has to be enclosed.
    std::string negBodyAfterMinus(MathObj body) {
        if (notation == RuleNotation::A) {
            return negBodyA(body);
        }
        return T(body) == OBJ_SUM ? "(" + sum(body) + ")" : product(body);
    }

    // C: left-nested members; a right member that is a sum is parenthesised.
    std::string sumLeft(MathObj e) {
        // A sum on the left needs no parentheses, as C reads from the left: (a + b) + c prints as
        // "a + b + c", while a + (b + c) keeps them.
        std::string out = sum(Kid(e, 0));
        MathObj right = Kid(e, 1);
        if (T(right) == OBJ_NEG) {
            MathObj body = Kid(right, 0);
            return out + " - " + (T(body) == OBJ_SUM ? "(" + sum(body) + ")" : product(body));
        }
        if (T(right) == OBJ_SUM) {
            return out + " + (" + sum(right) + ")";
        }
        return out + " + " + product(right);
    }

    std::string paren(MathObj e) { return "(" + sum(e) + ")"; }

    std::string product(MathObj e) {
        switch (notation) {
        // Products nest to the right, so a·(b·c) prints as "a·b·c", and a product on the left is
        // enclosed by factorA.
        case RuleNotation::A: {
            if (T(e) != OBJ_PRODUCT) {
                return T(e) == OBJ_SUM || T(e) == OBJ_NEG ? paren(e) : quotient(e);
            }
            MathObj left = Kid(e, 0);
            std::string out = factorA(left) + "\u00B7";
            MathObj right = Kid(e, 1);
            return out + (T(right) == OBJ_PRODUCT ? product(right) : factorA(right));
        }
        // Unlike A, this leaves a quotient bare as a factor: (a/b)·c is "a/b·c" here and "(a/b)·c"
        // in A.
        case RuleNotation::B: {
            if (T(e) != OBJ_PRODUCT) {
                return T(e) == OBJ_SUM ? paren(e) : quotient(e);
            }
            MathObj left = Kid(e, 0);
            MathObj right = Kid(e, 1);
            std::string out =
                (T(left) == OBJ_PRODUCT || T(left) == OBJ_SUM) ? paren(left) : quotient(left);
            out += "\u00B7";
            if (T(right) == OBJ_PRODUCT) {
                return out + product(right);
            }
            return out + (T(right) == OBJ_SUM ? paren(right) : quotient(right));
        }
        // Product and quotient share one level and nest to the left, so (a*b)/c prints as "a*b/c".
        // On the right only an atom, power or factorial goes bare, which keeps a*(b*c) and a/(b/c)
        // distinct from their left-nested forms.
        case RuleNotation::C: {
            if (T(e) != OBJ_PRODUCT && T(e) != OBJ_QUOTIENT) {
                return T(e) == OBJ_SUM ? paren(e) : unary(e);
            }
            MathObj left = Kid(e, 0);
            MathObj right = Kid(e, 1);
            std::string out = T(left) == OBJ_SUM ? paren(left) : product(left);
            out += T(e) == OBJ_PRODUCT ? "*" : "/";
            return out + (IsAtomOrPower(right) ? power(right) : paren(right));
        }
        }
        // The three cases all return, so this answers only a value outside them.
        return "?notation";
    }

    std::string factorA(MathObj f) {
        switch (T(f)) {
        case OBJ_PRODUCT:
        case OBJ_QUOTIENT:
        case OBJ_SUM:
        case OBJ_NEG:
            return paren(f);
        default:
            return power(f);
        }
    }

    // Serves A and B only; C writes its quotients in `product`.
    std::string quotient(MathObj e) {
        if (T(e) != OBJ_QUOTIENT) {
            return unary(e);
        }
        return quotientOperand(Kid(e, 0)) + "/" + quotientOperand(Kid(e, 1));
    }

    std::string quotientOperand(MathObj e) {
        switch (T(e)) {
        case OBJ_SUM:
        case OBJ_PRODUCT:
        case OBJ_QUOTIENT:
            return paren(e);
        // In B a negated numerator stays bare, so (-a)/b is "-a/b" and the negated quotient is
        // "-(a/b)". In A it is the other way round: "(-a)/b" and "-a/b".
        case OBJ_NEG:
            return notation == RuleNotation::A ? paren(e) : unary(e);
        default:
            return power(e);
        }
    }

    std::string unary(MathObj e) {
        if (T(e) != OBJ_NEG || notation == RuleNotation::A) {
            return T(e) == OBJ_NEG ? paren(e) : power(e);
        }
        MathObj body = Kid(e, 0);
        // Both tests let the same bodies go bare, everything but a sum, product, quotient or
        // negation. The negated power x^2 is thus "-x^2", while a negated base is enclosed by
        // `power` as "(-x)^2".
        const bool bare = notation == RuleNotation::B
                              ? !(T(body) == OBJ_SUM || T(body) == OBJ_PRODUCT ||
                                  T(body) == OBJ_QUOTIENT || T(body) == OBJ_NEG)
                              : IsAtomOrPower(body);
        return "-" + (bare ? power(body) : paren(body));
    }

    static bool IsAtomOrPower(MathObj e) {
        switch (T(e)) {
        case OBJ_SUM:
        case OBJ_PRODUCT:
        case OBJ_QUOTIENT:
        case OBJ_NEG:
            return false;
        default:
            return true;
        }
    }

    // Stricter than IsAtomOrPower: a power or factorial is enclosed as well, so (a^b)^c and
    // a^(b^c) both show their nesting and the reader needs no rule for chained powers.
    static bool IsPowerOperandBare(MathObj e) {
        switch (T(e)) {
        case OBJ_SUM:
        case OBJ_PRODUCT:
        case OBJ_QUOTIENT:
        case OBJ_NEG:
        case OBJ_POWER:
        case OBJ_FACTORIAL:
            return false;
        default:
            return true;
        }
    }

    std::string power(MathObj e) {
        if (T(e) == OBJ_POWER) {
            MathObj base = Kid(e, 0);
            MathObj exponent = Kid(e, 1);
            return (IsPowerOperandBare(base) ? atom(base) : paren(base)) + "^" +
                   (IsPowerOperandBare(exponent) ? atom(exponent) : paren(exponent));
        }
        if (T(e) == OBJ_FACTORIAL) {
            MathObj inner = Kid(e, 0);
            return (IsPowerOperandBare(inner) ? atom(inner) : paren(inner)) + "!";
        }
        return atom(e);
    }

    // Letters a to z stand for themselves; any other character is looked up as a symbol whose name
    // depends on the notation. Empty text is looked up as character 0, and a failed lookup shows
    // as "?letter".
    std::string letter(MathObj e) {
        const std::string text = ObjText(e);
        const char c = text.empty() ? 0 : text[0];
        if (c >= 'a' && c <= 'z') {
            return text;
        }
        const std::string_view name = NameOfSymbolLetter(c, notation);
        return name.empty() ? "?letter" : std::string(name);
    }

    std::string integralText(MathObj e) {
        MathObj inner = Kid(e, 0);
        // A zero integrand has no chain to walk, so it must be caught before ChainFactors is
        // called.
        if (T(inner) == OBJ_INT && IntObjValue(inner) == 0) {
            return notation == RuleNotation::B ? "Int0" : "\u222B0";
        }
        switch (notation) {
        case RuleNotation::A: {
            const std::vector<MathObj> factors = ChainFactors(inner);
            std::string out = "\u222B(";
            // A lone quotient needs no parentheses, since " dx" ends it: "∫(a/b dx)". Among
            // several factors it is enclosed, as in "∫((a/b)·c dx)".
            if (factors.size() == 1 && T(factors[0]) == OBJ_QUOTIENT) {
                out += quotient(factors[0]);
            } else {
                for (size_t i = 0; i < factors.size(); ++i) {
                    out += (i > 0 ? "\u00B7" : "") + factorA(factors[i]);
                }
            }
            return out + " dx)";
        }
        case RuleNotation::B:
            return "Int[" + chainText(inner) + "]";
        case RuleNotation::C:
            return "\u222B[" + chainText(inner) + "]";
        }
        return "?notation";
    }

    // Used for B and C. A single factor a + b prints as "a + b" in C, which encloses factors only
    // when there are several, but as "(a + b)" in B. C puts a spaced dot between chain factors,
    // apart from the "*" within a product.
    std::string chainText(MathObj chain) {
        const std::vector<MathObj> factors = ChainFactors(chain);
        std::string out;
        for (size_t i = 0; i < factors.size(); ++i) {
            MathObj f = factors[i];
            if (notation == RuleNotation::C) {
                out += i > 0 ? " \u00B7 " : "";
                out += factors.size() > 1 && !IsAtomOrPower(f) ? paren(f) : sum(f);
            } else {
                out += i > 0 ? "\u00B7" : "";
                out += T(f) == OBJ_PRODUCT || T(f) == OBJ_SUM ? paren(f) : quotient(f);
            }
        }
        return out;
    }

    std::string atom(MathObj e) {
        switch (T(e)) {
        case OBJ_INT:
            return std::to_string(IntObjValue(e));
        case OBJ_PLACEHOLDER:
            return "?";
        case OBJ_PATTERN:
            return letter(e);
        case OBJ_APPLY:
            return letter(Kid(e, 0)) + "(" + sum(Kid(e, 1)) + ")";
        case OBJ_SQRT:
            return "sqrt(" + sum(Kid(e, 0)) + ")";
        case OBJ_ABS:
            return notation == RuleNotation::A ? "|" + sum(Kid(e, 0)) + "|"
                                               : "abs(" + sum(Kid(e, 0)) + ")";
        case OBJ_NTH_ROOT:
            return "root(" + sum(Kid(e, 0)) + ", " + sum(Kid(e, 1)) + ")";
        case OBJ_INTEGRAL:
            return integralText(e);
        // The child holds four entries in the order value, condition, value, condition, so two
        // branches are written. The notations differ only in the spacing around braces and
        // semicolon.
        case OBJ_PIECEWISE: {
            MathObj m = Kid(e, 0);
            const char* open = notation == RuleNotation::C ? "{ " : "{";
            const char* middle = notation == RuleNotation::C ? " ; " : "; ";
            const char* close = notation == RuleNotation::C ? " }" : "}";
            return open + sum(Kid(m, 0)) + " if " + sum(Kid(m, 1)) + middle + sum(Kid(m, 2)) +
                   " if " + sum(Kid(m, 3)) + close;
        }
        default:
            return paren(e);
        }
    }

    RuleNotation notation;
};

} // namespace

// `pattern` must be an integral, because its first child is taken as the chain without a test.
std::string PrintRulePattern(MathObj pattern, RuleNotation notation) {
    return Printer(notation).pattern(pattern);
}

std::string PrintRuleExpr(MathObj expr, RuleNotation notation) {
    return Printer(notation).sum(expr);
}

// "Σ(k = 0..2: x^k)" becomes "x^0 + x^1 + x^2", with no parentheses around the result. The search
// restarts from the beginning after each replacement, so a series inside a body is copied into
// every term first and expanded afterwards.
std::string ExpandSeriesText(const std::string& text) {
    const std::string sigma = "\u03A3(";
    std::string out = text;
    for (size_t start = out.find(sigma); start != std::string::npos; start = out.find(sigma)) {
        // Σ(k = p..q: T) or Σ(k = p, p2..q: T)
        size_t at = start + sigma.size();
        const char index = out[at];
        at += 4; // "k = "
        // Reads digits at `at` and moves past them. The bounds must be plain unsigned numbers, as
        // std::stoi throws when there is no digit.
        auto number = [&]() {
            size_t end = at;
            while (end < out.size() && out[end] >= '0' && out[end] <= '9') {
                ++end;
            }
            const int value = std::stoi(out.substr(at, end - at));
            at = end;
            return value;
        };
        const int first = number();
        int step = 1;
        // A second start value gives the step: "k = 1, 3..7" has first 1 and step 2, hence the
        // values 1, 3, 5 and 7.
        if (out.compare(at, 2, ", ") == 0) {
            at += 2;
            step = number() - first;
        }
        at += 2; // ".."
        const int last = number();
        at += 2; // ": "
        // The opening parenthesis is part of `sigma`, so the depth starts at 1. The loop leaves
        // `end` just past the matching closing one, which is why the body stops at end - 1.
        int depth = 1;
        size_t end = at;
        for (; end < out.size() && depth > 0; ++end) {
            depth += out[end] == '(' ? 1 : out[end] == ')' ? -1 : 0;
        }
        const std::string body = out.substr(at, end - 1 - at);
        std::string members;
        // The test on `step` keeps a start such as "3, 3" from looping for ever; such a series has
        // no members and is replaced by nothing.
        for (int v = first; v <= last && step > 0; v += step) {
            members += v > first ? " + " : "";
            for (size_t i = 0; i < body.size(); ++i) {
                // The index is replaced only where no letter touches it: with index n and value 3,
                // "sin(n)" becomes "sin(3)" and the n of "sin" stays. The cast is needed because
                // the bytes of signs such as · can be negative as char, which std::isalpha does
                // not accept.
                const bool alone =
                    body[i] == index &&
                    (i == 0 || !std::isalpha(static_cast<unsigned char>(body[i - 1]))) &&
                    (i + 1 == body.size() ||
                     !std::isalpha(static_cast<unsigned char>(body[i + 1])));
                members += alone ? std::to_string(v) : std::string(1, body[i]);
            }
        }
        out.replace(start, end - start, members);
    }
    return out;
}

} // namespace qv::test

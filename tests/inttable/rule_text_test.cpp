// The rule text: every row reads in its own notation and writes back to its own text, and
// the notations give the trees their rules describe.

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "inttable/rule_reader.h"
#include "math/store.h"
#include "support/math_dump.h"
#include "support/rule_printer.h"
#include "support/test_paths.h"

namespace qv {
namespace {

using test::DumpObj;
using test::ObjPtr;

struct RuleLine {
    int32_t number = 0;
    std::string pattern;
    std::string result;
};

RuleNotation NotationOf(int32_t number) {
    return number <= 200 ? RuleNotation::A : number <= 900 ? RuleNotation::B : RuleNotation::C;
}

std::vector<RuleLine> ReadRuleFile(const std::string& name) {
    std::ifstream in(qv::test::SourceFolder() + "/src/inttable/rules/" + name);
    EXPECT_TRUE(in.good()) << name;
    std::vector<RuleLine> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        const size_t tab1 = line.find('\t');
        const size_t tab2 = line.find('\t', tab1 + 1);
        rows.push_back({std::stoi(line.substr(0, tab1)), line.substr(tab1 + 1, tab2 - tab1 - 1),
                        line.substr(tab2 + 1)});
    }
    return rows;
}

// Reads and writes back every row of a file; answers the rows that do not come back, and
// counts the rows that have a written result.
std::vector<std::string> RoundTripFailures(const std::string& name, int32_t& written) {
    std::vector<std::string> failures;
    written = 0;
    for (const RuleLine& row : ReadRuleFile(name)) {
        const RuleNotation notation = NotationOf(row.number);
        const std::string at = std::to_string(row.number) + ": ";
        RuleReadResult pattern = ReadRulePattern(row.pattern, notation);
        ObjPtr ownedPattern(pattern.tree);
        if (pattern.tree == nullptr) {
            failures.push_back(at + "pattern: " + pattern.error);
        } else if (const std::string back = test::PrintRulePattern(pattern.tree, notation);
                   back != row.pattern) {
            failures.push_back(at + "pattern writes back as " + back);
        }
        if (row.result == "~") {
            continue;
        }
        ++written;
        RuleReadResult result = ReadRuleExpr(row.result, notation);
        ObjPtr ownedResult(result.tree);
        // Series are written out member by member, so they compare in that form.
        const std::string expected = test::ExpandSeriesText(row.result);
        if (result.tree == nullptr) {
            failures.push_back(at + "result: " + result.error);
        } else if (const std::string back = test::PrintRuleExpr(result.tree, notation);
                   back != expected) {
            failures.push_back(at + "result writes back as " + back);
        }
    }
    return failures;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string out;
    for (size_t i = 0; i < lines.size() && i < 20; ++i) {
        out += lines[i] + "\n";
    }
    return out;
}

struct FileCase {
    const char* name;
    int32_t writtenRows;
};

constexpr FileCase RULE_FILES[] = {
    {"rules_0001_0200.txt", 200}, {"rules_0201_0900.txt", 693}, {"rules_0901_1355.txt", 445},
    {"amend_0001_0200.txt", 10},  {"amend_0201_0900.txt", 72},  {"amend_0901_1355.txt", 77},
};

TEST(RuleText, EveryRowReadsInItsNotationAndWritesBackToItsText) {
    for (const FileCase& file : RULE_FILES) {
        int32_t written = 0;
        const std::vector<std::string> failures = RoundTripFailures(file.name, written);
        EXPECT_TRUE(failures.empty()) << file.name << ", " << failures.size() << " rows:\n"
                                      << Joined(failures);
        EXPECT_EQ(written, file.writtenRows) << file.name;
    }
}

std::string Dump(std::string_view text, RuleNotation notation) {
    RuleReadResult read = ReadRuleExpr(text, notation);
    ObjPtr owned(read.tree);
    return read.tree != nullptr ? DumpObj(read.tree) : "error: " + read.error;
}

struct TreeCase {
    const char* text;
    RuleNotation notation;
    const char* dump;
};

// The places where the notations part ways, each against the tree it must give.
const TreeCase TREES[] = {
    // A: a leading minus takes the whole product; B: only the first factor.
    {"-2·x·cosh(x)", RuleNotation::A, "(- (* (i 2) (* (` x) (; (` U) (` x)))))"},
    {"-2·x·cosh(x)", RuleNotation::B, "(* (- (i 2)) (* (` x) (; (` U) (` x))))"},
    // B: "/" binds tighter than "·"; C: both read from the left.
    {"1/c·Int0", RuleNotation::B, "(* (/ (i 1) (` c)) (j (i 0)))"},
    {"x·y/z", RuleNotation::B, "(* (` x) (/ (` y) (` z)))"},
    {"a/b*c", RuleNotation::C, "(* (/ (` a) (` b)) (` c))"},
    {"-1/8*x", RuleNotation::C, "(* (/ (- (i 1)) (i 8)) (` x))"},
    {"-x^2", RuleNotation::C, "(- (^ (` x) (i 2)))"},
    // Sums: right nesting in A and B, left nesting in C; "- t" negates the whole term.
    {"a + b - c·d", RuleNotation::B, "(+ (` a) (+ (` b) (- (* (` c) (` d)))))"},
    {"a + b - c*d", RuleNotation::C, "(+ (+ (` a) (` b)) (- (* (` c) (` d))))"},
    {"a + (b + c)", RuleNotation::C, "(+ (` a) (+ (` b) (` c)))"},
    {"a - -1/c·g", RuleNotation::B, "(+ (` a) (- (* (/ (- (i 1)) (` c)) (` g))))"},
    // Spellings of the symbols and of the integrals.
    {"e^(pi·i) + infinity", RuleNotation::B, "(+ (^ (` B) (* (` A) (` D))) (` C))"},
    {"inf + root(a, 3)", RuleNotation::C, "(+ (` C) ($ (` a) (i 3)))"},
    {"|x| + ∫(x dx)", RuleNotation::A, "(+ (| (` x)) (j (* (` x) (* (` E) (` x)))))"},
    {"Int[0]", RuleNotation::B, "(j (* (i 0) (* (` E) (` x))))"},
    {"∫[x · ln(x)]", RuleNotation::C, "(j (* (` x) (* (; (` G) (` x)) (* (` E) (` x)))))"},
    {"{x if n ≠ -1; ? if ? ≥ 0}", RuleNotation::A,
     "({ (m 2 2 (` x) (\\ (` n) (- (i 1))) (?) (] (?) (i 0))))"},
    {"Σ(k = 2, 4..6: x^k/k!) + ∫0", RuleNotation::A,
     "(+ (/ (^ (` x) (i 2)) (! (i 2))) (+ (/ (^ (` x) (i 4)) (! (i 4))) (+ (/ (^ (` x) (i 6)) "
     "(! (i 6))) (j (i 0)))))"},
};

TEST(RuleText, EachNotationGivesItsOwnTree) {
    for (const TreeCase& c : TREES) {
        EXPECT_EQ(Dump(c.text, c.notation), c.dump)
            << c.text << " in " << static_cast<char>(c.notation);
    }
}

TEST(RuleText, TextOutsideTheNotationIsRefusedWithItsPlace) {
    struct Bad {
        const char* text;
        RuleNotation notation;
    };
    const Bad BAD[] = {
        {"a +", RuleNotation::B},
        {"(a + b", RuleNotation::A},
        {"a*b", RuleNotation::B},
        {"Int[x", RuleNotation::B},
        {"abs(x)", RuleNotation::A},
        {"|x|", RuleNotation::C},
        {"foo(x)", RuleNotation::C},
        {"x $ y", RuleNotation::A},
        {"{x if y}", RuleNotation::B},
        {"99999999999", RuleNotation::C},
        {"Σ(k = 5..2: k)", RuleNotation::A},
    };
    for (const Bad& b : BAD) {
        RuleReadResult read = ReadRuleExpr(b.text, b.notation);
        ObjPtr owned(read.tree);
        EXPECT_EQ(read.tree, nullptr) << b.text;
        EXPECT_FALSE(read.error.empty()) << b.text;
    }
}

} // namespace
} // namespace qv

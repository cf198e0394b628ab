/*
 * Writes a table's values as lines of text and reads such text back one character at a time.
 * Reader::read gathers token characters; any other character ends the token, which goes through
 * ParseTableToken to handleToken, and a line feed also closes the line. The first line's numbers
 * are held until that line ends, because their count decides whether the first column holds
 * arguments; later values are appended as they come. finish needs the argument differences
 * gathered on the way, so it runs after read.
 */
#include "numeric/table_text.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "base/abort_poll.h"
#include "base/alert.h"
#include "base/error_codes.h"
#include "base/error_stack.h"
#include "framework/stream.h"
#include "math/numbers.h"
#include "numeric/calc.h"
#include "numeric/value_table.h"

namespace qv {
namespace {

constexpr char TAB = '\t';
constexpr char LINE_FEED = '\n';
constexpr unsigned char INFINITY_BYTE = 0xB0;
// The error parameter quotes a token whole up to this length, else its first characters.
constexpr size_t QUOTED_TOKEN_LENGTH = 13;
constexpr size_t QUOTED_TOKEN_START = 11;
// Arguments whose differences stay within this fraction are evenly spaced.
constexpr double EVEN_SPACING = 0.001;

// An exponent letter counts only inside a token: 1e5 is one token, while an e after a separator is
// itself a separator.
bool IsTokenChar(int32_t c, bool first) {
    return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == '?' ||
           c == INFINITY_BYTE || (!first && (c == 'e' || c == 'E'));
}

struct Reader {
    MathObj table = nullptr;
    int32_t max = -1;
    bool complex = false;
    // The first line fixes the count of numbers a line; 0 until it ends.
    int32_t perLine = 0;
    bool arguments = false;
    int32_t onLine = 0;
    double firstNumbers[3] = {0, 0, 0};
    double firstArgument = 0;
    double lastArgument = 0;
    // Opposite infinities, so that the first difference replaces both.
    double largestDifference = -std::numeric_limits<double>::infinity();
    double smallestDifference = std::numeric_limits<double>::infinity();
    // The real part of a complex value waiting for its imaginary part.
    bool pendingReal = false;
    double realPart = 0;
    std::string token;

    // Counts values already in the table; numbers of an unfinished first line, or a real part
    // still waiting, are not included.
    [[nodiscard]] bool full() const { return max >= 0 && TableFields(table).count >= max; }

    [[noreturn]] void inconsistent() const {
        if (max >= 0) {
            xThrowError(oBadEncodingError);
        }
        std::string param = "\"";
        if (token.size() <= QUOTED_TOKEN_LENGTH) {
            param += token + "\"";
        } else {
            param += token.substr(0, QUOTED_TOKEN_START) + "...";
        }
        xSetErrorParam(param.c_str());
        xThrowError(InconsistentDataLinesError);
    }

    // A complex value takes two calls: the first only stores the real part, the second appends the
    // pair.
    void append(double v) {
        if (!complex) {
            TableAppendReal(table, v);
            return;
        }
        if (!pendingReal) {
            pendingReal = true;
            realPart = v;
            return;
        }
        pendingReal = false;
        TableAppendComplex(table, realPart, v);
    }

    // Takes one number by its place on the line. On the first line a second number makes the first
    // an argument in a real table, but is the imaginary part in a complex one; there only a third
    // number shows an argument column. So "10 2.5" is an argument and a value, or the single
    // complex value 10 + 2.5i.
    void handleToken(double v) {
        const int32_t k = onLine++;
        if (perLine == 0) {
            if (k == 0) {
                firstArgument = lastArgument = v;
                arguments = false;
            } else if (k == 1) {
                arguments = !complex;
            } else if (k == 2) {
                if (!complex) {
                    xThrowError(max >= 0 ? oBadEncodingError : TooManyForRealError);
                }
                arguments = true;
            } else {
                xThrowError(max >= 0 ? oBadEncodingError : TooManyColsError);
            }
            firstNumbers[k] = v;
            return;
        }
        // A line that is too long fails here at its first extra number; one that is too short is
        // found only in endLine.
        if (k >= perLine) {
            inconsistent();
        }
        if (k == 0 && arguments) {
            const double d = v - lastArgument;
            largestDifference = std::max(largestDifference, d);
            smallestDifference = std::min(smallestDifference, d);
            lastArgument = v;
            return;
        }
        append(v);
    }

    void endLine() {
        if (perLine == 0) {
            // Lines before the first number are skipped.
            if (onLine == 0) {
                return;
            }
            if (complex && onLine == 1) {
                inconsistent();
            }
            perLine = onLine;
            // Skips the argument, which firstArgument and lastArgument already hold.
            for (int32_t k = arguments ? 1 : 0; k < onLine; ++k) {
                append(firstNumbers[k]);
            }
        } else if (onLine != perLine && onLine != 0) {
            // Blank lines between later lines pass, as they hold no number.
            inconsistent();
        }
        onLine = 0;
    }

    // Handles the pending token; true when reading is to stop.
    bool endToken() {
        if (token.empty()) {
            return false;
        }
        double v = 0;
        if (!ParseTableToken(token, &v)) {
            // A token that is no number, such as a lone "-", still takes its place as an undefined
            // value, so the columns after it do not shift.
            v = _notANumber;
        }
        handleToken(v);
        // Cleared only after handleToken, whose error message quotes the token.
        token.clear();
        return full();
    }

    void read(oIStream& in) {
        for (;;) {
            const int32_t c = in.getChar();
            if (c == END_OF_STREAM) {
                (void)endToken();
                // The last line is checked like the others, though it has no line feed.
                if (!full()) {
                    endLine();
                }
                return;
            }
            if (IsTokenChar(c, token.empty())) {
                if (token.size() >= MAX_TABLE_TOKEN) {
                    inconsistent();
                }
                token.push_back(static_cast<char>(c));
                continue;
            }
            // Polled at separators only; the token length limit keeps the stretch between two
            // polls short.
            xCheckAbort();
            if (endToken()) {
                return;
            }
            if (c == LINE_FEED) {
                // A stored table's count may be reached at its last line's end.
                if (full()) {
                    return;
                }
                endLine();
                // The first line's values are appended only by endLine, so a max of 1 is reached
                // here and not in endToken. The rest of the stream stays unread.
                if (full()) {
                    return;
                }
            }
        }
    }

    void finish() const {
        if (!arguments || perLine == 0) {
            return;
        }
        TablePayload& fields = TableFields(table);
        const int32_t count = fields.count;
        // The spread is measured against the smallest difference: steps of 0.1 and 0.10005 differ
        // by 0.0005 of it and count as even, steps of 1 and 1.01 do not.
        if (smallestDifference != 0 && std::isfinite(smallestDifference) &&
            std::fabs(largestDifference - smallestDifference) / std::fabs(smallestDifference) <
                EVEN_SPACING) {
            fields.start = firstArgument;
            // The step comes from the whole span, not from one difference, which evens out
            // rounding in the text: arguments 0, 0.5 and 1 give (1 - 0) / 2 = 0.5.
            fields.step = count > 1 ? (lastArgument - firstArgument) / (count - 1) : fields.step;
            return;
        }
        fields.start = 1;
        fields.step = 1;
        (void)xErrorAlert(InconsistentXSpacingError);
    }
};

} // namespace

std::string TableValueText(double x) {
    std::string text = FormatRealText(x, /*keepE=*/true, RealTextMode::FULL);
    // The exponent keeps its letter but loses its "+" and leading zeros.
    const size_t e = text.find('e');
    if (e == std::string::npos) {
        return text;
    }
    size_t digits = e + 1;
    std::string exponent;
    if (digits < text.size() && (text[digits] == '+' || text[digits] == '-')) {
        if (text[digits] == '-') {
            exponent += '-';
        }
        ++digits;
    }
    // Stops before the last digit, so an exponent of 00 leaves one 0; e+05 becomes e5 and e-07
    // becomes e-7.
    while (digits + 1 < text.size() && text[digits] == '0') {
        ++digits;
    }
    return text.substr(0, e + 1) + exponent + text.substr(digits);
}

bool ParseTableToken(const std::string& token, double* value) {
    if (token.empty()) {
        return false;
    }
    const auto first = static_cast<unsigned char>(token[0]);
    if (first == '?') {
        *value = _notANumber;
        return true;
    }
    if (first == INFINITY_BYTE) {
        *value = std::numeric_limits<double>::infinity();
        return true;
    }
    if (token.size() > 1 && static_cast<unsigned char>(token[1]) == INFINITY_BYTE) {
        *value = -std::numeric_limits<double>::infinity();
        return true;
    }
    char* end = nullptr;
    // strtod takes the longest numeric start, so "1.5.2" gives 1.5; only a token with no number at
    // its start is refused, and then value is left as it was.
    const double v = std::strtod(token.c_str(), &end);
    if (end == token.c_str()) {
        return false;
    }
    *value = v;
    return true;
}

void TableWriteValues(MathObj table, oOStream& out) {
    const int32_t count = TableFields(table).count;
    const bool complex = IsComplexTable(table);
    for (int32_t i = 0; i < count; ++i) {
        // The block may move while the text is written: read the values afresh.
        const double* values = TableValues(table);
        std::string line = TableValueText(complex ? values[2 * i] : values[i]);
        if (complex) {
            line += TAB;
            line += TableValueText(values[2 * i + 1]);
        }
        line += LINE_FEED;
        out.puts(line.c_str());
        // An interruption here leaves the lines already written in the stream.
        xCheckAbort();
    }
}

void TableReadValues(MathObj table, int32_t max, oIStream& in) {
    TablePayload& fields = TableFields(table);
    fields.selectedCell = TABLE_NO_CELL;
    fields.flags &= static_cast<uint8_t>(~TABLE_EDIT_PENDING);
    // The old values go before any text is read, so an error part way leaves the table with just
    // the values appended up to then.
    TableSetCount(table, 0, false);
    if (max == 0) {
        return;
    }
    Reader reader;
    reader.table = table;
    reader.max = max;
    reader.complex = IsComplexTable(table);
    reader.read(in);
    reader.finish();
}

} // namespace qv

/*
 * Converts between text and entries of the calculation stack. Pushing walks the text with one
 * shared position that each element reader moves past what it consumed; a matrix has its elements
 * pushed one by one and then gathered by BuildMatrix. Popping writes the same notation back, so a
 * test can compare results as strings.
 */
#include "support/stack_values.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "numeric/calc_matrix.h"
#include "numeric/calc_stack.h"

namespace qv::test {

namespace {

// Works on a copy because strtod needs a terminated string; strtod also reads "nan", "inf" and
// "-inf", and `pos` moves on by the characters it used.
double ReadDouble(std::string_view text, size_t& pos) {
    const std::string rest(text.substr(pos));
    char* end = nullptr;
    const double x = std::strtod(rest.c_str(), &end);
    pos += static_cast<size_t>(end - rest.c_str());
    return x;
}

void PushElementText(std::string_view text, size_t& pos) {
    if (text[pos] == 'r') {
        ++pos;
        PushReal(ReadDouble(text, pos));
        return;
    }
    if (text.substr(pos, 2) == "c(") {
        pos += 2;
        const double re = ReadDouble(text, pos);
        ++pos; // ','
        const double im = ReadDouble(text, pos);
        ++pos; // ')'
        WriteComplexElem(PushEntry({CALC_COMPLEX, 0, 1, 1}), 0, {re, im});
        return;
    }
    PushInt(static_cast<int32_t>(ReadDouble(text, pos)));
}

std::string Number(double x) {
    // Handled first so that a NaN with its sign bit set does not print as "-nan".
    if (std::isnan(x)) {
        return "nan";
    }
    // This also turns negative zero into plain 0.
    if (std::fabs(x) < 1e-12) {
        x = 0;
    }
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.12g", x);
    return buffer;
}

std::string ElementText(char type, const uint8_t* data, int32_t index) {
    switch (type) {
    case CALC_INT:
        return std::to_string(ReadIntElem(data, index));
    case CALC_REAL:
        return "r" + Number(ReadRealElem(data, index));
    default: {
        const ComplexValue z = ReadComplexElem(data, index);
        return "c(" + Number(z.re) + "," + Number(z.im) + ")";
    }
    }
}

} // namespace

void PushStackValue(std::string_view text) {
    size_t pos = 0;
    if (text[0] != '[') {
        PushElementText(text, pos);
        return;
    }
    int32_t rows = 1;
    int32_t count = 0;
    pos = 1;
    while (pos < text.size() && text[pos] != ']') {
        PushElementText(text, pos);
        ++count;
        // For "[1,2;3,4]" one semicolon gives 2 rows and the count reaches 4, so the matrix is
        // built as 2 by 2.
        if (text[pos] == ';') {
            ++rows;
        }
        // The closing bracket is left unread, since the loop ends on it.
        if (text[pos] != ']') {
            ++pos;
        }
    }
    BuildMatrix(rows, count / rows);
}

std::string PopStackValue() {
    const PoppedEntry e = PopBytes();
    if (e.shape.levels == 0) {
        return ElementText(e.shape.type, e.data, 0);
    }
    std::string text = "[";
    for (int32_t i = 0; i < e.shape.rows(); ++i) {
        for (int32_t j = 0; j < e.shape.columns(); ++j) {
            // Elements lie row by row: in a 2 by 2 matrix, row 1, column 0 is element 2.
            text += ElementText(e.shape.type, e.data, i * e.shape.columns() + j);
            text += j + 1 < e.shape.columns() ? "," : "";
        }
        text += i + 1 < e.shape.rows() ? ";" : "]";
    }
    return text;
}

} // namespace qv::test

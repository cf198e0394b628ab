#pragma once

// A test that expects an internal check to fire declares the line's text; the test main
// fails every test that leaves an undeclared line in the assertion log, or whose declared
// line never appears.

#include <string>

namespace qv::test {

// Declares that the running test logs an assertion whose text is `text`.
void expectAssertion(const std::string& text);

} // namespace qv::test

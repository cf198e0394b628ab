#pragma once

// What a failed check inside the quadrature library throws instead of ending the program: the
// library is built with its assertion handler (BOOST_ENABLE_ASSERT_HANDLER, defined for every
// target that links the engine), and the rules that call it take the exception as "no
// estimate".

#include <stdexcept>

namespace qv {

class LibraryAssertionFailed : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

} // namespace qv

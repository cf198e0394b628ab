#include "numeric/shown_steps.h"

namespace qv {

// TODO(i109): read the points; nothing is read yet.
void ReadSteps(MathObj /*integrand*/, MathObj /*variable*/, double /*lo*/, double /*hi*/,
               ShownPoints& /*shown*/) {
}

} // namespace qv

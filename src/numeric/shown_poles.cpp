#include "numeric/shown_poles.h"

namespace qv {

// TODO(i109): read the points; nothing is read yet.
void ReadPoles(MathObj /*integrand*/, MathObj /*variable*/, double /*lo*/, double /*hi*/,
               ShownPoints& /*shown*/) {
}

} // namespace qv

#include "numeric/shown_kinks.h"

namespace qv {

// TODO(i109): read the points; nothing is read yet.
void ReadKinks(MathObj /*integrand*/, MathObj /*variable*/, double /*lo*/, double /*hi*/,
               ShownPoints& /*shown*/) {
}

} // namespace qv

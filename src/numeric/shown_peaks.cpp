#include "numeric/shown_peaks.h"

namespace qv {

// TODO(i109): read the points; nothing is read yet.
void ReadPeaks(MathObj /*integrand*/, MathObj /*variable*/, double /*lo*/, double /*hi*/,
               ShownPoints& /*shown*/) {
}

} // namespace qv

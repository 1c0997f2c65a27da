// Scale-factor arithmetic of the sidebar and the viewer shell: every size is
// k × scale rounded to nearest with halves away from zero, and a scale that is
// not above 0, or not finite, counts as 1.
#pragma once

namespace scaling {

// `scale` when it is finite and above 0, otherwise 1.
double effective(double scale);

// round(k × scale), halves away from zero; `scale` is taken as given.
int scaled(double k, double scale);

// scaled(k, scale), but never below `lowest`.
int scaledAtLeast(double k, double scale, int lowest);

} // namespace scaling

#include "processor/HeldPeakGate.h"

#include <cmath>
#include <limits>

bool HeldPeakGate::mayRaise(double magnitude, double heldDb) noexcept
{
    // Levels below the meters' -100 dB floor (or not a number) are never held; were one, it is let through.
    if (!(heldDb >= -100.0))
        return true;

    if (heldDb != levelSeen)
    {
        levelSeen = heldDb;
        threshold = std::pow(10.0, edgeOf(heldDb) * 0.05);
    }

    // A magnitude that is not a number reads as silence; it is let through to the full conversion.
    return !(magnitude < threshold);
}

// A held level that a peak set is a float, and a peak's level, rounded to float, exceeds it only from
// halfway to the next float up: the gate can stand just under that midpoint (a billionth of it lower,
// still far more than the errors), so that a peak as high as the held one (a steady tone) is held back
// too. Near 0 dB the floats crowd together, and a level on a glide is no float: there the margin below
// the level itself.
double HeldPeakGate::edgeOf(double heldDb) noexcept
{
    const auto asFloat = static_cast<float>(heldDb);
    if (static_cast<double>(asFloat) != heldDb || std::abs(heldDb) < 1.0e-3)
        return heldDb - marginDb;

    const auto next = static_cast<double>(std::nextafter(asFloat, std::numeric_limits<float>::infinity()));
    const double midpoint = 0.5 * (heldDb + next);
    return midpoint - 1.0e-9 * std::abs(midpoint);
}

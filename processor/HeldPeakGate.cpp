#include "processor/HeldPeakGate.h"

#include <cmath>

bool HeldPeakGate::mayRaise(double magnitude, double heldDb) noexcept
{
    // Levels below the meters' -100 dB floor (or not a number) are never held; were one, it is let through.
    if (!(heldDb >= -100.0))
        return true;

    if (heldDb != levelSeen)
    {
        levelSeen = heldDb;
        threshold = std::pow(10.0, (heldDb - marginDb) * 0.05);
    }

    // A magnitude that is not a number reads as silence; it is let through to the full conversion.
    return !(magnitude < threshold);
}

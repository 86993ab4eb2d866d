#pragma once

// Whether a block's peak magnitude can raise a held peak level (in dB), answered in the linear domain,
// so that the meters take the logarithm only of peaks that may: a peak below the gate's magnitude reads,
// in dB rounded to single precision, no higher than the held level. For a level held at a float the gate
// stands just under halfway to the next float up (see edgeOf), else a margin below the level: a
// thousandth of a dB, far more than the errors of log10, of the threshold's pow and of the rounding to
// float (half a float step at the largest level a double can have is 0.00025 dB), and far less than any
// difference a meter shows. The threshold is worked out again only when the held level moved, so a held
// level costs one pow, and the blocks under it none.
//
// One gate per held level, used by the thread that writes that level.
class HeldPeakGate
{
public:
    static constexpr double marginDb = 1.0e-3;

    bool mayRaise(double magnitude, double heldDb) noexcept;

private:
    static double edgeOf(double heldDb) noexcept;

    double levelSeen = -1.0e300; // no held level is this low: the first call works the threshold out
    double threshold = 0.0;
};

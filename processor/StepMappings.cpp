#include "processor/StepMappings.h"

#include <cmath>

namespace
{
// The steps were tuned by ear along this curve; std::round gives the halves-away-from-zero
// rounding that the stored step values rely on.
double gainCurve(int stepMagnitude)
{
    return std::round(1.56076 * std::pow(static_cast<double>(stepMagnitude), 1.25272) + 0.159416);
}
} // namespace

int stepToGain(int step)
{
    if (step >= 1)
        return static_cast<int>(gainCurve(step));

    return static_cast<int>(-gainCurve(-step));
}

float stepToQ(int step)
{
    // 2^1.58496 lies just below 3, so step 2 still rounds to exactly 100.
    const auto percent = std::round(25.0 * std::pow(static_cast<double>(step), 1.58496) + 25.0);
    return static_cast<float>(percent / 100.0);
}

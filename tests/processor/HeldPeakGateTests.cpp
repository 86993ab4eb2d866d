#include "processor/HeldPeakGate.h"
#include "tests/support/DoubleNeighbours.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace
{
// A peak magnitude in dB as the meters show it: 20 log10, no lower than -100, rounded to single
// precision; silence and measures that are no finite number read -100.
double meterDecibels(double magnitude)
{
    if (!(magnitude > 0.0) || !std::isfinite(magnitude))
        return -100.0;
    return static_cast<double>(static_cast<float>(std::max(20.0 * std::log10(magnitude), -100.0)));
}

class HeldPeakGateLevels : public ::testing::TestWithParam<double>
{
};

// A gate that holds back a peak which would have raised the held level loses a rise of the meter. Around
// the held level's own magnitude, step by step and at random, every peak the gate holds back reads no
// higher than the held level; peaks clearly under it are held back, so the logarithm is really spared.
TEST_P(HeldPeakGateLevels, HoldsBackOnlyPeaksThatCannotRaiseTheLevel)
{
    const double held = GetParam();
    HeldPeakGate gate;
    const double atLevel = std::pow(10.0, held / 20.0);

    std::vector<double> magnitudes{0.0, atLevel, std::nextafter(atLevel, 0.0),
                                   std::nextafter(atLevel, 1.0e300)};
    for (int k = -3000; k <= 3000; ++k)
        magnitudes.push_back(atLevel * (1.0 + k * 1.0e-8));
    addDoubleNeighbours(magnitudes, atLevel, 2000);
    std::mt19937_64 random(static_cast<unsigned long long>(std::fabs(held) * 1000.0) + 7u);
    std::uniform_real_distribution<double> decibels(held - 0.01, held + 0.01);
    for (int k = 0; k < 20000; ++k)
        magnitudes.push_back(std::pow(10.0, decibels(random) / 20.0));

    for (const double magnitude : magnitudes)
    {
        if (!gate.mayRaise(magnitude, held))
        {
            ASSERT_LE(meterDecibels(magnitude), held)
                << "magnitude " << magnitude << " under " << held << " dB";
        }
    }

    EXPECT_FALSE(gate.mayRaise(atLevel * std::pow(10.0, -0.01 / 20.0), held)) << "0.01 dB under the level";
    EXPECT_FALSE(gate.mayRaise(0.0, held)) << "silence";
    EXPECT_TRUE(gate.mayRaise(atLevel * std::pow(10.0, 0.01 / 20.0), held)) << "0.01 dB over the level";
}

// Levels held at floats (as a peak leaves them: the gate stands near the next float up), levels between
// floats (as on a glide), and the ends of the range.
INSTANTIATE_TEST_SUITE_P(HeldLevels, HeldPeakGateLevels,
                         ::testing::Values(-100.0, -99.99999, -60.0, -59.123456, -20.0 * std::log10(2.0),
                                           static_cast<double>(static_cast<float>(-20.0 * std::log10(2.0))),
                                           static_cast<double>(static_cast<float>(-12.345678)),
                                           static_cast<double>(static_cast<float>(-0.0123)), -0.0001, 0.0,
                                           static_cast<double>(static_cast<float>(3.14159)), 24.0, 96.33,
                                           700.5, 3000.0));

// A steady tone peaks at the same level block after block: a peak that reads exactly the held level
// cannot raise it, and is held back without its logarithm.
TEST(HeldPeakGate, HoldsBackAPeakAsHighAsTheHeldOne)
{
    for (const double peak : {0.2437, 0.9, 0.0123, 1.7, 3.0e-5, 1234.5})
    {
        HeldPeakGate gate;
        const double held = meterDecibels(peak);
        EXPECT_FALSE(gate.mayRaise(peak, held)) << "peak " << peak << " held at " << held << " dB";
    }
}

// The threshold follows the held level: after a jump up, a peak that would have raised the old level is
// held back; after a fall, one that cannot raise the old level may raise the new one.
TEST(HeldPeakGate, FollowsTheHeldLevel)
{
    HeldPeakGate gate;
    const double peak = std::pow(10.0, -10.0 / 20.0);
    EXPECT_TRUE(gate.mayRaise(peak, -20.0));
    EXPECT_FALSE(gate.mayRaise(peak, -6.0));
    EXPECT_TRUE(gate.mayRaise(peak, -12.0));
    EXPECT_FALSE(gate.mayRaise(peak, -10.0 + 0.01));
}

// Measures the meters read as silence, and held levels below the floor, always go to the full conversion.
TEST(HeldPeakGate, LetsThroughWhatItCannotJudge)
{
    HeldPeakGate gate;
    EXPECT_TRUE(gate.mayRaise(std::numeric_limits<double>::quiet_NaN(), -60.0));
    EXPECT_TRUE(gate.mayRaise(std::numeric_limits<double>::infinity(), -60.0));
    EXPECT_TRUE(gate.mayRaise(1.0e-9, -200.0));
    EXPECT_TRUE(gate.mayRaise(1.0e-9, std::numeric_limits<double>::quiet_NaN()));
}
} // namespace

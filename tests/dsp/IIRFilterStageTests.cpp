#include "dsp/IIRFilterStage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
// With b = [0, 1] and no feedback the filter is a one-sample delay: its state after a block is exactly
// the block's last sample, and the next block starts by playing it back.
void makeOneSampleDelay(IIRFilterStage& stage)
{
    stage.assignCoefficients(0.0, 1.0, 1.0, 0.0);
}

struct FlushCase
{
    double lastSample;
    bool flushed;
};

void PrintTo(const FlushCase& c, std::ostream* os)
{
    *os << c.lastSample;
}

class IIRFilterStageFlush : public ::testing::TestWithParam<FlushCase>
{
};

TEST_P(IIRFilterStageFlush, TinyOrNonFiniteStatesBecomeZero)
{
    const auto [lastSample, flushed] = GetParam();
    IIRFilterStage stage;
    makeOneSampleDelay(stage);

    double block[] = {0.25, -0.5, lastSample};
    stage.process(block, 3);
    EXPECT_EQ(block[1], 0.25);

    double next[] = {0.0, 0.0};
    stage.process(next, 2);
    if (flushed)
        EXPECT_EQ(next[0], 0.0);
    else
        EXPECT_EQ(next[0], lastSample);
}

constexpr double flushLimit = static_cast<double>(1e-8f);

INSTANTIATE_TEST_SUITE_P(States, IIRFilterStageFlush,
                         ::testing::Values(FlushCase{5e-9, true}, FlushCase{-5e-9, true},
                                           FlushCase{flushLimit, true}, FlushCase{-flushLimit, true},
                                           FlushCase{std::nextafter(flushLimit, 1.0), false},
                                           FlushCase{2e-8, false}, FlushCase{-2e-8, false},
                                           FlushCase{std::numeric_limits<double>::quiet_NaN(), true},
                                           FlushCase{std::numeric_limits<double>::infinity(), true},
                                           FlushCase{-std::numeric_limits<double>::infinity(), true}));

TEST(IIRFilterStage, StartsAsAPassThrough)
{
    IIRFilterStage stage;
    EXPECT_EQ(stage.getOrder(), 1u);
    double block[] = {0.3, -1.0, 1e-12};
    stage.process(block, 3);
    EXPECT_EQ(block[0], 0.3);
    EXPECT_EQ(block[1], -1.0);
    EXPECT_EQ(block[2], 1e-12);
}

TEST(IIRFilterStage, NewOrderRecreatesAndClearsTheStateBeforeTheNextBlock)
{
    IIRFilterStage stage;
    makeOneSampleDelay(stage);
    double first[] = {0.1, 0.7};
    stage.process(first, 2);

    stage.assignCoefficients(0.0, 0.0, 1.0, 1.0, 0.0, 0.0); // two-sample delay
    double second[] = {0.2, 0.3, 0.4};
    stage.process(second, 3);
    EXPECT_EQ(stage.getOrder(), 2u);
    EXPECT_EQ(second[0], 0.0); // not the 0.7 the first-order state held
    EXPECT_EQ(second[1], 0.0);
    EXPECT_EQ(second[2], 0.2);
}

TEST(IIRFilterStage, SameOrderKeepsTheState)
{
    IIRFilterStage stage;
    makeOneSampleDelay(stage);
    double first[] = {0.1, 0.7};
    stage.process(first, 2);

    stage.assignCoefficients(0.0, 2.0, 1.0, 0.0);
    double second[] = {0.5, 0.0};
    stage.process(second, 2);
    EXPECT_EQ(second[0], 0.7);
    EXPECT_EQ(second[1], 1.0);
}

TEST(IIRFilterStage, CoefficientsAreNormalisedByA0)
{
    IIRFilterStage stage;
    stage.assignCoefficients(2.0, 4.0, 6.0, 2.0, -1.0, 0.5);
    EXPECT_EQ(stage.getCoefficients(), juce::Array<double>(1.0, 2.0, 3.0, -0.5, 0.25));

    stage.assignCoefficients(3.0, 1.0, 0.0, 2.0);
    EXPECT_EQ(stage.getCoefficients(), juce::Array<double>(0.0, 0.0, 0.0));
}

TEST(IIRFilterStage, SecondOrderRecursionMatchesTheDifferenceEquation)
{
    // y[n] = b0 x[n] + b1 x[n-1] + b2 x[n-2] - a1 y[n-1] - a2 y[n-2]
    const double b0 = 0.2, b1 = 0.3, b2 = -0.1, a1 = -0.5, a2 = 0.25;
    IIRFilterStage stage;
    stage.assignCoefficients(b0, b1, b2, 1.0, a1, a2);
    stage.check();

    std::vector<double> x{1.0, 0.5, -0.25, 0.75, 0.0, -1.0, 0.3, 0.0};
    std::vector<double> y = x;
    stage.process(y.data(), static_cast<int>(y.size()));

    std::vector<double> expected(x.size());
    for (size_t n = 0; n < x.size(); ++n)
    {
        const auto at = [](const std::vector<double>& v, size_t index, size_t k)
        { return index >= k ? v[index - k] : 0.0; };
        expected[n] = b0 * x[n] + b1 * at(x, n, 1) + b2 * at(x, n, 2) - a1 * at(expected, n, 1) -
                      a2 * at(expected, n, 2);
        EXPECT_NEAR(y[n], expected[n], 1e-15) << n;
    }
}

// Two channels side by side give each channel's samples and states of running it alone, bit for bit:
// two second-order stages with different coefficients, a tiny and a NaN input that the flush clears,
// and a first-order partner that sends both down the one-at-a-time path.
TEST(IIRFilterStage, SideBySideGivesTheSamplesOfEachChannelAlone)
{
    for (const bool firstOrderPartner : {false, true})
    {
        IIRFilterStage alone[2], paired[2];
        for (auto* stages : {alone, paired})
        {
            stages[0].assignCoefficients(0.2, 0.4, 0.2, 1.1, -0.6, 0.25);
            if (firstOrderPartner)
                stages[1].assignCoefficients(0.5, 0.5, 1.0, -0.3);
            else
                stages[1].assignCoefficients(0.7, -1.2, 0.6, 1.0, -1.5, 0.7);
            stages[0].check();
            stages[1].check();
        }

        juce::Random random(5);
        for (const int length : {7, 512, 1, 300})
        {
            std::vector<double> left(static_cast<size_t>(length)), right(left.size());
            for (size_t i = 0; i < left.size(); ++i)
            {
                left[i] = random.nextDouble() - 0.5;
                right[i] = length == 1 ? std::numeric_limits<double>::quiet_NaN() : random.nextDouble() * 1e-9;
            }
            auto pairedLeft = left, pairedRight = right;

            alone[0].process(left.data(), length);
            alone[1].process(right.data(), length);
            IIRFilterStage::processSideBySide(paired[0], pairedLeft.data(), paired[1], pairedRight.data(), length);

            for (size_t i = 0; i < left.size(); ++i)
            {
                ASSERT_EQ(pairedLeft[i], left[i]) << i;
                ASSERT_TRUE(pairedRight[i] == right[i] || (std::isnan(pairedRight[i]) && std::isnan(right[i])))
                    << i;
            }
        }

        // The next block starts from the same states.
        std::vector<double> impulse(16, 0.0), pairedImpulse0(16, 0.0), pairedImpulse1(16, 0.0), impulse1(16, 0.0);
        impulse[0] = pairedImpulse0[0] = impulse1[0] = pairedImpulse1[0] = 1.0;
        alone[0].process(impulse.data(), 16);
        alone[1].process(impulse1.data(), 16);
        IIRFilterStage::processSideBySide(paired[0], pairedImpulse0.data(), paired[1], pairedImpulse1.data(), 16);
        EXPECT_EQ(pairedImpulse0, impulse);
        EXPECT_EQ(pairedImpulse1, impulse1);
    }
}
} // namespace

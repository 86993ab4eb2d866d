/*
 * Checks IIRFilterStage through its public calls: assignCoefficients takes b and a coefficients
 * with a0 among them and sets the order, process filters a block in place and carries state into
 * the next block, and processSideBySide runs two stages over two channels at once. The tests pin
 * down that an order change starts from zeroed state while an equal order keeps it, that states
 * tiny or non-finite after a block become zero, and that stored coefficients are divided by a0.
 * They also check that the paired path gives each channel's samples as if it were run alone.
 */
#include "dsp/IIRFilterStage.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// One flush case: the block's last sample, which the delay leaves as the state, and whether the
// next block should see that state replaced by zero.
struct FlushCase
{
    double lastSample;
    bool flushed;
};

// Names each flush case in failure output by its sample value alone.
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
    // The middle output equals the first input, which confirms the delay before the state is
    // checked.
    EXPECT_EQ(block[1], 0.25);

    // Under the delay, the first output of this block is the stored state, so it shows whether the
    // flush zeroed it.
    double next[] = {0.0, 0.0};
    stage.process(next, 2);
    if (flushed)
        EXPECT_EQ(next[0], 0.0);
    else
        EXPECT_EQ(next[0], lastSample);
}

// The threshold is the float 1e-8 widened to double, so cases can sit exactly on it and one double
// step above. Magnitudes up to and including it flush, and larger ones survive.
constexpr double flushLimit = static_cast<double>(1e-8f);

INSTANTIATE_TEST_SUITE_P(States, IIRFilterStageFlush,
                         ::testing::Values(FlushCase{5e-9, true}, FlushCase{-5e-9, true},
                                           FlushCase{flushLimit, true}, FlushCase{-flushLimit, true},
                                           FlushCase{std::nextafter(flushLimit, 1.0), false},
                                           FlushCase{2e-8, false}, FlushCase{-2e-8, false},
                                           FlushCase{std::numeric_limits<double>::quiet_NaN(), true},
                                           FlushCase{std::numeric_limits<double>::infinity(), true},
                                           FlushCase{-std::numeric_limits<double>::infinity(), true}));

// A fresh stage is first order and returns each sample unchanged. Even 1e-12, far below the flush
// threshold, comes out as it went in.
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

    // Six coefficients select second order: b = [0, 0, 1] with a = [1, 0, 0], a two-sample delay.
    stage.assignCoefficients(0.0, 0.0, 1.0, 1.0, 0.0, 0.0); // two-sample delay
    double second[] = {0.2, 0.3, 0.4};
    stage.process(second, 3);
    EXPECT_EQ(stage.getOrder(), 2u);
    EXPECT_EQ(second[0], 0.0); // not the 0.7 the first-order state held
    EXPECT_EQ(second[1], 0.0);
    // Only the third output carries input, and it is this block's first sample, so the new state
    // started at zero.
    EXPECT_EQ(second[2], 0.2);
}

TEST(IIRFilterStage, SameOrderKeepsTheState)
{
    IIRFilterStage stage;
    makeOneSampleDelay(stage);
    double first[] = {0.1, 0.7};
    stage.process(first, 2);

    // Same order with b1 doubled: the state is kept as it was stored, not recomputed with the new
    // coefficient.
    stage.assignCoefficients(0.0, 2.0, 1.0, 0.0);
    double second[] = {0.5, 0.0};
    stage.process(second, 2);
    // The first output is the kept state 0.7, formed as 1 × 0.7 under the old b1. The second is
    // the new b1 × 0.5 = 1.0.
    EXPECT_EQ(second[0], 0.7);
    EXPECT_EQ(second[1], 1.0);
}

TEST(IIRFilterStage, CoefficientsAreNormalisedByA0)
{
    IIRFilterStage stage;
    // Each coefficient is divided by a0 = 2, and a0 itself is left out of the stored b0, b1, b2,
    // a1, a2.
    stage.assignCoefficients(2.0, 4.0, 6.0, 2.0, -1.0, 0.5);
    EXPECT_EQ(stage.getCoefficients(), juce::Array<double>(1.0, 2.0, 3.0, -0.5, 0.25));

    // With a0 = 0, the stored first-order b0, b1 and a1 all come out as zero.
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
    // The filter runs in place on a copy, so x keeps the input for the reference.
    std::vector<double> y = x;
    stage.process(y.data(), static_cast<int>(y.size()));

    std::vector<double> expected(x.size());
    for (size_t n = 0; n < x.size(); ++n)
    {
        // Gives the k-th earlier value, or 0 before the block start, as a stage starting from zero
        // state sees it.
        const auto at = [](const std::vector<double>& v, size_t index, size_t k)
        { return index >= k ? v[index - k] : 0.0; };
        // The reference feeds back on its own earlier outputs, so each expected value uses the
        // ones already computed in this loop.
        expected[n] = b0 * x[n] + b1 * at(x, n, 1) + b2 * at(x, n, 2) - a1 * at(expected, n, 1) -
                      a2 * at(expected, n, 2);
        EXPECT_NEAR(y[n], expected[n], 1e-15) << n;
    }
}

// Two channels side by side against each channel run alone, block after block (the next block starts
// from the states the last one left): the same coefficients go through the state-space kernels, whose
// regrouped sums stay within rounding; different coefficients, or a first-order partner, give the very
// samples. A tiny and a NaN input test the flush after the block on both paths.
struct SideBySideCase
{
    const char* name;
    bool sameCoefficients;
    // Gives the second channel a first-order stage, so the pair mixes orders.
    bool firstOrderPartner;
    double tolerance; // relative to the largest output; 0: bit for bit
};

void PrintTo(const SideBySideCase& c, std::ostream* os)
{
    *os << c.name;
}

class IIRFilterStageSideBySide : public ::testing::TestWithParam<SideBySideCase>
{
};

TEST_P(IIRFilterStageSideBySide, GivesTheSamplesOfEachChannelAlone)
{
    const auto& c = GetParam();
    // Two pairs are set up alike. alone runs each channel by itself, paired goes through
    // processSideBySide, and both carry state across the blocks below.
    IIRFilterStage alone[2], paired[2];
    // The arrays decay to pointers, so one loop configures both sets identically.
    for (auto* stages : {alone, paired})
    {
        // A low-pass near a quarter of the rate, and a resonant band-pass.
        stages[0].assignCoefficients(0.2, 0.4, 0.2, 1.1, -0.6, 0.25);
        if (c.firstOrderPartner)
            stages[1].assignCoefficients(0.5, 0.5, 1.0, -0.3);
        else if (c.sameCoefficients)
            stages[1].assignCoefficients(0.2, 0.4, 0.2, 1.1, -0.6, 0.25);
        else
            stages[1].assignCoefficients(0.7, -1.2, 0.6, 1.0, -1.5, 0.7);
        stages[0].check();
        stages[1].check();
    }

    // Compares one sample. An expected NaN needs a NaN; otherwise the match must be exact when the
    // tolerance is 0, or within tolerance times the largest finite output.
    const auto same = [&c](double actual, double expected, double scale)
    {
        if (std::isnan(expected))
            return std::isnan(actual);
        return c.tolerance == 0.0 ? actual == expected : std::abs(actual - expected) <= c.tolerance * scale;
    };

    // A fixed seed, so every run feeds the same samples.
    juce::Random random(5);
    // The lengths mix long, short and single-sample blocks in one stream of carried state.
    for (const int length : {7, 512, 1, 300, 16})
    {
        std::vector<double> left(static_cast<size_t>(length)), right(left.size());
        for (size_t i = 0; i < left.size(); ++i)
        {
            // In the 16-sample block, left is an impulse and right copies it, so both channels see
            // the same input.
            left[i] = length == 16 && i > 0 ? 0.0 : random.nextDouble() - 0.5;
            // The 1-sample block feeds NaN to the right channel. Other blocks feed it values below
            // 1e-9, tiny enough to exercise the flush.
            right[i] = length == 1 ? std::numeric_limits<double>::quiet_NaN()
                                   : (length == 16 ? left[i] : random.nextDouble() * 1e-9);
        }
        // Copies are taken before either path runs, so both start from identical input.
        auto pairedLeft = left, pairedRight = right;

        alone[0].process(left.data(), length);
        alone[1].process(right.data(), length);
        IIRFilterStage::processSideBySide(paired[0], pairedLeft.data(), paired[1], pairedRight.data(),
                                          length);

        // The scale is the largest finite magnitude over both lone outputs, so a NaN sample never
        // widens the tolerance.
        double scale = 0.0;
        for (const auto& channel : {left, right})
            for (const double y : channel)
                scale = std::isfinite(y) ? std::max(scale, std::abs(y)) : scale;
        for (size_t i = 0; i < left.size(); ++i)
        {
            // ASSERT stops at the first differing sample and names its block length and index.
            ASSERT_TRUE(same(pairedLeft[i], left[i], scale))
                << "block " << length << ", left " << i << ": " << pairedLeft[i] << " against " << left[i];
            ASSERT_TRUE(same(pairedRight[i], right[i], scale))
                << "block " << length << ", right " << i << ": " << pairedRight[i] << " against " << right[i];
        }
    }
}

// The lambda names each instance after its case.
INSTANTIATE_TEST_SUITE_P(Pairs, IIRFilterStageSideBySide,
                         ::testing::Values(SideBySideCase{"SameCoefficients", true, false, 1e-13},
                                           SideBySideCase{"DifferentCoefficients", false, false, 0.0},
                                           SideBySideCase{"FirstOrderPartner", false, true, 0.0}),
                         [](const ::testing::TestParamInfo<SideBySideCase>& caseInfo)
                         { return caseInfo.param.name; });
} // namespace

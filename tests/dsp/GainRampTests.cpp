/*
 * Checks GainRamp, which scales every channel of a block by a gain that glides from its current
 * value towards a target across one block and then holds. Linear glides step by (target - start)/n
 * per sample, and geometric glides multiply by (target/start)^(1/n). Both stop one step short of
 * the target, so the next block starts on it. setGainImmediately skips the glide, and the threaded
 * check stores targets from another thread while process runs.
 */
#include "dsp/GainRamp.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace
{
// Fills every channel with one value; with 1.0, each output sample equals the gain applied to it.
juce::AudioBuffer<double> constantBuffer(int numChannels, int numSamples, double value)
{
    juce::AudioBuffer<double> buffer(numChannels, numSamples);
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample(c, i, value);
    return buffer;
}

struct RampCase
{
    const char* name;
    float startGain;
    float targetGain;
    int numSamples;
    std::vector<double> firstBlock; // gain applied to each sample of the block after the change
    double secondBlock;             // steady gain of the block after that
};

// gtest uses this overload to print a parameter, so failures show the case name.
void PrintTo(const RampCase& c, std::ostream* os)
{
    *os << c.name;
}

class GainRampSequence : public ::testing::TestWithParam<RampCase>
{
};

TEST_P(GainRampSequence, GlidesAcrossOneBlockThenHolds)
{
    const auto& rampCase = GetParam();
    GainRamp ramp;
    ramp.setGainImmediately(rampCase.startGain);
    ramp.setTargetGain(rampCase.targetGain);

    // A block of 1.0 makes the output the gain itself; e.g. HalfOverFour steps by (0.5 - 1) / 4 =
    // -0.125, giving 1, 0.875, 0.75, 0.625.
    auto block = constantBuffer(2, rampCase.numSamples, 1.0);
    ramp.process(block);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < rampCase.numSamples; ++i)
            EXPECT_DOUBLE_EQ(block.getSample(c, i), rampCase.firstBlock[static_cast<size_t>(i)])
                << "channel " << c << " sample " << i;

    auto next = constantBuffer(2, rampCase.numSamples, 1.0);
    ramp.process(next);
    // The block after the glide must hold the target exactly, so the glide ends on the target
    // rather than somewhere near it.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < rampCase.numSamples; ++i)
            EXPECT_EQ(next.getSample(c, i), rampCase.secondBlock);
}

// Worked examples: the block ramps from the old gain and stops one step short of the new one.
INSTANTIATE_TEST_SUITE_P(
    Examples, GainRampSequence,
    ::testing::Values(RampCase{"HalfOverFour", 1.0f, 0.5f, 4, {1.0, 0.875, 0.75, 0.625}, 0.5},
                      RampCase{"UpFromZero", 0.0f, 1.0f, 4, {0.0, 0.25, 0.5, 0.75}, 1.0},
                      RampCase{"ToSilence", 2.0f, 0.0f, 2, {2.0, 1.0}, 0.0},
                      RampCase{"SteadyHalf", 0.5f, 0.5f, 3, {0.5, 0.5, 0.5}, 0.5}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST(GainRamp, UnityLeavesTheBlockBitForBit)
{
    GainRamp ramp;
    juce::AudioBuffer<double> block(2, 5);
    // Includes a tiny 1e-300 and values not exact in binary; a new ramp's gain is unity and must
    // return each one bit for bit.
    const double samples[] = {0.1, -0.3, 1e-300, 7.25, -1.0 / 3.0};
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 5; ++i)
            block.setSample(c, i, samples[i]);

    ramp.process(block);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(block.getSample(c, i), samples[i]);
}

TEST(GainRamp, ZeroGainGivesExactZeros)
{
    GainRamp ramp;
    ramp.setGainImmediately(0.0f);
    auto block = constantBuffer(2, 8, -0.7);
    ramp.process(block);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(block.getSample(c, i), 0.0);
}

TEST(GainRamp, ImmediateGainAppliesWithoutRampInSinglePrecision)
{
    GainRamp ramp;
    // The pending target 0.25 is discarded by the immediate call, and the gain is kept in float,
    // so the output is float 0.1 widened to double.
    ramp.setTargetGain(0.25f);
    ramp.setGainImmediately(0.1f); // overrides the pending ramp

    auto block = constantBuffer(1, 16, 1.0);
    ramp.process(block);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(block.getSample(0, i), static_cast<double>(0.1f)); // float 0.1, not double 0.1
}

TEST(GainRamp, ChangedTargetRampsOnlyTheNextBlock)
{
    GainRamp ramp;
    auto first = constantBuffer(1, 4, 1.0);
    ramp.process(first);
    ramp.setTargetGain(2.0f);
    auto second = constantBuffer(1, 4, 1.0);
    // The target set between blocks glides over the second block only, reaching 1 + 3 × (2 - 1)/4
    // = 1.75 at its last sample, while getCurrentGain already reports the target.
    ramp.process(second);

    EXPECT_EQ(first.getSample(0, 3), 1.0);
    EXPECT_DOUBLE_EQ(second.getSample(0, 0), 1.0);
    EXPECT_DOUBLE_EQ(second.getSample(0, 3), 1.75);
    EXPECT_EQ(ramp.getCurrentGain(), 2.0);
}
// A pair of opposite gains around a stage must not swell while both glide: BIAS jumping from -36 to
// +36 dB moves the gains from 0.0158 to 63.1 and back.
TEST(GainRamp, OppositeGeometricGlidesKeepTheirProductAtUnity)
{
    // -36 dB is 10^(-1.8) ≈ 0.0158 and +36 dB is 10^(1.8) ≈ 63.1, so low × high ≈ 1.
    const float low = std::pow(10.0f, -36.0f * 0.05f);
    const float high = std::pow(10.0f, 36.0f * 0.05f);
    GainRamp pre(GainRamp::Glide::geometric);
    GainRamp post(GainRamp::Glide::geometric);
    float preGain = low;
    pre.setGainImmediately(low);
    post.setGainImmediately(high);

    for (const int numSamples : {1, 7, 64, 512})
    {
        // Each round swaps both directions, over blocks of 1 to 512 samples.
        const float preTarget = preGain == low ? high : low;
        pre.setTargetGain(preTarget);
        post.setTargetGain(preTarget == high ? low : high);

        auto block = constantBuffer(2, numSamples, 1.0);
        pre.process(block);
        EXPECT_DOUBLE_EQ(block.getSample(0, 0), static_cast<double>(preGain));
        // pre gives low·(high/low)^(i/n) and post gives high·(low/high)^(i/n), so their product at
        // every sample is low·high ≈ 1, within float rounding.
        post.process(block);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < numSamples; ++i)
                EXPECT_NEAR(block.getSample(c, i), 1.0, 1e-6) << numSamples << " samples, sample " << i;
        preGain = preTarget;
    }
}

TEST(GainRamp, GeometricGlideStartsAtTheOldGainAndStopsOneStepShortOfTheNew)
{
    GainRamp ramp(GainRamp::Glide::geometric);
    ramp.setGainImmediately(1.0f);
    // A ratio of 16 over 4 samples is 16^(1/4) = 2 per sample, giving 1, 2, 4, 8, with the gain
    // landing on 16 for the next block.
    ramp.setTargetGain(16.0f);
    auto block = constantBuffer(1, 4, 1.0);
    ramp.process(block);
    const double expected[] = {1.0, 2.0, 4.0, 8.0};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(block.getSample(0, i), expected[i], 1e-12);

    // Towards silence there is no geometric path: it glides linearly.
    ramp.setTargetGain(0.0f);
    auto toSilence = constantBuffer(1, 2, 1.0);
    ramp.process(toSilence);
    EXPECT_DOUBLE_EQ(toSilence.getSample(0, 0), 16.0);
    // From 16 to 0 over 2 samples the linear step is -8, giving 16 then 8.
    EXPECT_DOUBLE_EQ(toSilence.getSample(0, 1), 8.0);
}

// A target stored while a block runs must get a glide of its own in the next block, never a step at
// its start: every block has to start where the previous one was heading.
TEST(GainRampThreads, TargetsStoredDuringABlockStillGlide)
{
    GainRamp ramp;
    std::atomic<bool> running{true};
    std::thread automation(
        [&]
        {
            // Switches targets as fast as it can, so stores land at arbitrary points inside
            // process.
            for (int i = 0; running.load(); ++i)
                ramp.setTargetGain((i & 1) != 0 ? 0.5f : 2.0f);
        });

    constexpr int numSamples = 64;
    // Starts at 1.0 because a new ramp's gain is unity.
    double previousHeading = 1.0;
    int steps = 0;
    for (int block = 0; block < 20000; ++block)
    {
        auto buffer = constantBuffer(1, numSamples, 1.0);
        ramp.process(buffer);
        const double first = buffer.getSample(0, 0);
        if (std::abs(first - previousHeading) > 1e-9)
            ++steps;
        // Extends the block's per-sample step n times from its first sample: for a linear glide
        // this is the value the next block must start on, and a held block gives its own gain.
        previousHeading = first + numSamples * (buffer.getSample(0, 1) - first);
    }
    running.store(false);
    automation.join();
    EXPECT_EQ(steps, 0);
}
} // namespace

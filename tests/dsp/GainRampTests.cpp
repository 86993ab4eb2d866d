#include "dsp/GainRamp.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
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

    auto block = constantBuffer(2, rampCase.numSamples, 1.0);
    ramp.process(block);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < rampCase.numSamples; ++i)
            EXPECT_DOUBLE_EQ(block.getSample(c, i), rampCase.firstBlock[static_cast<size_t>(i)])
                << "channel " << c << " sample " << i;

    auto next = constantBuffer(2, rampCase.numSamples, 1.0);
    ramp.process(next);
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
    ramp.process(second);

    EXPECT_EQ(first.getSample(0, 3), 1.0);
    EXPECT_DOUBLE_EQ(second.getSample(0, 0), 1.0);
    EXPECT_DOUBLE_EQ(second.getSample(0, 3), 1.75);
    EXPECT_EQ(ramp.getCurrentGain(), 2.0);
}
} // namespace

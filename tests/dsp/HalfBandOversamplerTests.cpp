#include "dsp/HalfBandOversampler.h"

#include "dsp/HalfBandKernels.h"
#include "dsp/InstructionSet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
using Level = InstructionSet::Level;

juce::dsp::Oversampling<double> frameworkOversampler(size_t numChannels)
{
    return juce::dsp::Oversampling<double>(
        numChannels, 1, juce::dsp::Oversampling<double>::filterHalfBandFIREquiripple, true, false);
}

// The framework's filters at maximum quality, up and down, all taps.
std::vector<double> frameworkTaps(double transitionWidth, double stopbandDecibels)
{
    const auto coefficients = juce::dsp::FilterDesign<double>::designFIRLowpassHalfBandEquirippleMethod(
        transitionWidth, stopbandDecibels);
    const auto* taps = coefficients->getRawCoefficients();
    return std::vector<double>(taps, taps + coefficients->getFilterOrder() + 1);
}

const std::vector<double>& upTaps()
{
    static const auto taps = frameworkTaps(static_cast<double>(0.10f * 0.5f), -90.0);
    return taps;
}

const std::vector<double>& downTaps()
{
    static const auto taps = frameworkTaps(static_cast<double>(0.12f * 0.5f), -75.0);
    return taps;
}

// The kernels' builds reorder and fuse the framework's sums: they may differ from it by a few units in
// the last place, far below this (about -260 dB of full scale, where every signal here peaks).
constexpr double tolerance = 1e-13;

// Each test runs on one build of the kernels, for every build this processor has.
class HalfBandOversamplerBuild : public testing::TestWithParam<Level>
{
protected:
    void SetUp() override
    {
        if (HalfBandKernels::at(GetParam()) == nullptr)
            GTEST_SKIP() << "this processor has no " << InstructionSet::nameOf(GetParam());
        InstructionSet::limitTo(GetParam());
        ASSERT_EQ(&HalfBandKernels::active(), HalfBandKernels::at(GetParam()));
    }

    void TearDown() override { InstructionSet::removeLimit(); }
};

juce::dsp::AudioBlock<double> blockOf(juce::AudioBuffer<double>& buffer, int numChannels, int numSamples)
{
    return juce::dsp::AudioBlock<double>(buffer.getArrayOfWritePointers(), static_cast<size_t>(numChannels),
                                         static_cast<size_t>(numSamples));
}
} // namespace

TEST(HalfBandOversampler, ReportsTheFrameworksLatency)
{
    HalfBandOversampler oversampler;
    auto reference = frameworkOversampler(2);
    EXPECT_EQ(oversampler.getLatencyInSamples(), 49.0);
    EXPECT_EQ(oversampler.getLatencyInSamples(), reference.getLatencyInSamples());
}

// Blocks of changing size (below, at and past every register and run length the kernels step by),
// with the up-sampled samples changed in between as the bands do, and a reset half way: every sample up
// and down matches the framework's.
TEST_P(HalfBandOversamplerBuild, MatchesTheFrameworksSamples)
{
    constexpr int maximumBlock = 300;
    // Registers of 2, 4 or 8 samples, runs of 4, 8 or 16 registers; then random sizes.
    std::vector<int> firstSizes{1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 32, 33, 63, 64, 65};
    firstSizes.insert(firstSizes.end(), {127, 128, 129, 200, 255, maximumBlock});
    for (const int numChannels : {1, 2})
    {
        HalfBandOversampler oversampler;
        oversampler.prepare(2, maximumBlock);
        auto reference = frameworkOversampler(2);
        reference.initProcessing(maximumBlock);

        juce::Random random(numChannels);
        juce::AudioBuffer<double> ours(numChannels, maximumBlock);
        juce::AudioBuffer<double> theirs(numChannels, maximumBlock);

        for (int block = 0; block < 60; ++block)
        {
            if (block == 30)
            {
                oversampler.reset();
                reference.reset();
            }

            const auto index = static_cast<size_t>(block % 30);
            const int numSamples =
                index < firstSizes.size() ? firstSizes[index] : 1 + random.nextInt(maximumBlock);
            for (int channel = 0; channel < numChannels; ++channel)
                for (int i = 0; i < numSamples; ++i)
                {
                    const double x = random.nextDouble() * 2.0 - 1.0;
                    ours.setSample(channel, i, x);
                    theirs.setSample(channel, i, x);
                }

            auto ourBlock = blockOf(ours, numChannels, numSamples);
            auto theirBlock = blockOf(theirs, numChannels, numSamples);
            auto ourUp = oversampler.processSamplesUp(ourBlock);
            auto theirUp = reference.processSamplesUp(theirBlock);
            ASSERT_EQ(ourUp.getNumSamples(), theirUp.getNumSamples());
            ASSERT_EQ(ourUp.getNumChannels(), static_cast<size_t>(numChannels));

            for (int channel = 0; channel < numChannels; ++channel)
                for (int i = 0; i < static_cast<int>(ourUp.getNumSamples()); ++i)
                {
                    const double expected = theirUp.getSample(channel, i);
                    ASSERT_NEAR(ourUp.getSample(channel, i), expected, tolerance)
                        << "up, block " << block << " channel " << channel << " sample " << i;
                    const double changed = std::tanh(3.0 * expected);
                    ourUp.setSample(channel, i, changed);
                    theirUp.setSample(channel, i, changed);
                }

            oversampler.processSamplesDown(ourBlock);
            reference.processSamplesDown(theirBlock);
            for (int channel = 0; channel < numChannels; ++channel)
                for (int i = 0; i < numSamples; ++i)
                    ASSERT_NEAR(ours.getSample(channel, i), theirs.getSample(channel, i), tolerance)
                        << "down, block " << block << " channel " << channel << " sample " << i;
        }
    }
}

// A unit impulse up comes out as the up filter's taps, doubled for the zeros stuffed in between, across
// blocks of odd sizes; then silence.
TEST_P(HalfBandOversamplerBuild, UpsamplesAnImpulseIntoTheDoubledFilter)
{
    const auto& taps = upTaps();
    HalfBandOversampler oversampler;
    oversampler.prepare(1, 64);
    juce::AudioBuffer<double> buffer(1, 64);

    int position = 0; // at the doubled rate
    for (const int numSamples : {5, 13, 64, 1, 40})
    {
        buffer.clear();
        if (position == 0)
            buffer.setSample(0, 0, 1.0);
        auto block = blockOf(buffer, 1, numSamples);
        const auto up = oversampler.processSamplesUp(block);
        ASSERT_EQ(up.getNumSamples(), static_cast<size_t>(2 * numSamples));
        for (int i = 0; i < 2 * numSamples; ++i, ++position)
        {
            const double expected =
                position < static_cast<int>(taps.size()) ? 2.0 * taps[static_cast<size_t>(position)] : 0.0;
            ASSERT_NEAR(up.getSample(0, i), expected, 1e-16) << "at " << position;
        }
    }
    EXPECT_GT(position, static_cast<int>(taps.size()));
}

// An impulse at the doubled rate comes down as the down filter's taps at every other position:
// out[i] = taps[2i - p] for an impulse at p, on either lane, across blocks of odd sizes.
TEST_P(HalfBandOversamplerBuild, DownsamplesAnImpulseThroughEveryOtherTap)
{
    const auto& taps = downTaps();
    const int numTaps = static_cast<int>(taps.size());
    for (const int impulseAt : {0, 1, 6, 11})
    {
        HalfBandOversampler oversampler;
        oversampler.prepare(1, 32);
        juce::AudioBuffer<double> buffer(1, 32);

        int position = 0; // at the base rate
        for (const int numSamples : {7, 3, 17, 8, 32})
        {
            buffer.clear();
            auto block = blockOf(buffer, 1, numSamples);
            auto up = oversampler.processSamplesUp(block);
            up.clear();
            if (position == 0)
                up.setSample(0, impulseAt, 1.0);
            oversampler.processSamplesDown(block);

            for (int i = 0; i < numSamples; ++i, ++position)
            {
                const int tap = 2 * position - impulseAt;
                const double expected = tap >= 0 && tap < numTaps ? taps[static_cast<size_t>(tap)] : 0.0;
                ASSERT_NEAR(buffer.getSample(0, i), expected, 1e-16)
                    << "impulse at " << impulseAt << ", output " << position;
            }
        }
        EXPECT_GT(2 * position - impulseAt, numTaps);
    }
}

// A NaN (or infinity) in the input spoils the samples within the filters' reach, and no more: once it
// has left both filters' history, silence in gives silence out again, whatever sizes the blocks take.
TEST_P(HalfBandOversamplerBuild, ForgetsANonFiniteSampleOnceItHasPassed)
{
    for (const double bad :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
    {
        constexpr int maximumBlock = 64;
        HalfBandOversampler oversampler;
        oversampler.prepare(1, maximumBlock);
        juce::AudioBuffer<double> buffer(1, maximumBlock);

        buffer.clear();
        buffer.setSample(0, maximumBlock - 1, bad);
        auto first = blockOf(buffer, 1, maximumBlock);
        oversampler.processSamplesUp(first);
        oversampler.processSamplesDown(first);

        // Blocks a little shorter than the first leave its last samples just past their own ends.
        constexpr int blockSize = maximumBlock - 4;
        for (int block = 0; block < 8; ++block)
        {
            buffer.clear();
            auto silence = blockOf(buffer, 1, blockSize);
            const auto up = oversampler.processSamplesUp(silence);
            oversampler.processSamplesDown(silence);
            if (block < 3)
                continue; // the filters' reach: 60 samples up, then 40 down

            for (int i = 0; i < 2 * blockSize; ++i)
                ASSERT_EQ(up.getSample(0, i), 0.0) << bad << ", block " << block << " up sample " << i;
            for (int i = 0; i < blockSize; ++i)
                ASSERT_EQ(buffer.getSample(0, i), 0.0) << bad << ", block " << block << " sample " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Builds, HalfBandOversamplerBuild,
                         testing::Values(Level::baseline, Level::avx2Fma, Level::avx512),
                         [](const testing::TestParamInfo<Level>& build)
                         { return std::string(InstructionSet::nameOf(build.param)); });

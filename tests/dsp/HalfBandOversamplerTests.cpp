#include "dsp/HalfBandOversampler.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
juce::dsp::Oversampling<double> frameworkOversampler(size_t numChannels)
{
    return juce::dsp::Oversampling<double>(
        numChannels, 1, juce::dsp::Oversampling<double>::filterHalfBandFIREquiripple, true, false);
}
} // namespace

TEST(HalfBandOversampler, ReportsTheFrameworksLatency)
{
    HalfBandOversampler oversampler;
    auto reference = frameworkOversampler(2);
    EXPECT_EQ(oversampler.getLatencyInSamples(), 49.0);
    EXPECT_EQ(oversampler.getLatencyInSamples(), reference.getLatencyInSamples());
}

// Blocks of changing size, with the up-sampled samples changed in between as the bands do, and a
// reset half way: every sample up and down equals the framework's.
TEST(HalfBandOversampler, GivesTheFrameworksSamplesBitForBit)
{
    constexpr int maximumBlock = 300;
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

            const int numSamples = 1 + random.nextInt(maximumBlock);
            for (int channel = 0; channel < numChannels; ++channel)
                for (int i = 0; i < numSamples; ++i)
                {
                    const double x = random.nextDouble() * 2.0 - 1.0;
                    ours.setSample(channel, i, x);
                    theirs.setSample(channel, i, x);
                }

            juce::dsp::AudioBlock<double> ourBlock(ours.getArrayOfWritePointers(),
                                                   static_cast<size_t>(numChannels),
                                                   static_cast<size_t>(numSamples));
            juce::dsp::AudioBlock<double> theirBlock(theirs.getArrayOfWritePointers(),
                                                     static_cast<size_t>(numChannels),
                                                     static_cast<size_t>(numSamples));
            auto ourUp = oversampler.processSamplesUp(ourBlock);
            auto theirUp = reference.processSamplesUp(theirBlock);
            ASSERT_EQ(ourUp.getNumSamples(), theirUp.getNumSamples());
            ASSERT_EQ(ourUp.getNumChannels(), static_cast<size_t>(numChannels));

            for (size_t channel = 0; channel < ourUp.getNumChannels(); ++channel)
                for (size_t i = 0; i < ourUp.getNumSamples(); ++i)
                {
                    ASSERT_EQ(ourUp.getSample(static_cast<int>(channel), static_cast<int>(i)),
                              theirUp.getSample(static_cast<int>(channel), static_cast<int>(i)))
                        << "up, block " << block << " channel " << channel << " sample " << i;
                    const double changed =
                        std::tanh(3.0 * theirUp.getSample(static_cast<int>(channel), static_cast<int>(i)));
                    ourUp.setSample(static_cast<int>(channel), static_cast<int>(i), changed);
                    theirUp.setSample(static_cast<int>(channel), static_cast<int>(i), changed);
                }

            oversampler.processSamplesDown(ourBlock);
            reference.processSamplesDown(theirBlock);
            for (int channel = 0; channel < numChannels; ++channel)
                for (int i = 0; i < numSamples; ++i)
                    ASSERT_EQ(ours.getSample(channel, i), theirs.getSample(channel, i))
                        << "down, block " << block << " channel " << channel << " sample " << i;
        }
    }
}

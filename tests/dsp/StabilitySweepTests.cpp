/*
 * Runs every model at each host sample rate, with extreme settings, on deterministic noise and on
 * a unit impulse. Each model is fed 24 blocks of 512 samples through a shared helper that records
 * the largest output magnitude. Any non-finite sample makes that result infinity, so a single
 * bound check catches both blow-up and NaN. The band models also toggle ramping and receive timer
 * calls between blocks. They run both per block and per sample, so both code paths are swept.
 */
#include "dsp/BandModel.h"
#include "dsp/DualTapDelayLine.h"
#include "dsp/GainRamp.h"
#include "dsp/MultiModeFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace
{
// Every model at every rate a host may run it at, with its most extreme settings, on noise and on an
// impulse: nothing may turn non-finite or grow without bound.
constexpr double hostRates[] = {22050.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0};
// 24 blocks of 512 give 12288 samples per run.
constexpr int blockSize = 512;
constexpr int numBlocks = 24;
constexpr double bound = 1000.0;

struct Signal
{
    const char* name;
    std::function<double(int channel, int index)> sample;
};

// The noise reseeds a generator from the sample index and channel for every sample. Each run and
// each model therefore sees the same values, in the range [-1, 1).
const Signal signals[] = {
    {"noise", [](int channel, int index)
     { return juce::Random(static_cast<juce::int64>(index * 2 + channel)).nextDouble() * 2.0 - 1.0; }},
    {"impulse", [](int, int index) { return index == 0 ? 1.0 : 0.0; }},
};

using BlockProcessor = std::function<void(juce::AudioBuffer<double>&, int blockIndex)>;

// Runs the signal through in blocks and returns the largest magnitude seen (infinity when any sample is
// not finite).
double largestOutput(const Signal& signal, int numChannels, const BlockProcessor& processBlock)
{
    juce::AudioBuffer<double> block(numChannels, blockSize);
    double largest = 0.0;
    for (int b = 0; b < numBlocks; ++b)
    {
        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < blockSize; ++i)
                block.setSample(c, i, signal.sample(c, b * blockSize + i));
        processBlock(block, b);
        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < blockSize; ++i)
            {
                const double y = block.getSample(c, i);
                // A non-finite sample sets the result to infinity, and std::max keeps it there for
                // the remaining samples.
                largest = std::isfinite(y) ? std::max(largest, std::abs(y))
                                           : std::numeric_limits<double>::infinity();
            }
    }
    return largest;
}

class StabilitySweep : public ::testing::TestWithParam<double>
{
};

TEST_P(StabilitySweep, BandModelsStayFinite)
{
    const double rate = GetParam();
    struct Setting
    {
        int mode;
        double frequency;
        double q;
        double amount;
    };
    // Table extremes: the highest shelf and peak frequencies (above half of the lower rates), the
    // transformer high-pass, the smallest and largest Q, the largest boost and cut.
    const Setting settings[] = {
        {2, 39878.01, 0.0522, 0.1803}, {2, 923.18, 0.0522, -0.0507}, {3, 1020.0, 0.0731, 0.197},
        {3, 25000.0, 0.0731, -0.153},  {5, 25000.0, 1.24, 2.895},    {5, 39878.01, 0.0522, -2.25},
        {5, 20.0, 2.2, 2.895},         {1, 13.59, 0.44, 1.0},        {1, 39878.01, 0.0522, 1.0},
        {5, 16000.0, 2.2, 1.377},
    };

    for (const auto& setting : settings)
        for (const bool oversampledPath : {false, true})
            for (const auto& signal : signals)
            {
                // A fresh model for each case, so no state from one setting leaks into the next.
                BandModel<double> model("Sweep");
                model.setMode(setting.mode);
                model.setFrequency(setting.frequency);
                model.setQ(setting.q);
                model.prepare({rate, blockSize, 2});
                model.setGainDecibels(-5.65);
                model.setDriftPercent(2.4);
                model.setDriftScale(setting.amount);

                const double largest = largestOutput(
                    signal, 2,
                    [&](juce::AudioBuffer<double>& block, int blockIndex)
                    {
                        // Ramping is on for blocks 0 and 1 and off for blocks 2 and 3 of every
                        // four, so both modes and their switches are exercised.
                        model.setUseRamp(blockIndex % 4 < 2);
                        // Calls the model's timer callback with its own id once per block, so
                        // timed updates happen during the run.
                        model.timerCallback(model.getTimerId());
                        if (!oversampledPath)
                        {
                            model.process(block);
                            return;
                        }
                        // The per-sample path takes samples in time order and interleaves the
                        // channels.
                        for (int i = 0; i < block.getNumSamples(); ++i)
                            for (int c = 0; c < 2; ++c)
                                block.setSample(c, i, model.processSample(c, block.getSample(c, i)));
                    });
                EXPECT_LT(largest, bound)
                    << "mode " << setting.mode << " at " << setting.frequency << " Hz, Q " << setting.q
                    << ", " << signal.name << (oversampledPath ? ", per sample" : ", per block");
            }
}

TEST_P(StabilitySweep, GainRampsAndDelayStayFinite)
{
    const double rate = GetParam();
    for (const auto& signal : signals)
    {
        GainRamp ramp;
        // Starting at the full gain means the first block is already scaled by about 63.
        ramp.setGainImmediately(63.0957f); // +36 dB of bias pre-gain
        const double rampLargest =
            largestOutput(signal, 2,
                          [&](juce::AudioBuffer<double>& block, int blockIndex)
                          {
                              // The target alternates between 0 and the full gain every block.
                              // With input no louder than 1, any output of 64 or more means the
                              // ramp overshot.
                              ramp.setTargetGain(blockIndex % 2 == 0 ? 0.0f : 63.0957f);
                              ramp.process(block);
                          });
        EXPECT_LT(rampLargest, 64.0) << signal.name;

        DualTapDelayLine delay(500);
        delay.prepare({rate, blockSize, 2});
        delay.setDelay(49.0, -1);
        const double delayLargest =
            largestOutput(signal, 2, [&](juce::AudioBuffer<double>& block, int) { delay.process(block); });
        // The delay output must never exceed the input peak of 1.
        EXPECT_LE(delayLargest, 1.0) << signal.name;
    }
}

TEST_P(StabilitySweep, FortyKilohertzSectionStaysFinite)
{
    const double rate = GetParam();
    // Cut-offs from 10 Hz up to 1 MHz, far above half of any rate here, with Q from 0.1 to 10.
    const std::pair<float, float> settings[] = {
        {40000.0f, 0.707f}, {1.0e6f, 0.1f}, {1.0e6f, 10.0f}, {10.0f, 10.0f}, {10.0f, 0.1f}};
    for (const auto& [frequency, q] : settings)
        for (const auto& signal : signals)
        {
            MultiModeFilter section;
            section.prepare({rate, blockSize, 2});
            section.setQ(q);
            section.setFrequency(frequency);
            const double largest = largestOutput(
                signal, 2, [&](juce::AudioBuffer<double>& block, int) { section.process(block); });
            EXPECT_LT(largest, bound) << frequency << " Hz, Q " << q << ", " << signal.name;
        }
}

INSTANTIATE_TEST_SUITE_P(HostRates, StabilitySweep, ::testing::ValuesIn(hostRates),
                         [](const auto& paramInfo)
                         { return std::to_string(static_cast<int>(paramInfo.param)) + "Hz"; });
} // namespace

// The processor's block paths (vectorised curves, paired band recursions, each build of the kernels)
// against the plain per-sample chain they replaced: over a table of settings the two must stay within
// -120 dBFS of each other at every sample, far below anything audible and far above the rounding
// that reordered double arithmetic leaves.

#include "ProcessorTestSupport.h"
#include "dsp/InstructionSet.h"
#include "dsp/ScopedRandomSequence.h"
#include "tests/support/ReferenceChain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace processor_test;

namespace
{
constexpr int preparedBlockSize = 512;
constexpr double tolerance = 1.0e-6; // -120 dBFS

// One voicing of every control that reaches the chain.
struct Voicing
{
    const char* name;
    std::array<float, 4> gains;       // L, LM, MH, H steps -5 .. 5
    std::array<float, 4> frequencies; // steps 0 .. 6
    float lowShape, highShape;        // 0 shelf, 1 peak
    float eqMultiplier;               // steps 0 .. 2
    float bias;                       // dB
    float smooth;
    float hpf, lpf;
    float polarity;
    float output; // dB
};

const std::vector<Voicing>& voicings()
{
    static const std::vector<Voicing> table{
        {"flat", {0, 0, 0, 0}, {0, 0, 0, 0}, 1, 1, 2, 0.0f, 0, 0, 4, 0, 0.0f},
        {"shelvesBiasUp", {5, -5, 3, -2}, {0, 2, 4, 6}, 0, 0, 2, 36.0f, 0, 1, 3, 0, 12.0f},
        {"peaksBiasDownSmooth", {-5, 4, -3, 5}, {6, 5, 1, 0}, 1, 1, 0, -36.0f, 1, 0, 4, 1, -6.0f},
        {"mixedHalfMultiplier", {2, -1, 1, -4}, {3, 3, 3, 3}, 0, 1, 1, 12.5f, 1, 4, 0, 0, 3.0f},
        {"lowShelfHighPeak", {-4, 5, 5, 4}, {1, 6, 2, 5}, 1, 0, 2, -7.25f, 0, 2, 2, 0, -12.0f},
    };
    return table;
}

struct SoundCase
{
    double rate;
    int numChannels;
    bool oversampling;
    size_t voicing;
    InstructionSet::Level build; // the kernels' build the block paths run on
};

std::string caseName(const testing::TestParamInfo<SoundCase>& info)
{
    const auto& c = info.param;
    return std::string(voicings()[c.voicing].name) + "_" + std::to_string(static_cast<int>(c.rate)) + "Hz_" +
           (c.numChannels == 1 ? "mono" : "stereo") + (c.oversampling ? "_os" : "_noOs") +
           "_" + InstructionSet::nameOf(c.build);
}

// Every build this processor can run, from the baseline up.
std::vector<InstructionSet::Level> buildsOfThisProcessor()
{
    std::vector<InstructionSet::Level> builds{InstructionSet::Level::baseline};
    if (InstructionSet::processorHasAvx2Fma())
        builds.push_back(InstructionSet::Level::avx2Fma);
    if (InstructionSet::processorHasAvx512())
        builds.push_back(InstructionSet::Level::avx512);
    return builds;
}

std::vector<SoundCase> soundCases()
{
    std::vector<SoundCase> cases;
    for (const auto build : buildsOfThisProcessor())
        for (size_t voicing = 0; voicing < voicings().size(); ++voicing)
            for (const double rate : {44100.0, 48000.0, 96000.0})
                for (const int numChannels : {1, 2})
                    for (const bool oversampling : {true, false})
                        cases.push_back({rate, numChannels, oversampling, voicing, build});
    return cases;
}

void applyVoicing(PluginProcessor& processor, const Voicing& v, bool oversampling)
{
    setParameter(processor, kOversamplingId, oversampling ? 1.0f : 0.0f);
    setParameter(processor, kEqMultId, v.eqMultiplier);
    setParameter(processor, kLowShapeId, v.lowShape);
    setParameter(processor, kHighShapeId, v.highShape);
    const std::array<const juce::String*, 4> gainIds{&kLowGainId, &kLowMidGainId, &kMidHighGainId,
                                                     &kHighGainId};
    const std::array<const juce::String*, 4> frequencyIds{&kLowFreqId, &kLowMidFreqId, &kMidHighFreqId,
                                                          &kHighFreqId};
    for (size_t band = 0; band < 4; ++band)
    {
        setParameter(processor, *frequencyIds[band], v.frequencies[band]);
        setParameter(processor, *gainIds[band], v.gains[band]);
    }
    setParameter(processor, kBiasId, v.bias);
    setParameter(processor, kBoostEngineId, v.smooth);
    setParameter(processor, kHpfId, v.hpf);
    setParameter(processor, kLpfId, v.lpf);
    setParameter(processor, kPolarityId, v.polarity);
    setParameter(processor, kOutputId, v.output);
}

// Two different channels: a rising sweep with noise, loud enough in its middle third to drive every
// saturation stage into its curve.
std::vector<std::vector<float>> testSignal(double rate, int numChannels, int numSamples)
{
    juce::Random random(0x5a11);
    std::vector<std::vector<float>> channels(static_cast<size_t>(numChannels),
                                             std::vector<float>(static_cast<size_t>(numSamples)));
    for (int channel = 0; channel < numChannels; ++channel)
    {
        double phase = 0.25 * channel;
        for (int i = 0; i < numSamples; ++i)
        {
            const double position = static_cast<double>(i) / numSamples;
            const double frequency = 40.0 * std::pow(400.0, position) * (1.0 + 0.3 * channel);
            phase += frequency / rate;
            const double level = position > 0.33 && position < 0.66 ? 0.95 : 0.3;
            const double noise = 0.05 * (random.nextDouble() * 2.0 - 1.0);
            channels[static_cast<size_t>(channel)][static_cast<size_t>(i)] =
                static_cast<float>(level * std::sin(2.0 * pi * phase) + noise);
        }
    }
    return channels;
}

using BlockRunner = std::function<void(PluginProcessor&, juce::AudioBuffer<float>&)>;

// Builds a processor from a fixed drift sequence, plays the signal in blocks of changing size with
// drift draws and parameter moves between them, and returns every output sample.
std::vector<std::vector<float>> render(const SoundCase& c, const BlockRunner& runBlock)
{
    const ScopedRandomSequence drift({0, 9999, 4321, 777, 5000, 123, 8888, 2500});
    auto processor = makeProcessor(c.rate, preparedBlockSize, c.numChannels == 1);
    const auto& voicing = voicings()[c.voicing];
    applyVoicing(*processor, voicing, c.oversampling);

    const int numSamples = static_cast<int>(c.rate * 0.1);
    const auto input = testSignal(c.rate, c.numChannels, numSamples);
    auto output = input;

    const std::array<int, 8> blockSizes{512, 64, 300, 1, 512, 200, 37, 512};
    juce::AudioBuffer<float> buffer;
    int start = 0;
    for (int blockIndex = 0; start < numSamples; ++blockIndex)
    {
        const int count =
            std::min(blockSizes[static_cast<size_t>(blockIndex) % blockSizes.size()], numSamples - start);
        buffer.setSize(c.numChannels, count, false, false, true);
        for (int channel = 0; channel < c.numChannels; ++channel)
            buffer.copyFrom(channel, 0, input[static_cast<size_t>(channel)].data() + start, count);

        runBlock(*processor, buffer);

        for (int channel = 0; channel < c.numChannels; ++channel)
            std::copy(buffer.getReadPointer(channel), buffer.getReadPointer(channel) + count,
                      output[static_cast<size_t>(channel)].begin() + start);
        start += count;

        // A fresh drift draw in every model, and moves of BIAS, output and one band.
        if (blockIndex == 3 || blockIndex == 9)
            for (auto* model : {&processor->lowBand, &processor->lowMidBand, &processor->midHighBand,
                                &processor->highBand, &processor->txtrModel, &processor->txhpModel})
                model->timerCallback(model->getTimerId());
        if (blockIndex == 5)
        {
            setParameter(*processor, kBiasId, -voicing.bias * 0.5f);
            setParameter(*processor, kOutputId, voicing.output * 0.5f);
            setParameter(*processor, kMidHighGainId, voicing.gains[2] > 0 ? -3.0f : 3.0f);
        }
    }
    return output;
}

class FastChainSound : public testing::TestWithParam<SoundCase>
{
protected:
    void TearDown() override { InstructionSet::removeLimit(); }
};

TEST_P(FastChainSound, StaysWithinMinus120DbfsOfThePerSampleChain)
{
    const auto& c = GetParam();

    const auto reference = render(c, [](PluginProcessor& processor, juce::AudioBuffer<float>& buffer)
                                  { ReferenceChain::processBlock(processor, buffer); });

    InstructionSet::limitTo(c.build);
    juce::MidiBuffer midi;
    const auto fast = render(c, [&midi](PluginProcessor& processor, juce::AudioBuffer<float>& buffer)
                             { processor.processBlock(buffer, midi); });
    InstructionSet::removeLimit();

    double peak = 0.0;
    for (size_t channel = 0; channel < reference.size(); ++channel)
    {
        double worst = 0.0;
        size_t worstIndex = 0;
        for (size_t i = 0; i < reference[channel].size(); ++i)
        {
            peak = std::max(peak, std::abs(static_cast<double>(reference[channel][i])));
            const double difference =
                std::abs(static_cast<double>(fast[channel][i]) - static_cast<double>(reference[channel][i]));
            if (!(difference <= worst))
            {
                worst = difference;
                worstIndex = i;
            }
        }
        EXPECT_LE(worst, tolerance) << "channel " << channel << ", sample " << worstIndex << ": reference "
                                    << reference[channel][worstIndex] << ", fast "
                                    << fast[channel][worstIndex];
    }
    // The comparison means something only when the chain passes the signal.
    EXPECT_GT(peak, 0.05);
}

INSTANTIATE_TEST_SUITE_P(SettingsTable, FastChainSound, testing::ValuesIn(soundCases()), caseName);

// The limit that the table uses really changes the build that runs, where there is a choice.
TEST(InstructionSetChoice, TheLimitCapsTheBuildThatRuns)
{
    using Level = InstructionSet::Level;
    for (const auto limit : {Level::baseline, Level::avx2Fma, Level::avx512})
    {
        InstructionSet::limitTo(limit);
        EXPECT_EQ(InstructionSet::active(), std::min(limit, InstructionSet::highest()))
            << InstructionSet::nameOf(limit);
    }
    InstructionSet::forceBaseline(true);
    EXPECT_FALSE(InstructionSet::useAvx2Fma());
    EXPECT_FALSE(InstructionSet::useAvx512());
    InstructionSet::removeLimit();
    EXPECT_EQ(InstructionSet::active(), InstructionSet::highest());
    EXPECT_EQ(InstructionSet::useAvx2Fma(), InstructionSet::processorHasAvx2Fma());
}
} // namespace

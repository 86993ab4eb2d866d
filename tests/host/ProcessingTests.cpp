#include "tests/host/BuiltPlugin.h"
#include "tests/host/HostedAudio.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using Format = BuiltPlugin::Format;

constexpr double sampleRates[] = {22050.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0};
constexpr int blockSizes[] = {1, 7, 64, 512, 1024, 4096};

// -100 dBFS: what may still move in the output once the plug-in has had time to fall silent. The
// transformer models' low-frequency roll-off rings out over a few hundred milliseconds.
constexpr float silentMovement = 1.0e-5f;

// -60 dBFS: a constant offset that a level meter would show. The saturation stages' DC trackers
// can leave a much smaller one after a signal, which a re-prepare's reset filters then pass on as
// a step; DcOffsetTest below holds that offset to an inaudible bound.
constexpr float visibleOffset = 1.0e-3f;

int samplesIn(double seconds, double sampleRate)
{
    return static_cast<int>(std::ceil(seconds * sampleRate));
}

std::string nameOfFormat(const ::testing::TestParamInfo<Format>& info)
{
    return BuiltPlugin::formatName(info.param).toStdString();
}

void expectSilent(const juce::AudioBuffer<float>& audio, int startSample, int numSamples, float movementLimit,
                  const char* where)
{
    const auto left = HostedAudio::residual(audio, startSample, numSamples);
    EXPECT_LE(left.movement, movementLimit) << where;
    EXPECT_LE(left.offset, visibleOffset) << where;
}

void expectUsable(const juce::AudioBuffer<float>& audio)
{
    const auto unusable = HostedAudio::findUnusableSample(audio);
    EXPECT_FALSE(unusable.has_value()) << *unusable;
}

struct ProcessingCase
{
    Format format;
    int numChannels;
    bool releaseBetweenPrepares;
};

std::string nameOfCase(const ::testing::TestParamInfo<ProcessingCase>& info)
{
    return BuiltPlugin::formatName(info.param.format).toStdString() +
           (info.param.numChannels == 1 ? "Mono" : "Stereo") +
           (info.param.releaseBetweenPrepares ? "Released" : "Reprepared");
}

class HostedProcessingTest : public ::testing::TestWithParam<ProcessingCase>
{
protected:
    void SetUp() override
    {
        juce::String error;
        instance = BuiltPlugin::instantiate(GetParam().format, 44100.0, 512, error);
        ASSERT_NE(instance, nullptr) << error;
        ASSERT_TRUE(HostedAudio::useChannels(*instance, GetParam().numChannels));
    }

    BuiltPlugin::Instance instance;
};

class HostedFormatTest : public ::testing::TestWithParam<Format>
{
protected:
    BuiltPlugin::Instance load()
    {
        juce::String error;
        auto loaded = BuiltPlugin::instantiate(GetParam(), 44100.0, 512, error);
        EXPECT_NE(loaded, nullptr) << error;
        return loaded;
    }

    // The plug-in's Bypass reaches it with the next block; VST3 and LV2 hosts both deliver
    // parameter changes with the audio.
    static void switchBypass(juce::AudioPluginInstance& instance, bool on)
    {
        BuiltPlugin::findParameter(instance, expectedParameter("kx_zelk_bypass_btn"))
            ->setValue(on ? 1.0f : 0.0f);
        juce::AudioBuffer<float> empty(instance.getTotalNumOutputChannels(), 0);
        HostedAudio::processBlock(instance, empty, 0, 0);
    }
};

// Bypass on: the output is the input delayed by the latency, exactly. Returns the first sample
// where it is not, or -1.
int firstSampleNotDelayedBy(const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output,
                            int latency)
{
    for (int channel = 0; channel < output.getNumChannels(); ++channel)
        for (int i = 0; i < output.getNumSamples(); ++i)
        {
            const auto expected = i >= latency ? input.getSample(channel, i - latency) : 0.0f;
            if (output.getSample(channel, i) != expected)
                return i;
        }
    return -1;
}
} // namespace

// Silence, a burst of noise and silence again at every rate and block size a host may choose,
// with the rate changing under the same instance as when a user switches the project's rate.
TEST_P(HostedProcessingTest, EveryRateAndBlockSizeGivesCleanOutputThatFallsSilent)
{
    juce::Random random(0x5eed0001);

    for (const auto sampleRate : sampleRates)
    {
        for (const auto blockSize : blockSizes)
        {
            SCOPED_TRACE(juce::String(sampleRate) + " Hz, blocks of " + juce::String(blockSize));
            if (GetParam().releaseBetweenPrepares)
                instance->releaseResources();
            instance->prepareToPlay(sampleRate, blockSize);

            const int leadIn = samplesIn(0.02, sampleRate);
            const int burst = samplesIn(0.1, sampleRate);
            const int fadeOut = samplesIn(0.4, sampleRate);
            const int tail = samplesIn(0.1, sampleRate);

            juce::AudioBuffer<float> audio(GetParam().numChannels, leadIn + burst + fadeOut + tail);
            audio.clear();
            HostedAudio::fillNoise(audio, leadIn, burst, 0.5f, random);
            HostedAudio::process(*instance, audio, blockSize);

            expectUsable(audio);
            EXPECT_GT(HostedAudio::peak(audio, leadIn, burst), 0.05f) << "the burst must come through";

            // Nothing of an earlier rate's signal may come out after a prepare.
            expectSilent(audio, 0, leadIn, visibleOffset, "before the burst");
            expectSilent(audio, leadIn + burst + fadeOut, tail, silentMovement,
                         "from 400 ms after the burst");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, HostedProcessingTest,
    ::testing::Values(ProcessingCase{Format::vst3, 1, false}, ProcessingCase{Format::vst3, 1, true},
                      ProcessingCase{Format::vst3, 2, false}, ProcessingCase{Format::vst3, 2, true},
                      // JUCE's LV2 wrapper exports the stereo layout only.
                      ProcessingCase{Format::lv2, 2, false}, ProcessingCase{Format::lv2, 2, true}),
    nameOfCase);

// Hosts send blocks of no samples (to pass parameter changes, or when a loop point falls on a
// block boundary); they must leave the audio around them intact.
TEST_P(HostedFormatTest, EmptyBlocksBetweenBlocksLeaveTheDelayedSignalIntact)
{
    constexpr int blockSize = 256;
    const auto instance = load();
    ASSERT_NE(instance, nullptr);
    instance->prepareToPlay(48000.0, blockSize);
    switchBypass(*instance, true);

    juce::Random random(0x5eed0002);
    juce::AudioBuffer<float> input(2, blockSize * 40);
    HostedAudio::fillNoise(input, 0, input.getNumSamples(), 0.5f, random);
    juce::AudioBuffer<float> output(input);

    juce::AudioBuffer<float> empty(2, 0);
    HostedAudio::process(*instance, output, blockSize,
                         [&](int)
                         {
                             HostedAudio::processBlock(*instance, empty, 0, 0);
                             HostedAudio::processBlock(*instance, empty, 0, 0);
                         });

    ASSERT_TRUE(HostedAudio::dispatchMessagesUntil([&] { return instance->getLatencySamples() > 0; }, 2000));
    EXPECT_EQ(firstSampleNotDelayedBy(input, output, instance->getLatencySamples()), -1)
        << "latency " << instance->getLatencySamples();
}

TEST_P(HostedFormatTest, EmptyBlocksAloneAreHarmless)
{
    const auto instance = load();
    ASSERT_NE(instance, nullptr);

    // Before any prepare, then prepared, then with the chain running.
    juce::AudioBuffer<float> empty(2, 0);
    HostedAudio::processBlock(*instance, empty, 0, 0);
    instance->prepareToPlay(44100.0, 64);
    for (int i = 0; i < 100; ++i)
        HostedAudio::processBlock(*instance, empty, 0, 0);

    juce::Random random(0x5eed0003);
    juce::AudioBuffer<float> audio(2, 4410);
    HostedAudio::fillNoise(audio, 0, audio.getNumSamples(), 0.5f, random);
    HostedAudio::process(*instance, audio, 64,
                         [&](int) { HostedAudio::processBlock(*instance, empty, 0, 0); });
    expectUsable(audio);
    EXPECT_GT(HostedAudio::peak(audio, 2205, 2205), 0.05f);
}

INSTANTIATE_TEST_SUITE_P(Formats, HostedFormatTest, ::testing::Values(Format::vst3, Format::lv2),
                         nameOfFormat);

// A host may send more samples than it announced in prepareToPlay. JUCE's LV2 wrapper grows its
// buffer and hands such blocks on; the VST3 protocol forbids them (numSamples may not exceed
// maxSamplesPerBlock, and JUCE's VST3 wrapper copies into a buffer of that size), so they are
// tested through LV2.
class LargerBlocksTest : public ::testing::TestWithParam<int>
{
};

TEST_P(LargerBlocksTest, ThanPreparedAreProcessedWhole)
{
    constexpr int preparedSize = 64;
    const int blockSize = GetParam();

    juce::String error;
    const auto instance = BuiltPlugin::instantiate(Format::lv2, 48000.0, preparedSize, error);
    ASSERT_NE(instance, nullptr) << error;
    instance->prepareToPlay(48000.0, preparedSize);

    juce::Random random(0x5eed0004);
    juce::AudioBuffer<float> input(2, blockSize * 8);
    HostedAudio::fillNoise(input, 0, input.getNumSamples(), 0.5f, random);

    // Bypass on: the dry path must delay every sample of the long blocks by exactly the latency.
    BuiltPlugin::findParameter(*instance, expectedParameter("kx_zelk_bypass_btn"))->setValue(1.0f);
    juce::AudioBuffer<float> bypassed(input);
    HostedAudio::process(*instance, bypassed, blockSize);
    EXPECT_EQ(firstSampleNotDelayedBy(input, bypassed, instance->getLatencySamples()), -1)
        << "latency " << instance->getLatencySamples();

    // Bypass off: the whole chain on long blocks, no sample left unprocessed at the block ends.
    BuiltPlugin::findParameter(*instance, expectedParameter("kx_zelk_bypass_btn"))->setValue(0.0f);
    juce::AudioBuffer<float> processed(input);
    HostedAudio::process(*instance, processed, blockSize);
    expectUsable(processed);
    for (int start = blockSize; start < processed.getNumSamples(); start += blockSize)
        EXPECT_GT(HostedAudio::peak(processed, start - 32, 64), 0.05f) << "around sample " << start;
}

INSTANTIATE_TEST_SUITE_P(Lv2, LargerBlocksTest, ::testing::Values(65, 512, 4096));

// After a signal, silence in gives an output with no offset a listener could hear once the tails
// have died away. It is not exactly zero: the saturation stages' DC trackers are updated in single
// precision on purpose (that rounding is part of the sound), and once the step
// (1 - pole) * (target - state) falls below half a float step of the state the state stops just
// short of its target. The output keeps a constant offset of about -100 dBFS at 44.1 kHz and up to
// -78 dBFS at 192 kHz, where the pole is closer to 1. What must hold is that it stays far below
// hearing and below a meter's floor at every rate.
class DcOffsetTest : public ::testing::TestWithParam<std::tuple<Format, double>>
{
};

// -70 dBFS: a constant offset no listener hears and no level meter in the plug-in shows.
constexpr float inaudibleOffset = 3.16e-4f;

TEST_P(DcOffsetTest, StaysInaudibleHalfASecondAfterTheSignal)
{
    const auto [format, sampleRate] = GetParam();
    juce::String error;
    const auto instance = BuiltPlugin::instantiate(format, sampleRate, 512, error);
    ASSERT_NE(instance, nullptr) << error;
    instance->prepareToPlay(sampleRate, 512);

    const int burst = samplesIn(0.1, sampleRate);
    const int fadeOut = samplesIn(0.5, sampleRate);
    const int tail = samplesIn(0.1, sampleRate);
    juce::AudioBuffer<float> audio(2, burst + fadeOut + tail);
    audio.clear();
    juce::Random random(0x5eed0005);
    HostedAudio::fillNoise(audio, 0, burst, 0.5f, random);
    HostedAudio::process(*instance, audio, 512);

    const auto left = HostedAudio::residual(audio, burst + fadeOut, tail);
    EXPECT_LE(left.offset, inaudibleOffset);
    EXPECT_LE(left.movement, silentMovement);
}

INSTANTIATE_TEST_SUITE_P(Rates, DcOffsetTest,
                         ::testing::Combine(::testing::Values(Format::vst3, Format::lv2),
                                            ::testing::Values(44100.0, 96000.0, 192000.0)),
                         [](const auto& rate)
                         {
                             return BuiltPlugin::formatName(std::get<0>(rate.param)).toStdString() +
                                    std::to_string(static_cast<int>(std::get<1>(rate.param)));
                         });

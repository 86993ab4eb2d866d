#include "tests/host/BuiltPlugin.h"
#include "tests/host/HostedAudio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
using Format = BuiltPlugin::Format;

struct LatencyCase
{
    Format format;
    double sampleRate;
    bool oversamplingSwitch;
    // The half-band filters of the 2x oversampler have 119 and 79 taps: (118 + 78) / 2 samples at
    // the doubled rate, 49 at the host's. The bands run oversampled whenever the switch is on, and
    // always below 88.2 kHz.
    int expectedLatency;
};

std::string nameOfCase(const ::testing::TestParamInfo<LatencyCase>& info)
{
    return BuiltPlugin::formatName(info.param.format).toStdString() +
           std::to_string(static_cast<int>(info.param.sampleRate)) + "Hz" +
           (info.param.oversamplingSwitch ? "OsOn" : "OsOff");
}

class HostedLatencyTest : public ::testing::TestWithParam<LatencyCase>
{
protected:
    static constexpr int blockSize = 512;

    void SetUp() override
    {
        juce::String error;
        instance = BuiltPlugin::instantiate(GetParam().format, GetParam().sampleRate, blockSize, error);
        ASSERT_NE(instance, nullptr) << error;
        // After the prepare: JUCE's LV2 host builds a new instance there and restores into it the
        // port values the old one held, which a value set in between has not reached yet.
        instance->prepareToPlay(GetParam().sampleRate, blockSize);
        setParameter("kx_vorn_os_btn", GetParam().oversamplingSwitch ? 1.0f : 0.0f);
    }

    void setParameter(const char* id, float value)
    {
        BuiltPlugin::findParameter(*instance, expectedParameter(id))->setValue(value);
    }

    // The latency as the host knows it once the wrapper's notifications have arrived. The host
    // goes on playing silence meanwhile: a change applied on the audio thread is reported from the
    // plug-in's message thread, and an LV2 host reads it from a port written when a block runs.
    int reportedLatency(int measured)
    {
        juce::AudioBuffer<float> silence(2, blockSize);
        HostedAudio::dispatchMessagesUntil(
            [&]
            {
                silence.clear();
                HostedAudio::process(*instance, silence, blockSize);
                return instance->getLatencySamples() == measured;
            },
            2000);
        return instance->getLatencySamples();
    }

    juce::AudioBuffer<float> play(const juce::AudioBuffer<float>& input)
    {
        juce::AudioBuffer<float> output(input);
        HostedAudio::process(*instance, output, blockSize);
        return output;
    }

    void expectImpulseDelayedByTheReportedLatency()
    {
        constexpr int impulseAt = 1000;
        juce::AudioBuffer<float> input(2, 4 * blockSize);
        input.clear();
        input.setSample(0, impulseAt, 1.0f);
        input.setSample(1, impulseAt, -0.5f);
        const auto output = play(input);

        const auto* left = output.getReadPointer(0);
        const int measured =
            static_cast<int>(std::max_element(left, left + output.getNumSamples(),
                                              [](float a, float b) { return std::abs(a) < std::abs(b); }) -
                             left) -
            impulseAt;

        EXPECT_EQ(measured, GetParam().expectedLatency);
        EXPECT_EQ(reportedLatency(measured), measured);

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < output.getNumSamples(); ++i)
                ASSERT_EQ(output.getSample(channel, i),
                          i == impulseAt + measured ? input.getSample(channel, impulseAt) : 0.0f)
                    << "channel " << channel << ", sample " << i;
    }

    BuiltPlugin::Instance instance;
};
} // namespace

// With Bypass on the plug-in is its latency-matched dry path: an impulse comes out unchanged,
// exactly as many samples later as the host was told.
TEST_P(HostedLatencyTest, BypassedImpulseComesOutUnchangedAfterTheReportedLatency)
{
    setParameter("kx_zelk_bypass_btn", 1.0f);
    expectImpulseDelayedByTheReportedLatency();
}

// The host's own bypass button. In VST3 it is our Bypass: IN goes off with it, and one dry path
// serves both. In LV2 the host's "enabled" port bypasses through the same dry path and leaves IN
// alone, since the wrapper would otherwise set IN from that port before every block.
TEST_P(HostedLatencyTest, HostBypassPassesTheDryPathAfterTheReportedLatency)
{
    auto* hostBypass = instance->getBypassParameter();
    ASSERT_NE(hostBypass, nullptr);
    hostBypass->setValue(1.0f);

    expectImpulseDelayedByTheReportedLatency();

    const auto* ourBypass = BuiltPlugin::findParameter(*instance, expectedParameter("kx_zelk_bypass_btn"));
    EXPECT_EQ(ourBypass->getValue(), GetParam().format == Format::vst3 ? 1.0f : 0.0f);
}

// Processed at the default settings the chain colours the signal, so the delay is measured as the
// lag at which the output best matches the input: the peak of their cross-correlation over noise.
TEST_P(HostedLatencyTest, ProcessedNoiseLinesUpAtTheReportedLatency)
{
    const auto numSamples = static_cast<int>(GetParam().sampleRate * 0.5);
    juce::AudioBuffer<float> input(2, numSamples);
    juce::Random random(0x5eed0401);
    HostedAudio::fillNoise(input, 0, numSamples, 0.25f, random);
    const auto output = play(input);

    // Past the first tenth of a second, where the start-up glides still run.
    constexpr int maximumLag = 256;
    const auto settled = static_cast<int>(GetParam().sampleRate * 0.1);
    for (int channel = 0; channel < 2; ++channel)
    {
        SCOPED_TRACE("channel " + juce::String(channel));
        int bestLag = -1;
        double bestCorrelation = 0.0;
        for (int lag = 0; lag <= maximumLag; ++lag)
        {
            double correlation = 0.0;
            for (int i = settled; i < numSamples - maximumLag; ++i)
                correlation +=
                    static_cast<double>(input.getSample(channel, i)) * output.getSample(channel, i + lag);
            if (correlation > bestCorrelation)
            {
                bestCorrelation = correlation;
                bestLag = lag;
            }
        }

        EXPECT_EQ(bestLag, GetParam().expectedLatency);
        EXPECT_EQ(reportedLatency(bestLag), bestLag);
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, HostedLatencyTest,
                         ::testing::Values(LatencyCase{Format::vst3, 44100.0, true, 49},
                                           LatencyCase{Format::vst3, 44100.0, false, 49},
                                           LatencyCase{Format::vst3, 96000.0, true, 49},
                                           LatencyCase{Format::vst3, 96000.0, false, 0},
                                           LatencyCase{Format::lv2, 44100.0, true, 49},
                                           LatencyCase{Format::lv2, 44100.0, false, 49},
                                           LatencyCase{Format::lv2, 96000.0, true, 49},
                                           LatencyCase{Format::lv2, 96000.0, false, 0}),
                         nameOfCase);

// A host told of a new latency when the oversampling switch changes while playing. The host keeps
// playing while it waits: the plug-in reports from its message thread, and an LV2 host reads the
// latency from a port that the plug-in writes only when a block runs.
TEST(HostedLatency, FollowsTheOversamplingSwitchWhilePlaying)
{
    for (const auto format : {Format::vst3, Format::lv2})
    {
        SCOPED_TRACE(BuiltPlugin::formatName(format));
        juce::String error;
        const auto instance = BuiltPlugin::instantiate(format, 96000.0, 256, error);
        ASSERT_NE(instance, nullptr) << error;
        instance->prepareToPlay(96000.0, 256);
        auto* oversampling = BuiltPlugin::findParameter(*instance, expectedParameter("kx_vorn_os_btn"));

        juce::AudioBuffer<float> audio(2, 256);
        for (const auto& [switchOn, latency] :
             {std::pair{false, 0}, std::pair{true, 49}, std::pair{false, 0}})
        {
            oversampling->setValue(switchOn ? 1.0f : 0.0f);
            audio.clear();
            HostedAudio::process(*instance, audio, 256);
            EXPECT_TRUE(HostedAudio::dispatchMessagesUntil(
                [&]
                {
                    audio.clear();
                    HostedAudio::process(*instance, audio, 256);
                    return instance->getLatencySamples() == latency;
                },
                2000))
                << "switch " << switchOn << ": reported " << instance->getLatencySamples();
        }
    }
}

// An offline render through LV2 at 96 kHz with oversampling switched off before the first block:
// the switch arrives as a patch message on the audio thread, and the host reads the latency from
// the plug-in's port after every block. It must read 0 after the very first block, with no message
// loop running, and the impulse in that block must come out where it went in: a host that still
// read 49 would shift the whole render by 49 samples.
TEST(HostedLatency, Lv2ReportsTheSwitchAfterTheFirstBlockOfAnOfflineRender)
{
    constexpr double sampleRate = 96000.0;
    constexpr int blockSize = 512;
    constexpr int impulseAt = 100;
    juce::String error;
    const auto instance = BuiltPlugin::instantiate(Format::lv2, sampleRate, blockSize, error);
    ASSERT_NE(instance, nullptr) << error;
    instance->setNonRealtime(true);
    instance->prepareToPlay(sampleRate, blockSize);
    BuiltPlugin::findParameter(*instance, expectedParameter("kx_vorn_os_btn"))->setValue(0.0f);

    juce::AudioBuffer<float> audio(2, static_cast<int>(sampleRate));
    audio.clear();
    audio.setSample(0, impulseAt, 1.0f);
    audio.setSample(1, impulseAt, 1.0f);

    HostedAudio::processBlock(*instance, audio, 0, blockSize);
    EXPECT_EQ(instance->getLatencySamples(), 0);
    for (int start = blockSize; start < audio.getNumSamples(); start += blockSize)
        HostedAudio::processBlock(*instance, audio, start,
                                  juce::jmin(blockSize, audio.getNumSamples() - start));
    EXPECT_EQ(instance->getLatencySamples(), 0);

    // The chain colours the impulse (its filters spread it over a few samples), so its largest
    // sample is looked for near where it went in rather than compared exactly.
    for (int channel = 0; channel < 2; ++channel)
    {
        const auto* samples = audio.getReadPointer(channel);
        const auto* loudest = std::max_element(samples, samples + audio.getNumSamples(),
                                               [](float a, float b) { return std::abs(a) < std::abs(b); });
        const auto delay = static_cast<int>(loudest - samples) - impulseAt;
        EXPECT_GE(delay, 0) << "channel " << channel;
        EXPECT_LE(delay, 2) << "channel " << channel;
    }
}

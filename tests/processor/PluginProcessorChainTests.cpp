#include "ProcessorTestSupport.h"
#include "dsp/ScopedRandomSequence.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>
#include <functional>
#include <thread>

using namespace processor_test;

namespace
{
constexpr int blockSize = 512;
constexpr double inputLevel = 0.01;

// Gain of the whole processor at one frequency, after the chain has settled, with the drift
// held at its set value.
double measuredGain(double rate, double frequency, const std::function<void(PluginProcessor&)>& setUp,
                    bool oversampling = true)
{
    const ScopedRandomSequence noDrift({0});
    auto processor = makeProcessor(rate, blockSize);
    setParameter(*processor, kOversamplingId, oversampling ? 1.0f : 0.0f);
    setUp(*processor);

    const int settle = static_cast<int>(rate * 0.5);
    const int length = static_cast<int>(rate);
    const auto input = sine(frequency, rate, settle + length, inputLevel);
    const auto output = process(*processor, input, blockSize);
    return std::abs(phasorAt(output, frequency, rate, settle, settle + length) /
                    phasorAt(input, frequency, rate, settle, settle + length));
}

class LatencyListener : public juce::AudioProcessorListener
{
public:
    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.latencyChanged)
            ++latencyChanges;
    }
    int latencyChanges = 0;
};
} // namespace

//==============================================================================
struct LatencyCase
{
    double rate;
    bool oversampling;
    int latency;
};

class ProcessorLatency : public ::testing::TestWithParam<LatencyCase>
{
};

TEST_P(ProcessorLatency, ReportsTheOversamplerDelayWhileTheBandsAreOversampled)
{
    const auto c = GetParam();
    PluginProcessor processor;
    LatencyListener listener;
    processor.addListener(&listener);

    // The switch starts on, so the first prepare reports the oversampler's delay once.
    processor.prepareToPlay(c.rate, blockSize);
    EXPECT_EQ(processor.getLatencySamples(), 49);
    EXPECT_EQ(listener.latencyChanges, 1);

    listener.latencyChanges = 0;
    setParameter(processor, kOversamplingId, c.oversampling ? 1.0f : 0.0f);
    EXPECT_EQ(processor.getLatencySamples(), c.latency);
    EXPECT_EQ(listener.latencyChanges, c.latency != 49 ? 1 : 0);

    // An unchanged latency is not reported again: not by a re-prepare, not by Bypass.
    listener.latencyChanges = 0;
    processor.prepareToPlay(c.rate, blockSize);
    setParameter(processor, kBypassId, 1.0f);
    EXPECT_EQ(processor.getLatencySamples(), c.latency);
    EXPECT_EQ(listener.latencyChanges, 0);

    setParameter(processor, kOversamplingId, 1.0f);
    EXPECT_EQ(processor.getLatencySamples(), 49);
    EXPECT_EQ(listener.latencyChanges, c.latency != 49 ? 1 : 0);

    processor.removeListener(&listener);
}

INSTANTIATE_TEST_SUITE_P(RatesAndSwitch, ProcessorLatency,
                         ::testing::Values(LatencyCase{44100.0, true, 49}, LatencyCase{44100.0, false, 49},
                                           LatencyCase{48000.0, false, 49}, LatencyCase{88200.0, true, 49},
                                           LatencyCase{88200.0, false, 0}, LatencyCase{96000.0, false, 0},
                                           LatencyCase{192000.0, true, 49}));

// A switch applied on another thread than the message thread (the audio thread, for VST3
// automation) moves the dry path at once, but the host hears of the new latency only from the
// message thread's meter timer: once per change, and not at all for a change undone in between.
TEST(ProcessorLatency, ChangeOffTheMessageThreadIsReportedByTheMessageThreadOnce)
{
    auto processor = makeProcessor(96000.0, blockSize);
    LatencyListener listener;
    processor->addListener(&listener);
    setParameter(*processor, kBypassId, 1.0f);
    ASSERT_EQ(processor->getLatencySamples(), 49);

    const auto switchOffTheMessageThread = [&](std::initializer_list<float> values)
    {
        std::thread(
            [&]
            {
                for (const float value : values)
                    setParameter(*processor, kOversamplingId, value);
            })
            .join();
    };
    const auto bypassedImpulseDelay = [&]
    {
        juce::AudioBuffer<float> buffer(2, 128);
        juce::MidiBuffer midi;
        buffer.clear();
        buffer.setSample(0, 3, 1.0f);
        processor->processBlock(buffer, midi);
        const auto* left = buffer.getReadPointer(0);
        return static_cast<int>(std::find(left, left + buffer.getNumSamples(), 1.0f) - left) - 3;
    };

    struct Step
    {
        std::initializer_list<float> values;
        int latency;
        int notifications;
    };
    for (const auto& step : {Step{{0.0f}, 0, 1}, Step{{1.0f}, 49, 1}, Step{{0.0f, 1.0f}, 49, 0}})
    {
        const int before = processor->getLatencySamples();
        listener.latencyChanges = 0;
        switchOffTheMessageThread(step.values);

        EXPECT_EQ(bypassedImpulseDelay(), step.latency);
        EXPECT_EQ(processor->getLatencySamples(), before);
        EXPECT_EQ(listener.latencyChanges, 0);

        for (int tick = 0; tick < 2; ++tick)
            processor->timerCallback(PluginProcessor::meterRampTimerId);
        EXPECT_EQ(processor->getLatencySamples(), step.latency);
        EXPECT_EQ(listener.latencyChanges, step.notifications);
    }

    processor->removeListener(&listener);
}

//==============================================================================
struct BypassCase
{
    const char* name;
    bool hostBypass;
    bool mono;
    bool oversampling;
    double rate;
};

void PrintTo(const BypassCase& c, std::ostream* os)
{
    *os << c.name;
}

class ProcessorBypass : public ::testing::TestWithParam<BypassCase>
{
};

TEST_P(ProcessorBypass, DelaysTheInputByTheReportedLatencyExactly)
{
    const auto c = GetParam();
    auto processor = makeProcessor(c.rate, blockSize, c.mono);
    setParameter(*processor, kOversamplingId, c.oversampling ? 1.0f : 0.0f);
    if (!c.hostBypass)
        setParameter(*processor, kBypassId, 1.0f);

    const int latency = processor->getLatencySamples();
    const int numChannels = c.mono ? 1 : 2;
    juce::AudioBuffer<float> buffer(numChannels, 128);
    juce::MidiBuffer midi;
    buffer.clear();
    for (int channel = 0; channel < numChannels; ++channel)
        buffer.setSample(channel, 3, channel == 0 ? 0.5f : -0.25f);

    if (c.hostBypass)
        processor->processBlockBypassed(buffer, midi);
    else
        processor->processBlock(buffer, midi);

    for (int channel = 0; channel < numChannels; ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const float expected = i == 3 + latency ? (channel == 0 ? 0.5f : -0.25f) : 0.0f;
            ASSERT_EQ(buffer.getSample(channel, i), expected) << "channel " << channel << " sample " << i;
        }

    // Bypassed blocks measure nothing: the meters stay at rest.
    for (const int which : {0, 1})
    {
        EXPECT_EQ(processor->getHeldLevel(which), -60.0f);
        EXPECT_EQ(processor->getFastLevel(which), -60.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(PluginAndHost, ProcessorBypass,
                         ::testing::Values(BypassCase{"plugin_stereo", false, false, true, 48000.0},
                                           BypassCase{"host_stereo", true, false, true, 48000.0},
                                           BypassCase{"plugin_mono", false, true, true, 44100.0},
                                           BypassCase{"host_mono", true, true, true, 44100.0},
                                           BypassCase{"plugin_no_latency", false, false, false, 96000.0},
                                           BypassCase{"host_no_latency", true, false, false, 96000.0}));

TEST(ProcessorBypass, SwitchingOnPlaysTheRecentInputNotOldAudio)
{
    auto processor = makeProcessor(48000.0, blockSize);
    const auto ramp = [](int i) { return static_cast<float>(i + 1) / 1024.0f; };

    std::vector<float> input(2048);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = ramp(static_cast<int>(i));

    process(*processor, std::vector<float>(input.begin(), input.begin() + 1024), blockSize);
    setParameter(*processor, kBypassId, 1.0f);
    const auto output = process(*processor, std::vector<float>(input.begin() + 1024, input.end()), blockSize);

    for (int i = 0; i < 1024; ++i)
        ASSERT_EQ(output[static_cast<size_t>(i)], ramp(1024 + i - 49)) << i;
}

// Bypass going off, the plug-in's or the host's: the chain must not play what it held when Bypass
// went on. After music or 0 dBFS noise, then half a second bypassed, silence in gives silence out
// from the first sample; with music playing through, switching off is no harsher a step than
// switching on.
struct BypassSwitchCase
{
    const char* name;
    bool hostBypass;
    bool noiseBefore;
    bool musicAfter;
};

void PrintTo(const BypassSwitchCase& c, std::ostream* os)
{
    *os << c.name;
}

class BypassSwitchedOff : public ::testing::TestWithParam<BypassSwitchCase>
{
protected:
    static constexpr double rate = 48000.0;

    // 0.5 sin(60 Hz) + 0.3 sin(1 kHz), continuous from sample 0 on.
    static std::vector<float> music(int firstSample, int numSamples)
    {
        std::vector<float> signal(static_cast<size_t>(numSamples));
        for (int i = 0; i < numSamples; ++i)
        {
            const double t = (firstSample + i) / rate;
            signal[static_cast<size_t>(i)] = static_cast<float>(0.5 * std::sin(2.0 * pi * 60.0 * t) +
                                                                0.3 * std::sin(2.0 * pi * 1000.0 * t));
        }
        return signal;
    }

    // Plays a stretch of input through the switched instance, bypassed or not, and through a twin
    // that is never bypassed: what the plug-in sounds like had Bypass never been touched.
    void play(const std::vector<float>& input, bool bypassed)
    {
        if (!GetParam().hostBypass)
            setParameter(*switched, kBypassId, bypassed ? 1.0f : 0.0f);
        run(*switched, input, bypassed && GetParam().hostBypass, output);
        run(*twin, input, false, twinOutput);
    }

    static void run(PluginProcessor& processor, const std::vector<float>& input, bool hostBypassed,
                    std::vector<float>& out)
    {
        juce::AudioBuffer<float> buffer(2, blockSize);
        juce::MidiBuffer midi;
        for (size_t start = 0; start < input.size(); start += static_cast<size_t>(blockSize))
        {
            const int count =
                static_cast<int>(std::min(input.size() - start, static_cast<size_t>(blockSize)));
            buffer.setSize(2, count, false, false, true);
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < count; ++i)
                    buffer.setSample(channel, i, input[start + static_cast<size_t>(i)]);

            if (hostBypassed)
                processor.processBlockBypassed(buffer, midi);
            else
                processor.processBlock(buffer, midi);

            for (int i = 0; i < count; ++i)
                out.push_back(buffer.getSample(0, i));
        }
    }

    int now() const { return static_cast<int>(output.size()); }

    // The largest second difference |y[n] - 2y[n-1] + y[n-2]| within 64 samples of a switch: how
    // sharp a corner the switch puts into the waveform.
    float harshnessAround(int switchAt) const
    {
        float largest = 0.0f;
        for (int n = switchAt - 64; n < switchAt + 64; ++n)
        {
            const auto at = [&](int i) { return output[static_cast<size_t>(i)]; };
            largest = std::max(largest, std::abs(at(n) - 2.0f * at(n - 1) + at(n - 2)));
        }
        return largest;
    }

    std::unique_ptr<PluginProcessor> switched;
    std::unique_ptr<PluginProcessor> twin;
    std::vector<float> output;
    std::vector<float> twinOutput;
};

TEST_P(BypassSwitchedOff, PlaysNothingOldAndSwitchesNoHarsherThanOn)
{
    const auto c = GetParam();
    const ScopedRandomSequence noDrift({0});
    switched = makeProcessor(rate, blockSize);
    twin = makeProcessor(rate, blockSize);
    const int second = static_cast<int>(rate);
    const int half = second / 2;

    if (c.noiseBefore)
    {
        std::vector<float> noise(static_cast<size_t>(second));
        juce::Random random(0x5eed1401);
        for (auto& sample : noise)
            sample = random.nextFloat() * 2.0f - 1.0f;
        play(noise, false);
    }
    else
    {
        play(music(0, second), false);
    }

    if (!c.musicAfter)
    {
        play(std::vector<float>(static_cast<size_t>(half), 0.0f), true);
        const int switchedOff = now();
        play(std::vector<float>(static_cast<size_t>(half), 0.0f), false);

        // -60 dBFS: far below what stale audio gives (up to 0 dBFS), above the tiny offset the
        // saturation stages' DC trackers may leave after a loud signal.
        float peak = 0.0f;
        int loudest = -1;
        for (int i = switchedOff; i < now(); ++i)
            if (std::abs(output[static_cast<size_t>(i)]) > peak)
            {
                peak = std::abs(output[static_cast<size_t>(i)]);
                loudest = i - switchedOff;
            }
        EXPECT_LT(peak, 1.0e-3f) << "at sample " << loudest << " after the switch";
        return;
    }

    // Bypassed for no whole number of the music's periods, so that what the chain held when Bypass
    // went on does not happen to match the music when it goes off.
    play(music(now(), half + 371), true);
    const int switchedOff = now();
    play(music(now(), half), false);
    // Switching on again, with music playing, gives the step to compare with.
    const int switchedOn = now();
    play(music(now(), half), true);

    const float off = harshnessAround(switchedOff);
    const float on = harshnessAround(switchedOn);
    const float musicAlone = harshnessAround(switchedOff + half / 2);
    EXPECT_LE(off, std::max(1.5f * on, 2.0f * musicAlone)) << "on " << on << ", music alone " << musicAlone;

    // From 10 ms after the switch on the plug-in plays what it would have played had it never been
    // bypassed.
    float largestDifference = 0.0f;
    int where = -1;
    for (int i = switchedOff + 480; i < switchedOn; ++i)
    {
        const auto difference = std::abs(output[static_cast<size_t>(i)] - twinOutput[static_cast<size_t>(i)]);
        if (difference > largestDifference)
        {
            largestDifference = difference;
            where = i - switchedOff;
        }
    }
    EXPECT_LT(largestDifference, 1.0e-4f) << "at sample " << where << " after the switch";
}

INSTANTIATE_TEST_SUITE_P(PluginAndHost, BypassSwitchedOff,
                         ::testing::Values(BypassSwitchCase{"plugin_music_then_silence", false, false, false},
                                           BypassSwitchCase{"plugin_noise_then_silence", false, true, false},
                                           BypassSwitchCase{"plugin_music_then_music", false, false, true},
                                           BypassSwitchCase{"plugin_noise_then_music", false, true, true},
                                           BypassSwitchCase{"host_music_then_silence", true, false, false},
                                           BypassSwitchCase{"host_noise_then_silence", true, true, false},
                                           BypassSwitchCase{"host_music_then_music", true, false, true},
                                           BypassSwitchCase{"host_noise_then_music", true, true, true}));

//==============================================================================
TEST(ProcessorChain, PolarityNegatesEveryOutputSampleExactly)
{
    // Every draw the same, so both instances drift alike whatever order they draw in.
    const ScopedRandomSequence fixedDrift({1234});
    auto plain = makeProcessor(48000.0, blockSize);
    auto flipped = makeProcessor(48000.0, blockSize);
    for (auto* processor : {plain.get(), flipped.get()})
    {
        setParameter(*processor, kLowGainId, 4.0f);
        setParameter(*processor, kHighGainId, -3.0f);
        setParameter(*processor, kBiasId, 12.0f);
        setParameter(*processor, kOutputId, -3.5f);
    }
    setParameter(*flipped, kPolarityId, 1.0f);

    juce::Random random(7);
    std::vector<float> input(4096);
    for (auto& x : input)
        x = random.nextFloat() * 1.6f - 0.8f;

    const auto a = process(*plain, input, blockSize);
    const auto b = process(*flipped, input, blockSize);
    for (size_t i = 0; i < input.size(); ++i)
        ASSERT_EQ(b[i], -a[i]) << i;
}

TEST(ProcessorChain, AnEmptyBlockLeavesTheBufferUnchanged)
{
    auto processor = makeProcessor(48000.0, blockSize);
    juce::AudioBuffer<float> buffer(2, 0);
    juce::MidiBuffer midi;
    processor->processBlock(buffer, midi);
    EXPECT_EQ(buffer.getNumSamples(), 0);
}

TEST(ProcessorChain, NonFiniteInputDoesNotPoisonLaterBlocks)
{
    auto processor = makeProcessor(48000.0, blockSize);
    setParameter(*processor, kLowGainId, 5.0f);

    std::vector<float> input(8 * blockSize, 0.0f);
    input[100] = std::numeric_limits<float>::quiet_NaN();
    input[200] = std::numeric_limits<float>::infinity();
    const auto output = process(*processor, input, blockSize);

    for (size_t i = 0; i < output.size(); ++i)
        ASSERT_TRUE(std::isfinite(output[i])) << i;
    // Silence in: the bands and filters are back at rest, not ringing on a huge value.
    EXPECT_LT(std::abs(output.back()), 1e-6f);
}

// What enters the chain is the host's float, widened, with every non-finite sample as 0 and -0 as +0.
// Bypassed at 96 kHz with OS off (no latency) the output is exactly that. Thirteen samples put every
// value at each position of the four-sample groups the conversion runs in, and in the tail after them.
TEST(ProcessorChain, HostSamplesEnterWidenedWithNonFiniteOnesAsSilence)
{
    auto processor = makeProcessor(96000.0, blockSize);
    setParameter(*processor, kOversamplingId, 0.0f);
    setParameter(*processor, kBypassId, 1.0f);
    ASSERT_EQ(processor->getLatencySamples(), 0);

    const float values[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(), -0.0f, 0.25f, -0.5f,
                            1.0e-30f, 1.0e30f};
    constexpr int length = 13;
    for (int shift = 0; shift < length; ++shift)
    {
        juce::AudioBuffer<float> buffer(2, length);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < length; ++i)
                buffer.setSample(channel, i, values[static_cast<size_t>(i + shift + channel) % std::size(values)]);
        const juce::AudioBuffer<float> input(buffer);

        juce::MidiBuffer midi;
        processor->processBlock(buffer, midi);

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < length; ++i)
            {
                const float x = input.getSample(channel, i);
                const float expected = std::isfinite(x) ? x + 0.0f : 0.0f;
                const float actual = buffer.getSample(channel, i);
                ASSERT_EQ(actual, expected) << "shift " << shift << ", channel " << channel << ", sample " << i;
                ASSERT_FALSE(std::signbit(actual) && actual == 0.0f) << "negative zero at " << i;
            }
    }
}

TEST(ProcessorChain, BlocksLongerThanPreparedAreProcessedWhole)
{
    const ScopedRandomSequence noDrift({0});
    auto whole = makeProcessor(48000.0, 64);
    auto pieces = makeProcessor(48000.0, 64);
    for (auto* processor : {whole.get(), pieces.get()})
        setParameter(*processor, kMidHighGainId, 3.0f);

    const auto input = sine(1000.0, 48000.0, 1000, 0.5);
    // 1000 samples in one host block against the same samples in prepared-size blocks.
    const auto a = process(*whole, input, 1000);
    const auto b = process(*pieces, input, 64);
    for (size_t i = 0; i < input.size(); ++i)
        ASSERT_EQ(a[i], b[i]) << i;
}

//==============================================================================
struct SectionCase
{
    double rate;
    double probe;
    bool sectionRuns;
};

class FilterSection : public ::testing::TestWithParam<SectionCase>
{
};

// Measured from the first blocks on: a new instance starts the section at 40 kHz.
TEST_P(FilterSection, RunsAbove48kHzOnlyWithItsCutOffFromTheStart)
{
    const auto c = GetParam();
    const auto gainFromStart = [&c](double frequency)
    {
        auto processor = makeProcessor(c.rate, blockSize);
        setParameter(*processor, kOversamplingId, 0.0f);
        const auto input = sine(frequency, c.rate, 8 * blockSize, inputLevel);
        const auto output = process(*processor, input, blockSize);
        return std::abs(phasorAt(output, frequency, c.rate, blockSize, 8 * blockSize) /
                        phasorAt(input, frequency, c.rate, blockSize, 8 * blockSize));
    };

    const double relative = gainFromStart(c.probe) / gainFromStart(1000.0);
    const double section =
        c.sectionRuns ? std::abs(svfResponse(40000.0, 0.707, c.rate, c.probe).lp) : 1.0; // closed form
    EXPECT_NEAR(decibels(relative), decibels(section), 0.05);
}

INSTANTIATE_TEST_SUITE_P(Rates, FilterSection,
                         ::testing::Values(SectionCase{48000.0, 18000.0, false},
                                           SectionCase{96000.0, 30000.0, true},
                                           SectionCase{88200.0, 36000.0, true}));

//==============================================================================
struct FilterCase
{
    const char* name;
    bool highPass;
    float choice;
    float referenceChoice;
    double probe;
    double expected; // magnitude of choice relative to the reference choice at the probe
};

void PrintTo(const FilterCase& c, std::ostream* os)
{
    *os << c.name;
}

class HighAndLowPass : public ::testing::TestWithParam<FilterCase>
{
};

TEST_P(HighAndLowPass, MagnitudeAgainstAnotherChoice)
{
    const auto c = GetParam();
    const auto& id = c.highPass ? kHpfId : kLpfId;
    const auto gainWith = [&](float choice)
    { return measuredGain(48000.0, c.probe, [&](PluginProcessor& p) { setParameter(p, id, choice); }); };

    EXPECT_NEAR(decibels(gainWith(c.choice) / gainWith(c.referenceChoice)), decibels(c.expected), 0.02);
}

// At its cut-off the state-variable filter's magnitude equals its resonance. Against the other
// filter's OFF choice, the OFF choice must leave its filter out entirely: a 20 Hz high-pass or a
// 20 kHz low-pass run at OFF would take 3 or 5.8 dB more off.
INSTANTIATE_TEST_SUITE_P(
    CutOffs, HighAndLowPass,
    ::testing::Values(FilterCase{"hpf_30_at_cutoff", true, 1.0f, 0.0f, 31.05, 0.707},
                      FilterCase{"hpf_50_at_cutoff", true, 2.0f, 0.0f, 50.105, 0.71},
                      FilterCase{"hpf_80_at_cutoff", true, 3.0f, 0.0f, 79.03, 0.815},
                      FilterCase{"hpf_120_at_cutoff", true, 4.0f, 0.0f, 124.0, 0.84},
                      FilterCase{"lpf_800_at_cutoff", false, 0.0f, 4.0f, 815.803, 0.7114},
                      FilterCase{"lpf_3k_at_cutoff", false, 1.0f, 4.0f, 3547.531, 0.7135},
                      FilterCase{"lpf_8k_at_cutoff", false, 2.0f, 4.0f, 7850.0, 0.71},
                      FilterCase{"lpf_15k_at_cutoff", false, 3.0f, 4.0f, 15100.415, 0.71},
                      FilterCase{"hpf_off_is_out", true, 0.0f, 1.0f, 25.0,
                                 1.0 / std::abs(svfResponse(31.05, 0.707, 48000.0, 25.0).hp)},
                      FilterCase{"lpf_off_is_out", false, 4.0f, 3.0f, 19000.0,
                                 1.0 / std::abs(svfResponse(15100.415, 0.71, 48000.0, 19000.0).lp)}));

// A filter switched off after loud noise and on again after silence must start from silence,
// not replay the noise it last ran on (a burst of about -20 dBFS before).
struct FilterSwitchCase
{
    const char* name;
    const juce::String* id;
    float onChoice;
    float offChoice;
};

void PrintTo(const FilterSwitchCase& c, std::ostream* os)
{
    *os << c.name;
}

class FilterSwitchedOn : public ::testing::TestWithParam<FilterSwitchCase>
{
};

TEST_P(FilterSwitchedOn, AfterLoudNoiseAndSilenceStartsSilent)
{
    const auto c = GetParam();
    const double rate = 48000.0;
    auto processor = makeProcessor(rate, blockSize);
    setParameter(*processor, *c.id, c.onChoice);

    std::vector<float> noise(static_cast<size_t>(rate / 2));
    juce::Random random(0x5eed1402);
    for (auto& sample : noise)
        sample = random.nextFloat() * 2.0f - 1.0f;
    process(*processor, noise, blockSize);

    setParameter(*processor, *c.id, c.offChoice);
    const std::vector<float> silence(static_cast<size_t>(rate / 2), 0.0f);
    const auto beforeSwitch = process(*processor, silence, blockSize);

    setParameter(*processor, *c.id, c.onChoice);
    const auto afterSwitch = process(*processor, std::vector<float>(4096, 0.0f), blockSize);

    // -60 dBFS: far below the burst, above the tiny offset the DC trackers may leave.
    const auto peakOf = [](const std::vector<float>& samples)
    {
        float peak = 0.0f;
        for (const auto sample : samples)
            peak = std::max(peak, std::abs(sample));
        return peak;
    };
    ASSERT_LT(peakOf(std::vector<float>(beforeSwitch.end() - 4096, beforeSwitch.end())), 1.0e-3f);
    EXPECT_LT(peakOf(afterSwitch), 1.0e-3f);
}

INSTANTIATE_TEST_SUITE_P(HpfAndLpf, FilterSwitchedOn,
                         ::testing::Values(FilterSwitchCase{"hpf_120", &kHpfId, 4.0f, 0.0f},
                                           FilterSwitchCase{"hpf_30", &kHpfId, 1.0f, 0.0f},
                                           FilterSwitchCase{"lpf_800", &kLpfId, 0.0f, 4.0f},
                                           FilterSwitchCase{"lpf_15k", &kLpfId, 3.0f, 4.0f}));

//==============================================================================
struct BandCase
{
    const char* name;
    const juce::String* frequencyId;
    float frequencyStep;
    const juce::String* gainId;
    float gainStep;
    float multStep;
    const juce::String* shapeId; // nullptr: peak band
    float shape;
    // The model the tables select, as listed for this setting.
    int mode;
    double frequency;
    double q;
    double amount;
    double dryDb;
};

void PrintTo(const BandCase& c, std::ostream* os)
{
    *os << c.name;
}

class BandResponse : public ::testing::TestWithParam<BandCase>
{
};

Complex bandClosedForm(const BandCase& c, double rate, double f)
{
    const auto r = svfResponse(c.frequency, c.q, rate, f);
    const double dry = std::pow(10.0, c.dryDb / 20.0);
    switch (c.mode)
    {
    case 2:
        return c.amount * r.lp / c.q + dry;
    case 3:
        return c.amount * r.hp / c.q + dry;
    default:
        return dry + c.amount * r.bp / (c.amount >= 0.0 ? c.q : 3.0 * c.q);
    }
}

// The band at a gain step against the same band at gain step 0 (where it passes at unity), through
// the whole processor, so the other stages cancel out. The bands run at twice the rate.
TEST_P(BandResponse, MatchesTheTunedModelThroughTheWholeProcessor)
{
    const auto c = GetParam();
    constexpr double rate = 48000.0;
    const auto gainWith = [&c](float gainStep, double f)
    {
        return measuredGain(rate, f,
                            [&](PluginProcessor& p)
                            {
                                setParameter(p, kEqMultId, c.multStep);
                                if (c.shapeId != nullptr)
                                    setParameter(p, *c.shapeId, c.shape);
                                setParameter(p, *c.frequencyId, c.frequencyStep);
                                setParameter(p, *c.gainId, gainStep);
                            });
    };

    for (const double factor : {0.5, 1.0, 2.0})
    {
        const double f = juce::jlimit(20.0, 18000.0, c.frequency * factor);
        const double measured = gainWith(c.gainStep, f) / gainWith(0.0f, f);
        EXPECT_NEAR(decibels(measured), decibels(std::abs(bandClosedForm(c, 2.0 * rate, f))), 0.02)
            << "at " << f << " Hz";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Settings, BandResponse,
    ::testing::Values(BandCase{"l_30_plus6_x1_peak", &kLowFreqId, 0, &kLowGainId, 3, 2, &kLowShapeId, 1, 5,
                               29.0, 0.71, 1.021, 0.0},
                      BandCase{"l_30_minus6_x1_peak", &kLowFreqId, 0, &kLowGainId, -3, 2, &kLowShapeId, 1, 5,
                               29.0, 0.354, -1.471, 0.0},
                      BandCase{"l_400_minus9_x05_peak", &kLowFreqId, 6, &kLowGainId, -4, 1, &kLowShapeId, 1,
                               5, 405.0, 0.3605, -1.114, 0.0},
                      BandCase{"l_30_plus2_x1_shelf", &kLowFreqId, 0, &kLowGainId, 1, 2, &kLowShapeId, 0, 2,
                               1115.05, 0.159, 0.042, 0.0},
                      BandCase{"lm_75_plus9_x1", &kLowMidFreqId, 0, &kLowMidGainId, 4, 2, nullptr, 1, 5, 78.0,
                               0.9237, 1.758, 0.0},
                      BandCase{"mh_12500_minus12_x05", &kMidHighFreqId, 6, &kMidHighGainId, -5, 1, nullptr, 1,
                               5, 13194.99, 0.3663, -1.482, 0.0},
                      BandCase{"h_2500_plus12_x1_peak", &kHighFreqId, 0, &kHighGainId, 5, 2, &kHighShapeId, 1,
                               5, 2419.0, 1.1727, 2.8155, 0.0},
                      BandCase{"h_2500_plus12_x1_shelf", &kHighFreqId, 0, &kHighGainId, 5, 2, &kHighShapeId,
                               0, 3, 150.0, 0.0731, 0.197, -5.65},
                      BandCase{"h_20000_minus12_x025_shelf", &kHighFreqId, 6, &kHighGainId, -5, 0,
                               &kHighShapeId, 0, 3, 898.41, 0.1898, -0.06, -1.0}));

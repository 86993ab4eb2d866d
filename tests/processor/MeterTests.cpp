#include "processor/LevelMeters.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <random>
#include <thread>
#include <utility>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 480; // ten whole periods of the 1 kHz test tone
const double sineRmsDb = 20.0 * std::log10(std::sqrt(0.5));
// Levels are measured in single precision and ramp in double from there.
const double sineRmsLevel = static_cast<double>(static_cast<float>(sineRmsDb));

double gainFromDb(double db)
{
    return std::pow(10.0, db / 20.0);
}

// A 1 kHz cosine at 48 kHz per channel, amplitude in dB (-300 for silence), peaking on its
// first sample.
juce::AudioBuffer<double> toneBlock(std::initializer_list<double> channelDb)
{
    juce::AudioBuffer<double> buffer(static_cast<int>(channelDb.size()), blockSize);
    buffer.clear();
    int channel = 0;
    for (const auto db : channelDb)
    {
        if (db > -200.0)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample(channel, i,
                                 gainFromDb(db) * std::cos(2.0 * juce::MathConstants<double>::pi * i / 48.0));
        ++channel;
    }
    return buffer;
}

juce::AudioBuffer<double> silence(int numChannels)
{
    juce::AudioBuffer<double> buffer(numChannels, blockSize);
    buffer.clear();
    return buffer;
}

// Meters blocks as the processor does, with the input channel counts of a mono or a stereo instance, and
// plays the processor's timers by calling what their callbacks call, in the order they would fire.
class MeterDriver
{
public:
    void prepare(int numChannels, double rate)
    {
        inputs = {numChannels, numChannels};
        meters.prepare(rate);
    }

    void meterBlock(const juce::AudioBuffer<double>& input, const juce::AudioBuffer<double>& output)
    {
        meters.meterBlock({meters.measureBlock(input), meters.measureBlock(output)}, inputs);
    }

    void meterBlock(const juce::AudioBuffer<double>& buffer) { meterBlock(buffer, buffer); }

    // A block's RMS levels in dB and peak magnitudes, channels 0 and 1.
    std::pair<std::array<double, 2>, std::array<double, 2>> measure(const juce::AudioBuffer<double>& buffer)
    {
        const auto levels = meters.measureBlock(buffer);
        return {levels.rmsDb, levels.peakMagnitude};
    }

    double level(int index) const { return meters.readLevel(index); }

    // Timer 7: one ramp tick (50 ms). The release timers that it asks to restart are played by holdRunsOut.
    void rampTick() { meters.advanceRamps(); }

    // Timers 8 and 9: the hold of a channel runs out.
    void holdRunsOut(int channel) { meters.releaseHeld(channel); }

    void restAtFloor() { meters.restAtFloor(); }

    float getFastLevel(int which) const { return meters.getFastLevel(which, inputs.total); }
    float getHeldLevel(int which) const { return meters.getHeldLevel(which, inputs.main); }

private:
    LevelMeters meters;
    LevelMeters::InputChannels inputs{2, 2};
};

class MeterTest : public ::testing::Test
{
protected:
    void prepare(int numChannels, double rate = sampleRate) { meters.prepare(numChannels, rate); }

    // A block of silence and a ramp tick, as the audio thread and timer 7 alternate.
    void silentTicks(int count, int numChannels = 2)
    {
        for (int i = 0; i < count; ++i)
        {
            meters.meterBlock(silence(numChannels));
            meters.rampTick();
        }
    }

    MeterDriver meters;
};

//==============================================================================
struct ToneCase
{
    double amplitudeDb;
};

void PrintTo(const ToneCase& c, std::ostream* os)
{
    *os << c.amplitudeDb << " dB";
}

class MeterToneLevels : public MeterTest, public ::testing::WithParamInterface<ToneCase>
{
};

TEST_P(MeterToneLevels, HeldPeakAndRmsOfASine)
{
    prepare(2);
    const auto db = GetParam().amplitudeDb;
    meters.meterBlock(toneBlock({db, db}));

    for (const auto which : {0, 1})
    {
        EXPECT_NEAR(meters.getHeldLevel(which), db, 1e-5) << which;
        EXPECT_NEAR(meters.getFastLevel(which), db + sineRmsDb, 1e-5) << which;
    }
    for (const auto heldRms : {0, 1, 2, 3})
        EXPECT_NEAR(meters.level(heldRms), db + sineRmsDb, 1e-5) << heldRms;
}

INSTANTIATE_TEST_SUITE_P(Amplitudes, MeterToneLevels,
                         ::testing::Values(ToneCase{0.0}, ToneCase{-6.0}, ToneCase{-20.0}, ToneCase{-45.0}));

TEST_F(MeterTest, StereoReadoutIsTheMeanOfTheChannelsDecibels)
{
    prepare(2);
    meters.meterBlock(toneBlock({-6.0, -300.0}));

    // The silent right channel measures -100 dB, below the held floor, so it rests at -60.
    EXPECT_NEAR(meters.getHeldLevel(0), (-6.0 + -60.0) * 0.5, 1e-5);

    // Its fast level falls from -60 to -100 over four ramp ticks.
    for (int i = 0; i < 4; ++i)
        meters.rampTick();
    EXPECT_NEAR(meters.getFastLevel(0), (-6.0 + sineRmsDb + -100.0) * 0.5, 1e-5);
}

TEST_F(MeterTest, MonoInstanceMetersChannelZeroOnly)
{
    prepare(1);
    // A second channel in the buffer is not an input channel of a mono instance.
    meters.meterBlock(toneBlock({-12.0, 0.0}));

    for (const auto secondChannel : {1, 3, 5, 7, 9, 11})
        EXPECT_EQ(meters.level(secondChannel), -60.0) << secondChannel;

    EXPECT_EQ(meters.getHeldLevel(0), static_cast<float>(meters.level(4)));
    EXPECT_EQ(meters.getFastLevel(0), static_cast<float>(meters.level(8)));
    EXPECT_EQ(meters.getHeldLevel(1), static_cast<float>(meters.level(6)));
    EXPECT_EQ(meters.getFastLevel(1), static_cast<float>(meters.level(10)));
    EXPECT_NEAR(meters.getHeldLevel(0), -12.0, 1e-5);
    EXPECT_NEAR(meters.getFastLevel(1), -12.0 + sineRmsDb, 1e-5);
}

//==============================================================================
TEST_F(MeterTest, HeldLevelsHoldUntilReleasedThenFallToTheFloor)
{
    prepare(2);
    meters.meterBlock(toneBlock({0.0, 0.0}));

    // 950 ms of silence: the hold timer has not run out, nothing falls.
    silentTicks(19);
    EXPECT_EQ(meters.getHeldLevel(0), 0.0f);
    EXPECT_NEAR(meters.level(0), sineRmsLevel, 1e-12);

    meters.holdRunsOut(0);
    meters.holdRunsOut(1);

    // A 0 dB peak falls to -60 over 4 * 48000 samples, 4800 samples (-1.5 dB) a tick; the
    // held RMS level over 2 * 48000 samples.
    const auto rmsStepPerTick = (-60.0 - sineRmsLevel) / 20.0;
    for (int tick = 1; tick <= 42; ++tick)
    {
        silentTicks(1);
        const auto peakExpected = juce::jmax(-60.0, -1.5 * tick);
        const auto rmsExpected = juce::jmax(-60.0, sineRmsLevel + rmsStepPerTick * tick);
        ASSERT_NEAR(meters.getHeldLevel(0), peakExpected, 1e-9) << tick;
        ASSERT_NEAR(meters.getHeldLevel(1), peakExpected, 1e-9) << tick;
        ASSERT_NEAR(meters.level(0), rmsExpected, 1e-9) << tick;
    }
    EXPECT_EQ(meters.getHeldLevel(0), -60.0f);
    EXPECT_EQ(meters.level(2), -60.0);
}

TEST_F(MeterTest, RiseDuringTheFallJumpsUpAndHoldsAgain)
{
    prepare(2);
    meters.meterBlock(toneBlock({0.0, 0.0}));
    meters.rampTick();
    meters.holdRunsOut(0);
    meters.holdRunsOut(1);
    silentTicks(30); // peak at -45 dB

    meters.meterBlock(toneBlock({-40.0, -40.0}));
    EXPECT_NEAR(meters.getHeldLevel(0), -40.0, 1e-5);

    silentTicks(10);
    EXPECT_NEAR(meters.getHeldLevel(0), -40.0, 1e-5);
}

TEST_F(MeterTest, FastLevelFollowsRisesAtOnceAndFallsInFourTicks)
{
    prepare(2);
    meters.meterBlock(toneBlock({-20.0, -20.0}));
    meters.meterBlock(toneBlock({0.0, 0.0}));
    EXPECT_NEAR(meters.getFastLevel(0), sineRmsDb, 1e-5);

    // 0.4 * 48000 samples from the sine's RMS level to -100 dB.
    const auto stepPerTick = (-100.0 - sineRmsLevel) / 4.0;
    for (int tick = 1; tick <= 5; ++tick)
    {
        silentTicks(1);
        const auto expected = juce::jmax(-100.0, sineRmsLevel + stepPerTick * tick);
        ASSERT_NEAR(meters.level(8), expected, 1e-9) << tick;
        ASSERT_NEAR(meters.getFastLevel(0), expected, 5e-6) << tick;
    }
}

TEST_F(MeterTest, OutputRiseOnAChannelPostponesTheFallOfItsInputPeak)
{
    prepare(2);
    meters.meterBlock(toneBlock({0.0, 0.0}), silence(2));
    meters.rampTick();

    // Left output rises after the input: the left hold restarts, the right one does not.
    meters.meterBlock(silence(2), toneBlock({-20.0, -300.0}));

    // Both holds run out on their first timer; the left rise is not yet turned into a
    // restart by a ramp tick, so it still holds.
    meters.holdRunsOut(0);
    meters.holdRunsOut(1);
    silentTicks(10);
    EXPECT_EQ(meters.level(4), 0.0);
    EXPECT_NEAR(meters.level(5), -15.0, 1e-9);

    meters.holdRunsOut(0);
    silentTicks(2);
    EXPECT_NEAR(meters.level(4), -3.0, 1e-9);
}

TEST_F(MeterTest, EmptyBlockPutsEveryLevelAtRestAtOnce)
{
    prepare(2);
    meters.meterBlock(toneBlock({0.0, -10.0}));
    meters.rampTick();
    meters.holdRunsOut(0);
    silentTicks(2); // a held and a fast ramp under way

    meters.restAtFloor();
    for (int index = 0; index < 12; ++index)
        EXPECT_EQ(meters.level(index), -60.0) << index;

    // No ramp is left to finish.
    for (int i = 0; i < 5; ++i)
        meters.rampTick();
    EXPECT_EQ(meters.getHeldLevel(0), -60.0f);
    EXPECT_EQ(meters.getFastLevel(1), -60.0f);
}

//==============================================================================
// The processor's side: it meters the host's blocks around the chain, runs timers 7, 8 and 9 and passes the
// readout through.
void prepareAtTestRate(PluginProcessor& processor)
{
    processor.prepareToPlay(sampleRate, blockSize);
    processor.setRateAndBufferSizeDetails(sampleRate, blockSize);
}

juce::AudioBuffer<float> fullScaleTone()
{
    juce::AudioBuffer<float> buffer(2, blockSize);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            buffer.setSample(ch, i,
                             static_cast<float>(std::cos(2.0 * juce::MathConstants<double>::pi * i / 48.0)));
    return buffer;
}

// Through the host's entry point: the input is measured before the chain, and an empty block
// puts every readout at rest, the falling fast levels included.
TEST_F(MeterTest, HostBlocksMoveTheReadoutAndAnEmptyBlockRestsIt)
{
    PluginProcessor processor;
    prepareAtTestRate(processor);
    auto buffer = fullScaleTone();
    juce::MidiBuffer midi;
    processor.processBlock(buffer, midi);

    EXPECT_EQ(processor.getHeldLevel(0), 0.0f);
    EXPECT_NEAR(processor.getFastLevel(0), sineRmsDb, 1e-5);
    EXPECT_GT(processor.getHeldLevel(1), -60.0f);
    EXPECT_GT(processor.getFastLevel(1), -60.0f);

    buffer.clear();
    processor.processBlock(buffer, midi);
    processor.timerCallback(PluginProcessor::meterRampTimerId); // fast levels on their way down to -100 dB

    juce::AudioBuffer<float> empty(2, 0);
    processor.processBlock(empty, midi);
    for (const auto which : {0, 1})
    {
        EXPECT_EQ(processor.getHeldLevel(which), -60.0f) << which;
        EXPECT_EQ(processor.getFastLevel(which), -60.0f) << which;
    }
}

// The processor passes its own channel counts on: a mono instance reads its one channel, not the mean
// with a second channel at rest.
TEST_F(MeterTest, MonoProcessorReadsItsOneChannel)
{
    PluginProcessor processor;
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(juce::AudioChannelSet::mono());
    layout.outputBuses.add(juce::AudioChannelSet::mono());
    ASSERT_TRUE(processor.setBusesLayout(layout));
    prepareAtTestRate(processor);

    juce::AudioBuffer<float> buffer(1, blockSize);
    for (int i = 0; i < blockSize; ++i)
        buffer.setSample(0, i,
                         static_cast<float>(gainFromDb(-12.0) *
                                            std::cos(2.0 * juce::MathConstants<double>::pi * i / 48.0)));
    juce::MidiBuffer midi;
    processor.processBlock(buffer, midi);

    EXPECT_NEAR(processor.getHeldLevel(0), -12.0, 1e-5);
    EXPECT_NEAR(processor.getFastLevel(0), -12.0 + sineRmsDb, 1e-5);
}

// A rise asks the ramp timer to start the channel's release timer; when that runs out the held levels fall
// from the next block on, the input's peak 1.5 dB a tick, to the floor.
TEST_F(MeterTest, ProcessorTimersHoldThenReleaseTheHeldLevels)
{
    PluginProcessor processor;
    prepareAtTestRate(processor);
    auto buffer = fullScaleTone();
    juce::MidiBuffer midi;
    processor.processBlock(buffer, midi);
    for (const auto timerId :
         {PluginProcessor::heldMeterReleaseTimerIdChannel0, PluginProcessor::heldMeterReleaseTimerIdChannel1})
        EXPECT_FALSE(processor.isTimerRunning(timerId)) << timerId;

    // Silent blocks and ticks carry the chain's tail out, and the ticks start the release timers.
    for (int i = 0; i < 5; ++i)
    {
        buffer.clear();
        processor.processBlock(buffer, midi);
        processor.timerCallback(PluginProcessor::meterRampTimerId);
    }
    for (const auto timerId :
         {PluginProcessor::heldMeterReleaseTimerIdChannel0, PluginProcessor::heldMeterReleaseTimerIdChannel1})
        EXPECT_TRUE(processor.isTimerRunning(timerId)) << timerId;
    EXPECT_EQ(processor.getHeldLevel(0), 0.0f);

    processor.timerCallback(PluginProcessor::heldMeterReleaseTimerIdChannel0);
    processor.timerCallback(PluginProcessor::heldMeterReleaseTimerIdChannel1);
    buffer.clear();
    processor.processBlock(buffer, midi);
    for (int tick = 1; tick <= 40; ++tick)
    {
        processor.timerCallback(PluginProcessor::meterRampTimerId);
        ASSERT_NEAR(processor.getHeldLevel(0), -1.5 * tick, 1e-9) << tick;
    }
    EXPECT_EQ(processor.getHeldLevel(1), -60.0f);
}

//==============================================================================
struct ReadoutDefaultCase
{
    int which;
    float fast;
    float held;
};

void PrintTo(const ReadoutDefaultCase& c, std::ostream* os)
{
    *os << "which " << c.which;
}

class MeterReadoutDefaults : public MeterTest, public ::testing::WithParamInterface<ReadoutDefaultCase>
{
};

// Before any prepare every level rests at -60 dB; unknown readouts read as silence.
TEST_P(MeterReadoutDefaults, NewInstance)
{
    const PluginProcessor processor;
    const auto& c = GetParam();
    EXPECT_EQ(processor.getFastLevel(c.which), c.fast);
    EXPECT_EQ(processor.getHeldLevel(c.which), c.held);
}

INSTANTIATE_TEST_SUITE_P(Indices, MeterReadoutDefaults,
                         ::testing::Values(ReadoutDefaultCase{0, -60.0f, -60.0f},
                                           ReadoutDefaultCase{1, -60.0f, -60.0f},
                                           ReadoutDefaultCase{2, -100.0f, -60.0f},
                                           ReadoutDefaultCase{-1, -100.0f, -60.0f},
                                           ReadoutDefaultCase{7, -100.0f, -60.0f}));

//==============================================================================
struct RateCase
{
    double rate;
    int heldPeakTicks; // ramp ticks from 0 dB to the floor
    int heldRmsTicks;
    int fastTicks;
};

void PrintTo(const RateCase& c, std::ostream* os)
{
    *os << c.rate << " Hz";
}

class MeterRampLengths : public MeterTest, public ::testing::WithParamInterface<RateCase>
{
};

// A tick skips int(0.1 * rate) samples; the ramps are 4, 2 and 0.4 seconds of samples long.
// At 11025 Hz a tick is 1102 samples, so each ramp needs one tick more than its share.
TEST_P(MeterRampLengths, TicksToTheFloor)
{
    const auto& c = GetParam();
    prepare(2, c.rate);

    juce::AudioBuffer<double> fullScale(2, 64);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 64; ++i)
            fullScale.setSample(ch, i, i % 2 == 0 ? 1.0 : -1.0); // peak and RMS both 0 dB

    meters.meterBlock(fullScale);
    meters.rampTick();
    meters.holdRunsOut(0);
    meters.meterBlock(silence(2));

    for (int tick = 1; tick <= c.heldPeakTicks; ++tick)
    {
        meters.rampTick();
        ASSERT_EQ(meters.level(8) == -100.0, tick >= c.fastTicks) << tick;
        ASSERT_EQ(meters.level(0) == -60.0, tick >= c.heldRmsTicks) << tick;
        ASSERT_EQ(meters.level(4) == -60.0, tick >= c.heldPeakTicks) << tick;
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, MeterRampLengths,
                         ::testing::Values(RateCase{44100.0, 40, 20, 4}, RateCase{48000.0, 40, 20, 4},
                                           RateCase{96000.0, 40, 20, 4}, RateCase{11025.0, 41, 21, 5}));

//==============================================================================
struct ScanCase
{
    int numSamples;
    int damagedSample; // where channel 1 gets a NaN, or -1
};

void PrintTo(const ScanCase& c, std::ostream* os)
{
    *os << c.numSamples << " samples, NaN at " << c.damagedSample;
}

class MeterChannelScan : public MeterTest, public ::testing::WithParamInterface<ScanCase>
{
};

// Both channels are measured in one scan: each must read exactly as it does alone (no lane of one
// channel in the other's sum, the samples past the last whole group of eight counted once), and as the
// plain formula says to within the rounding to float.
TEST_P(MeterChannelScan, EachChannelReadsAsItDoesAlone)
{
    const auto scan = GetParam();
    std::mt19937 random(static_cast<unsigned>(scan.numSamples));
    std::uniform_real_distribution<double> noise(-1.0, 1.0);
    juce::AudioBuffer<double> stereo(2, scan.numSamples);
    for (int i = 0; i < scan.numSamples; ++i)
    {
        stereo.setSample(0, i, 0.5 * noise(random));
        stereo.setSample(1, i, 0.01 * noise(random));
    }
    if (scan.damagedSample >= 0)
        stereo.setSample(1, scan.damagedSample, std::numeric_limits<double>::quiet_NaN());

    const auto both = meters.measure(stereo);
    for (int channel = 0; channel < 2; ++channel)
    {
        juce::AudioBuffer<double> alone(1, scan.numSamples);
        alone.copyFrom(0, 0, stereo, channel, 0, scan.numSamples);
        const auto single = meters.measure(alone);
        const auto c = static_cast<size_t>(channel);
        EXPECT_EQ(both.first[c], single.first[0]) << "channel " << channel;
        EXPECT_EQ(both.second[c], single.second[0]) << "channel " << channel;

        double sum = 0.0;
        double peak = 0.0;
        for (int i = 0; i < scan.numSamples; ++i)
        {
            const double x = stereo.getSample(channel, i);
            sum += x * x;
            peak = std::isnan(x) ? peak : std::max(peak, std::abs(x));
        }
        EXPECT_EQ(both.second[c], peak) << "channel " << channel;
        if (std::isnan(sum))
            EXPECT_EQ(both.first[c], -100.0) << "channel " << channel;
        else
            EXPECT_NEAR(both.first[c], 20.0 * std::log10(std::sqrt(sum / scan.numSamples)), 1.0e-5)
                << "channel " << channel;
    }
}

INSTANTIATE_TEST_SUITE_P(Lengths, MeterChannelScan,
                         ::testing::Values(ScanCase{1, -1}, ScanCase{7, -1}, ScanCase{8, -1}, ScanCase{9, -1},
                                           ScanCase{64, -1}, ScanCase{67, -1}, ScanCase{480, -1},
                                           ScanCase{513, -1}, ScanCase{64, 5}, ScanCase{67, 66}));

//==============================================================================
// Non-finite input must not leave a held meter stuck: the next real signal still shows.
TEST_F(MeterTest, NonFiniteBlockDoesNotStickTheMeters)
{
    prepare(2);
    auto damaged = toneBlock({0.0, 0.0});
    damaged.setSample(0, 3, std::numeric_limits<double>::quiet_NaN());
    damaged.setSample(1, 3, std::numeric_limits<double>::infinity());
    meters.meterBlock(damaged);
    meters.rampTick();
    meters.holdRunsOut(0);
    meters.holdRunsOut(1);
    silentTicks(45);

    meters.meterBlock(toneBlock({-20.0, -20.0}));
    EXPECT_NEAR(meters.getHeldLevel(0), -20.0, 1e-5);
    EXPECT_NEAR(meters.getFastLevel(0), -20.0 + sineRmsDb, 1e-5);
    for (const auto heldRms : {0, 1})
        EXPECT_NEAR(meters.level(heldRms), -20.0 + sineRmsDb, 1e-5) << heldRms;
}

// The audio thread writes while the message thread ticks, restarts holds and reads; run under
// ThreadSanitizer this shows the exchange is race-free.
TEST_F(MeterTest, ReadoutWhileTheAudioThreadMeters)
{
    prepare(2);
    std::atomic<bool> done{false};

    std::thread audio(
        [&]
        {
            const auto loud = toneBlock({0.0, -6.0});
            const auto quiet = silence(2);
            for (int i = 0; i < 4000; ++i)
                meters.meterBlock(i % 50 == 0 ? loud : quiet);
            done = true;
        });

    int reads = 0;
    while (!done || reads < 100)
    {
        meters.rampTick();
        meters.holdRunsOut(reads % 2);
        for (const auto which : {0, 1})
        {
            const auto held = meters.getHeldLevel(which);
            const auto fast = meters.getFastLevel(which);
            ASSERT_TRUE(held >= -60.0f && held <= 0.0f) << held;
            ASSERT_TRUE(fast >= -100.0f && fast <= 0.0f) << fast;
        }
        ++reads;
    }
    audio.join();
}
} // namespace

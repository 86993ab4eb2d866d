/*
 * Checks DualTapDelayLine, a whole-sample delay applied to at most the first two channels of a
 * buffer, with a ring as long as one second at the prepared rate. Each channel is filled with a
 * rising ramp whose value encodes channel and position, so any output sample shows how far it was
 * delayed. The tests cover the clamping of setDelay, delay carried across blocks, prepare clearing
 * audio while keeping the delays, and write leaving the ring as process would.
 */
#include "dsp/DualTapDelayLine.h"

#include <gtest/gtest.h>

namespace
{
juce::dsp::ProcessSpec specFor(double rate, int channels)
{
    return {rate, 512, static_cast<juce::uint32>(channels)};
}

// Channel c holds (c + 1) * 100 + n + 1, so every output sample tells where it came from.
juce::AudioBuffer<double> rampBuffer(int numChannels, int numSamples, int offset = 0)
{
    // Channel c at index i holds (c + 1) * 1000 + offset + i + 1, which is never zero, so
    // delayed-in silence is easy to spot.
    juce::AudioBuffer<double> buffer(numChannels, numSamples);
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample(c, i, (c + 1) * 1000.0 + offset + i + 1);
    return buffer;
}

void expectDelayedBy(const juce::AudioBuffer<double>& output, int channel, int delay)
{
    for (int i = 0; i < output.getNumSamples(); ++i)
    {
        // The first delay samples come from the cleared ring and read 0.
        const double expected = i < delay ? 0.0 : (channel + 1) * 1000.0 + (i - delay) + 1;
        ASSERT_EQ(output.getSample(channel, i), expected) << "channel " << channel << " sample " << i;
    }
}

struct DelayCase
{
    const char* name;
    double rate;
    double requested;
    int channel;
    int expectedDelay0;
    int expectedDelay1;
};

void PrintTo(const DelayCase& c, std::ostream* os)
{
    *os << c.name;
}

class DelayClamping : public ::testing::TestWithParam<DelayCase>
{
};

TEST_P(DelayClamping, DelaysEachChannelByTheStoredWholeSamples)
{
    const auto& delayCase = GetParam();
    DualTapDelayLine line(500);
    line.prepare(specFor(delayCase.rate, 2));
    line.setDelay(delayCase.requested, delayCase.channel);

    auto buffer = rampBuffer(2, 300);
    line.process(buffer);
    expectDelayedBy(buffer, 0, delayCase.expectedDelay0);
    expectDelayedBy(buffer, 1, delayCase.expectedDelay1);
}

INSTANTIATE_TEST_SUITE_P(Requests, DelayClamping,
                         ::testing::Values(DelayCase{"Zero", 44100.0, 0.0, -1, 0, 0},
                                           DelayCase{"Latency", 44100.0, 49.0, -1, 49, 49},
                                           DelayCase{"FractionTruncated", 44100.0, 2.7, -1, 2, 2},
                                           DelayCase{"NegativeIsZero", 44100.0, -3.0, -1, 0, 0},
                                           DelayCase{"NotANumberIsZero", 44100.0, std::nan(""), -1, 0, 0},
                                           DelayCase{"ClampedToRingLength", 100.0, 1000.0, -1, 99, 99},
                                           DelayCase{"ExactlyRingLength", 100.0, 100.0, -1, 99, 99},
                                           DelayCase{"ChannelZeroOnly", 48000.0, 7.0, 0, 7, 0},
                                           DelayCase{"ChannelOneOnly", 48000.0, 7.0, 1, 0, 7},
                                           DelayCase{"OtherChannelIgnored", 48000.0, 7.0, 2, 0, 0}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST(DualTapDelayLine, DelayRunsAcrossBlocks)
{
    DualTapDelayLine line(500);
    line.prepare(specFor(44100.0, 2));
    line.setDelay(49.0, -1);

    auto first = rampBuffer(2, 32);
    auto second = rampBuffer(2, 64, 32);
    line.process(first);
    line.process(second);

    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(first.getSample(0, i), 0.0);
    for (int i = 0; i < 64; ++i)
    {
        // The second block continues the ramp from index 32. For example, i = 20 reads source 3,
        // which is 2004 on channel 1.
        const int source = 32 + i - 49;
        EXPECT_EQ(second.getSample(1, i), source < 0 ? 0.0 : 2000.0 + source + 1);
    }
}

TEST(DualTapDelayLine, DelaysOnlyTheFirstTwoChannels)
{
    DualTapDelayLine line(500);
    line.prepare(specFor(48000.0, 4));
    line.setDelay(3.0, -1);

    auto buffer = rampBuffer(4, 20);
    const auto original = rampBuffer(4, 20);
    line.process(buffer);

    expectDelayedBy(buffer, 0, 3);
    expectDelayedBy(buffer, 1, 3);
    for (int c = 2; c < 4; ++c)
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ(buffer.getSample(c, i), original.getSample(c, i));
}

TEST(DualTapDelayLine, MonoDelaysChannelZero)
{
    DualTapDelayLine line(500);
    line.prepare(specFor(48000.0, 1));
    line.setDelay(5.0, -1);

    auto buffer = rampBuffer(1, 20);
    line.process(buffer);
    expectDelayedBy(buffer, 0, 5);
}

TEST(DualTapDelayLine, PrepareForgetsOldAudio)
{
    DualTapDelayLine line(500);
    line.prepare(specFor(48000.0, 2));
    line.setDelay(10.0, -1);
    auto before = rampBuffer(2, 40);
    line.process(before);

    // prepare zeroes the ring, so the first 10 samples read 0 again rather than the previous
    // block's tail.
    line.prepare(specFor(48000.0, 2)); // the delays themselves are kept
    auto after = rampBuffer(2, 40);
    line.process(after);
    expectDelayedBy(after, 0, 10);
    expectDelayedBy(after, 1, 10);
}

TEST(DualTapDelayLine, RateBelowOneHertzStillRuns)
{
    for (const double rate : {0.0, 0.5})
    {
        DualTapDelayLine line(500);
        line.prepare(specFor(rate, 2));
        EXPECT_EQ(line.getLength(), 1);
        line.setDelay(10.0, -1);
        EXPECT_EQ(line.getDelay(0), 0.0);

        auto buffer = rampBuffer(2, 8);
        line.process(buffer);
        expectDelayedBy(buffer, 0, 0);
        expectDelayedBy(buffer, 1, 0);
    }
}

TEST(DualTapDelayLine, RingHoldsOneSecond)
{
    DualTapDelayLine line(500);
    // Before prepare the ring holds the constructor's 500 plus one. After prepare it holds the
    // rate truncated to whole samples: 44100.7 gives 44100.
    EXPECT_EQ(line.getLength(), 501);
    line.prepare(specFor(96000.0, 2));
    EXPECT_EQ(line.getLength(), 96000);
    line.prepare(specFor(44100.7, 2));
    EXPECT_EQ(line.getLength(), 44100);
}

// Writing without reading (while the chain plays) leaves the ring and both positions as running the
// same samples through the line would: a later read, after Bypass goes on, delays the same history.
// Block lengths run across the ring's wrap, also several times in one block, and the rate of 1 Hz
// leaves a ring of one sample.
TEST(DualTapDelayLine, WritingLeavesTheRingAsProcessingWould)
{
    // The block lengths straddle the 100-sample ring at 100 Hz. At 1 Hz the ring holds one sample,
    // and a 250-sample block wraps it 250 times.
    for (const double rate : {100.0, 1.0, 48000.0})
        for (const int blockLength : {1, 37, 99, 100, 101, 250})
        {
            DualTapDelayLine written(500), processed(500);
            for (auto* line : {&written, &processed})
            {
                line->prepare(specFor(rate, 2));
                line->setDelay(23.0, -1);
            }

            for (int block = 0; block < 5; ++block)
            {
                const auto input = rampBuffer(2, blockLength, block * blockLength);
                // write stores the block without producing output; process runs the same block
                // through the line and discards the result.
                written.write(input);
                auto discarded = input;
                processed.process(discarded);
            }

            auto fromWritten = rampBuffer(2, 64, 9000);
            auto fromProcessed = fromWritten;
            // Both lines then read the same new input, so any difference in ring contents or
            // positions would show in the delayed output.
            written.process(fromWritten);
            processed.process(fromProcessed);
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < 64; ++i)
                    ASSERT_EQ(fromWritten.getSample(channel, i), fromProcessed.getSample(channel, i))
                        << "rate " << rate << ", block " << blockLength << ", channel " << channel
                        << ", sample " << i;
        }
}
} // namespace

/*
 * Checks that CoefficientExchange hands a whole set from publish on one thread to pull and current
 * on another, and that BandModel stays stable when its settings change during processing. pull
 * returns true only when a set newer than the one held has been published. current keeps the last
 * pulled set, starting with the one given to the constructor.
 */
#include "dsp/BandModel.h"
#include "dsp/CoefficientExchange.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <thread>

namespace
{
// Every field of a published set carries the same number: a set mixed from two publications would show.
struct NumberedSet
{
    std::uint64_t number = 0;
    // All 15 copies equal the number, so a torn read shows up as a mismatch.
    std::array<double, 15> copies{};
};

NumberedSet numberedSet(std::uint64_t number)
{
    NumberedSet set;
    set.number = number;
    set.copies.fill(static_cast<double>(number));
    return set;
}

TEST(CoefficientExchange, ReaderNeverSeesAMixedOrOlderSet)
{
    constexpr std::uint64_t lastNumber = 200000;
    CoefficientExchange<NumberedSet> exchange(numberedSet(0));

    std::thread writer(
        [&exchange]
        {
            for (std::uint64_t n = 1; n <= lastNumber; ++n)
                exchange.publish(numberedSet(n));
        });

    std::uint64_t previous = 0;
    bool mixed = false;
    bool backwards = false;
    // Spins until the reader has seen the last number; only pulls that report a newer set are
    // checked.
    while (previous != lastNumber)
    {
        if (!exchange.pull())
            continue;
        const auto& set = exchange.current();
        for (const double copy : set.copies)
            mixed = mixed || copy != static_cast<double>(set.number);
        // Numbers must strictly increase; skipping intermediate numbers is allowed.
        backwards = backwards || set.number <= previous;
        previous = set.number;
    }
    writer.join();

    EXPECT_FALSE(mixed);
    EXPECT_FALSE(backwards);
    EXPECT_FALSE(exchange.pull()); // nothing newer than the last set
}

TEST(CoefficientExchange, HoldsTheInitialSetUntilTheFirstPublish)
{
    CoefficientExchange<NumberedSet> exchange(numberedSet(7));
    EXPECT_FALSE(exchange.pull());
    EXPECT_EQ(exchange.current().number, 7u);
    exchange.publish(numberedSet(8));
    // Of the two publishes before the pull, only the latest is seen; set 8 is skipped.
    exchange.publish(numberedSet(9));
    EXPECT_TRUE(exchange.pull());
    EXPECT_EQ(exchange.current().number, 9u);
}

// Settings rewritten from other threads (parameter changes and the drift timer) while the audio thread
// runs the model. Each setting on its own is stable; a set mixed from two of them would not be.
TEST(BandModelThreads, SettingsChangedDuringProcessingStayStable)
{
    BandModel<double> model("Threads");
    model.prepare({48000.0, 256, 2});
    model.setDriftPercent(2.4);

    std::atomic<bool> writing{true};
    std::thread parameterThread(
        [&model, &writing]
        {
            // The settings alternate between two extreme sets, and the timer thread keeps
            // redrawing drift meanwhile.
            for (int i = 0; i < 20000; ++i)
            {
                const bool wide = (i % 2) == 0;
                model.setMode(wide ? 2 : 5);
                model.setFrequency(wide ? 23000.0 : 20.0);
                model.setQ(wide ? 0.0522 : 2.2);
                model.updateCoefficients();
                model.setDriftScale(wide ? 0.18 : -2.25);
                model.setUseRamp((i % 3) == 0);
                model.setGainDecibels(wide ? 0.0 : -0.37);
            }
            writing = false;
        });
    std::thread timerThread(
        [&model, &writing]
        {
            while (writing)
                model.timerCallback(model.getTimerId());
        });

    juce::Random random(11);
    juce::AudioBuffer<double> block(2, 256);
    double largest = 0.0;
    bool finite = true;
    int blocks = 0;
    // Processing continues until the parameter thread has finished, and for at least 10 blocks.
    while (writing || blocks < 10)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 256; ++i)
                block.setSample(c, i, random.nextDouble() * 2.0 - 1.0);
        model.process(block);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 256; ++i)
            {
                finite = finite && std::isfinite(block.getSample(c, i));
                largest = std::max(largest, std::abs(block.getSample(c, i)));
            }
        ++blocks;
    }
    parameterThread.join();
    timerThread.join();

    EXPECT_TRUE(finite);
    // Noise in [-1, 1] must yield finite output below 100; this bound is from the test, not a
    // computed gain.
    EXPECT_LT(largest, 100.0);
}
} // namespace

/*
 * Drives IOMeter through its timer callbacks with fake level sources and checks the numbers,
 * texts, colours and pixels it shows. The fixture gives the meter four lambdas that read a Levels
 * struct. A test sets levels and then calls tick() to run the poll callback, which is when the
 * meter reads its sources. Hold expiry is simulated by calling the hold-timer callbacks directly
 * instead of waiting. As the cases below pin it, mode 1 shows the fast level plus 3 dB with hold
 * and fall, mode 0 shows the held peak, and both are clamped to -60..12 dB.
 */
#include "editor/IOMeter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace
{
// Stub level sources the test sets directly, in dB as the processor reports them.
struct Levels
{
    // Every source starts at -100 dB, below the -60 dB floor, so an untouched meter reads as
    // silence.
    float inputFast = -100.0f, inputHeld = -100.0f, outputFast = -100.0f, outputHeld = -100.0f;
};

struct MeterFixture : ::testing::Test
{
    MeterFixture()
    {
        // The lambdas capture this and read levels on every poll. The meter is declared after
        // levels, so it is destroyed first and never reads a dead struct.
        meter = std::make_unique<IOMeter>(
            [this] { return levels.inputFast; }, [this] { return levels.inputHeld; },
            [this] { return levels.outputFast; }, [this] { return levels.outputHeld; });
        // The paint test's strips (rows 0 to 28 for output, 139 to 164 for input) are measured
        // inside this 58 x 164 box.
        meter->setBounds(0, 0, 58, 164);
    }

    void tick(int times = 1)
    {
        for (int i = 0; i < times; ++i)
            meter->timerCallback(IOMeter::pollTimerId);
    }

    void holdExpires()
    {
        // Calling both hold callbacks stands in for the one-second holds running out, and the
        // meter stops those timers itself.
        meter->timerCallback(IOMeter::inputHoldTimerId);
        meter->timerCallback(IOMeter::outputHoldTimerId);
    }

    Levels levels;
    std::unique_ptr<IOMeter> meter;
};

TEST_F(MeterFixture, PollsEvery50MillisecondsAndStartsAtTheFloor)
{
    EXPECT_TRUE(meter->isTimerRunning(IOMeter::pollTimerId));
    EXPECT_EQ(meter->getTimerInterval(IOMeter::pollTimerId), 50);
    EXPECT_EQ(meter->getInputText(), "-60.0");
    meter->setDisplayMode(1);
    EXPECT_EQ(meter->getOutputText(), "-60.0");
}

// A rise shows at the next tick; the display holds until the hold timer ends, then falls a
// constant 1/11 of the way per tick when the level stays put, reaching it in 11 ticks.
TEST_F(MeterFixture, RisesAtOnceHoldsThenFallsInElevenTicks)
{
    meter->setDisplayMode(1);
    levels.inputFast = -23.0f; // reads -20 dB with the 3 dB added
    tick();
    EXPECT_FLOAT_EQ(meter->getInputDisplay(), -20.0f);
    EXPECT_EQ(meter->getInputText(), "-20.0");
    ASSERT_TRUE(meter->isTimerRunning(IOMeter::inputHoldTimerId));
    EXPECT_EQ(meter->getTimerInterval(IOMeter::inputHoldTimerId), 1000);

    levels.inputFast = -9.0f; // -6 dB
    tick();
    EXPECT_FLOAT_EQ(meter->getInputDisplay(), -6.0f);

    levels.inputFast = -63.0f; // -60 dB: holding
    // Five ticks at -60 while the hold runs leave the display at the -6 dB reached by the rise.
    tick(5);
    EXPECT_FLOAT_EQ(meter->getInputDisplay(), -6.0f);

    meter->timerCallback(IOMeter::inputHoldTimerId);
    EXPECT_FALSE(meter->isTimerRunning(IOMeter::inputHoldTimerId));
    for (int k = 1; k <= 11; ++k)
    {
        tick();
        // The fall is linear from -6 to -60 in steps of 54/11 dB. Tick 1 gives -10.909, tick 10
        // gives -55.09, and tick 11 lands exactly on -60.
        const float expected = k < 11 ? -6.0f - 54.0f * static_cast<float>(k) / 11.0f : -60.0f;
        EXPECT_NEAR(meter->getInputDisplay(), expected, 1e-4f) << "tick " << k;
    }
    tick();
    EXPECT_EQ(meter->getInputDisplay(), -60.0f);
}

TEST_F(MeterFixture, FallFollowsAMovingLevelByAnEleventhOfTheDistance)
{
    meter->setDisplayMode(1);
    levels.outputFast = -3.0f; // 0 dB
    tick();
    holdExpires();

    float expected = 0.0f;
    for (float level : {-40.0f, -38.0f, -45.0f, -30.0f, -33.0f})
    {
        levels.outputFast = level - 3.0f;
        tick();
        // Each tick closes an eleventh of the gap to the current level. From 0 towards -40 gives
        // -3.636, then towards -38 gives -6.760, and after all five levels the display is about
        // -13.94.
        expected += (level - expected) / 11.0f;
        EXPECT_NEAR(meter->getOutputDisplay(), expected, 1e-3f) << "level " << level;
    }

    // A rise during the fall jumps up and holds again.
    levels.outputFast = -13.0f;
    tick();
    // A fast level of -13 plus 3 is -10, above the falling -13.94, so the display jumps straight
    // there.
    EXPECT_FLOAT_EQ(meter->getOutputDisplay(), -10.0f);
    levels.outputFast = -50.0f;
    // The rise restarted the output hold, so three ticks at -47 dB leave -10 in place.
    tick(3);
    EXPECT_FLOAT_EQ(meter->getOutputDisplay(), -10.0f);
}

TEST_F(MeterFixture, SidesHoldAndFallIndependently)
{
    meter->setDisplayMode(1);
    levels.inputFast = -13.0f;
    levels.outputFast = -13.0f;
    tick();
    levels.inputFast = -63.0f;
    levels.outputFast = -63.0f;
    meter->timerCallback(IOMeter::outputHoldTimerId);
    tick();
    EXPECT_FLOAT_EQ(meter->getInputDisplay(), -10.0f);
    EXPECT_LT(meter->getOutputDisplay(), -10.0f);
}

struct ClampCase
{
    float source;
    const char* levelText; // mode 1, the source plus 3 dB
    const char* peakText;  // mode 0
};

class MeterClamping : public MeterFixture, public ::testing::WithParamInterface<ClampCase>
{
};

TEST_P(MeterClamping, ShowsValuesWithinMinus60To12)
{
    const auto& c = GetParam();
    // Fast and held sources get the same value, so one input checks both mode 0 (peak) and mode 1
    // (level plus 3 dB).
    levels.inputFast = levels.outputFast = c.source;
    levels.inputHeld = levels.outputHeld = c.source;
    tick();
    meter->setDisplayMode(0);
    EXPECT_EQ(meter->getInputText(), c.peakText);
    EXPECT_EQ(meter->getOutputText(), c.peakText);
    meter->setDisplayMode(1);
    EXPECT_EQ(meter->getInputText(), c.levelText);
    EXPECT_EQ(meter->getOutputText(), c.levelText);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, MeterClamping,
    ::testing::Values(ClampCase{30.0f, "12.0", "12.0"}, ClampCase{10.0f, "12.0", "10.0"},
                      ClampCase{-3.5f, "-0.5", "-3.5"}, ClampCase{-61.0f, "-58.0", "-60.0"},
                      ClampCase{-100.0f, "-60.0", "-60.0"},
                      ClampCase{std::numeric_limits<float>::infinity(), "12.0", "12.0"},
                      ClampCase{-std::numeric_limits<float>::infinity(), "-60.0", "-60.0"},
                      ClampCase{std::numeric_limits<float>::quiet_NaN(), "-60.0", "-60.0"}));

TEST_F(MeterFixture, BypassShowsTheFloorInWhite)
{
    // The order is inputFast, inputHeld, outputFast, outputHeld. A fast level of -3 reads 0.0 in
    // mode 1, and the held 2 dB is a peak above 0, so it is red.
    levels = {-3.0f, 2.0f, -3.0f, 2.0f};
    tick();
    EXPECT_EQ(meter->getOutputColour(), juce::Colour(0xffff0000));

    meter->setBypassed(1);
    tick();
    // Peaks at once ...
    EXPECT_EQ(meter->getInputText(), "-60.0");
    EXPECT_EQ(meter->getOutputText(), "-60.0");
    EXPECT_EQ(meter->getInputColour(), juce::Colour(0xffffffff));
    EXPECT_EQ(meter->getOutputColour(), juce::Colour(0xffffffff));
    // ... the levels after the hold and the fall.
    meter->setDisplayMode(1);
    EXPECT_EQ(meter->getOutputText(), "0.0");
    holdExpires();
    tick(11);
    EXPECT_EQ(meter->getInputText(), "-60.0");
    EXPECT_EQ(meter->getOutputText(), "-60.0");

    meter->setBypassed(0);
    tick();
    EXPECT_EQ(meter->getOutputText(), "0.0");
}

struct ColourCase
{
    float peak;
    bool red;
};

class MeterRedLine : public MeterFixture, public ::testing::WithParamInterface<ColourCase>
{
};

// The colour follows the peak in both modes, even when the level shown is far lower.
TEST_P(MeterRedLine, RedFromExactlyZeroDecibels)
{
    const auto& c = GetParam();
    // The fast levels stay at -40 while the held peaks take the case value, so only the peak can
    // decide the colour.
    levels = {-40.0f, c.peak, -40.0f, c.peak};
    tick();
    const auto expected = c.red ? juce::Colour(0xffff0000) : juce::Colour(0xffffffff);
    for (int mode : {0, 1})
    {
        meter->setDisplayMode(mode);
        EXPECT_EQ(meter->getInputColour(), expected) << c.peak;
        EXPECT_EQ(meter->getOutputColour(), expected) << c.peak;
    }
}

INSTANTIATE_TEST_SUITE_P(Peaks, MeterRedLine,
                         ::testing::Values(ColourCase{0.0f, true}, ColourCase{-0.1f, false},
                                           ColourCase{-1e-6f, false}, ColourCase{6.0f, true},
                                           ColourCase{-60.0f, false}));

// Red and white pixels in a strip of the painted readout.
struct Ink
{
    int red = 0, white = 0;
};

Ink inkIn(const juce::Image& image, juce::Rectangle<int> strip)
{
    Ink ink;
    const juce::Image::BitmapData data(image, juce::Image::BitmapData::readOnly);
    for (int y = strip.getY(); y < strip.getBottom(); ++y)
        for (int x = strip.getX(); x < strip.getRight(); ++x)
        {
            const auto c = data.getPixelColour(x, y);
            // Faint blended pixels below alpha 60 are skipped, and only clearly red or clearly
            // white pixels are counted.
            if (c.getAlpha() < 60)
                continue;
            if (c.getRed() > 200 && c.getGreen() < 60 && c.getBlue() < 60)
                ++ink.red;
            else if (c.getRed() > 200 && c.getGreen() > 200 && c.getBlue() > 200)
                ++ink.white;
        }
    return ink;
}

TEST_F(MeterFixture, PaintsOutputOnTopAndInputBelowWithNothingElse)
{
    levels = {-40.0f, 0.0f, -40.0f, -12.0f}; // input peak red, output peak white
    tick();
    juce::Image image(juce::Image::ARGB, meter->getWidth(), meter->getHeight(), true);
    {
        juce::Graphics g(image);
        meter->paintEntireComponent(g, true);
    }
    const auto top = inkIn(image, {0, 0, 58, 28});
    const auto bottom = inkIn(image, {0, 139, 58, 25});
    const auto middle = inkIn(image, {0, 30, 58, 105});
    EXPECT_GT(top.white, 10);
    EXPECT_EQ(top.red, 0);
    EXPECT_GT(bottom.red, 10);
    EXPECT_EQ(bottom.white, 0);
    EXPECT_EQ(middle.red + middle.white, 0);
}

TEST(IOMeter, MissingSourcesReadAsSilence)
{
    // Empty functions are given for all four sources, and the poll treats them as silence instead
    // of calling them.
    IOMeter meter({}, {}, {}, {});
    meter.timerCallback(IOMeter::pollTimerId);
    meter.setDisplayMode(1);
    EXPECT_EQ(meter.getInputText(), "-60.0");
    EXPECT_EQ(meter.getOutputText(), "-60.0");
}
} // namespace

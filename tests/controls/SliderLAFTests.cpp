/*
 * Exercises LAFs::SliderLAF on real juce::Slider objects. It checks which filmstrip frame or
 * selector tile is painted for a value, where the image and value label sit, and how quadrant
 * presses set a selector. It also covers how the label fades in, holds and fades out, which drags
 * turn fine, and teardown order. PlacedSlider wires each slider as the panel does, and its first
 * paint connects the look-and-feel to the slider. Tests then call mouse handlers and timerCallback
 * by hand rather than waiting for real time. Paints are compared with frames cut from the embedded
 * strips.
 */
#include "controls/SliderLAF.h"
#include "tests/controls/ControlImages.h"
#include "tests/support/SyntheticMouse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
using LAFs::SliderLAF;

// A slider's minimum, maximum and step, as passed to setRange.
struct Range
{
    double minimum, maximum, interval;
};

// The continuous knobs step by 0.01; the stepped knobs, switches and selectors step by whole
// numbers.
constexpr Range outputRange{-12.0, 12.0, 0.01};
constexpr Range biasRange{-36.0, 36.0, 0.01};
constexpr Range frequencyRange{0.0, 6.0, 1.0};
constexpr Range gainRange{-5.0, 5.0, 1.0};
constexpr Range shelfRange{0.0, 1.0, 1.0};
constexpr Range gainXRange{0.0, 2.0, 1.0};
constexpr Range filterRange{0.0, 4.0, 1.0};

// A rotary slider set up the way the control panel does it: style, parameter range, its own
// look-and-feel, bounds and geometry, then the first paint, which wires the look-and-feel.
struct PlacedSlider
{
    // Order matters. The range and value are set before the look-and-feel is attached, and
    // setKnobGeometry runs after setBounds with the same width and height. The closing paint is
    // what lets the look-and-feel build its value label and hook into the slider.
    PlacedSlider(int kind, int mode, int width, int height, Range range, double value) : laf(kind, mode)
    {
        slider.setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
        slider.setRange(range.minimum, range.maximum, range.interval);
        // No notification, so nothing reacts to the starting value.
        slider.setValue(value, juce::dontSendNotification);
        slider.setLookAndFeel(&laf);
        slider.setVisible(true);
        slider.setBounds(0, 0, width, height);
        laf.setKnobGeometry(static_cast<float>(width), static_cast<float>(height), 0, 0, 0, 0);
        paint();
    }

    juce::Image paint() { return ControlImages::paint(slider); }

    // What JUCE delivers for one press: the slider's own handler, then its mouse listeners.
    void press(juce::Point<float> at, juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier)
    {
        // The global modifier state is swapped for the press and restored afterwards, so code that
        // reads it sees the same buttons as the event.
        const auto saved = juce::ModifierKeys::currentModifiers;
        juce::ModifierKeys::currentModifiers = buttons;
        const auto down = SyntheticMouse::eventAt(slider, at, buttons);
        slider.mouseDown(down);
        laf.mouseDown(down);
        // The release carries no buttons.
        const auto up = SyntheticMouse::eventAt(slider, at, {});
        slider.mouseUp(up);
        juce::ModifierKeys::currentModifiers = saved;
    }

    // Records a test failure when the look-and-feel has no value label yet.
    juce::Label& label()
    {
        auto* valueLabel = laf.getValueLabel();
        EXPECT_NE(valueLabel, nullptr);
        return *valueLabel;
    }

    // laf is declared before slider, so the slider is destroyed first and never outlives the
    // look-and-feel it uses.
    SliderLAF laf;
    juce::Slider slider;
};

//==============================================================================
// Filmstrips: the frame nearest to (frames - 1) x the position in the range, halves upwards.

struct FrameCase
{
    const char* what;
    // kind is the number passed to SliderLAF, frames the strip's frame count, and expectedFrame
    // the zero-based frame the value should select.
    int kind;
    int width, height;
    Range range;
    double value;
    const char* data;
    int size;
    int frames;
    int expectedFrame;
};

class FilmstripFrames : public ::testing::TestWithParam<FrameCase>
{
};

TEST_P(FilmstripFrames, PaintsTheFrameItsValueCallsFor)
{
    const auto& c = GetParam();
    const auto strip = ControlImages::strip(c.data, c.size);
    // The strip must split into whole frames, or frame() would cut frames of the wrong height.
    ASSERT_EQ(strip.getHeight() % c.frames, 0) << c.what;
    // Worked number: output at 0 dB is (0 + 12) / 24 = 0.5 of its range, and 140 × 0.5 = 70, so
    // frame 70 of 141.
    const auto expected = ControlImages::frame(strip, c.frames, c.expectedFrame);
    // An adjacent frame (frame 1 when the expected one is 0) shows the match is specific and not
    // shared by every frame.
    const auto neighbour =
        ControlImages::frame(strip, c.frames, c.expectedFrame == 0 ? 1 : c.expectedFrame - 1);

    PlacedSlider placed(c.kind, 0, c.width, c.height, c.range, c.value);
    // The image area must equal one frame's size at the origin, so the pixel comparison needs no
    // offset.
    ASSERT_EQ(placed.laf.getImageArea(),
              juce::Rectangle<float>(0.0f, 0.0f, static_cast<float>(expected.getWidth()),
                                     static_cast<float>(expected.getHeight())))
        << c.what;
    const auto painted = placed.paint();
    EXPECT_EQ(ControlImages::differingPixels(painted, expected), 0) << c.what;
    EXPECT_GT(ControlImages::differingPixels(painted, neighbour), 0) << c.what;
}

// Output and bias controls are 111 x 150 with the knob at the top; the gain control is 148 high
// here so that its image (three quarters of a pixel lower at 150) lands on whole pixels.
INSTANTIATE_TEST_SUITE_P(
    Values, FilmstripFrames,
    ::testing::Values(
        FrameCase{"output -12 dB", 16, 111, 150, outputRange, -12.0, BinaryData::KNB_OUTPUT_png,
                  BinaryData::KNB_OUTPUT_pngSize, 141, 0},
        FrameCase{"output 0 dB", 16, 111, 150, outputRange, 0.0, BinaryData::KNB_OUTPUT_png,
                  BinaryData::KNB_OUTPUT_pngSize, 141, 70},
        FrameCase{"output +12 dB", 16, 111, 150, outputRange, 12.0, BinaryData::KNB_OUTPUT_png,
                  BinaryData::KNB_OUTPUT_pngSize, 141, 140},
        // 140 x 6.09 / 24 = 35.525 and 140 x 6.08 / 24 = 35.467
        FrameCase{"output -5.91 dB", 16, 111, 150, outputRange, -5.91, BinaryData::KNB_OUTPUT_png,
                  BinaryData::KNB_OUTPUT_pngSize, 141, 36},
        FrameCase{"output -5.92 dB", 16, 111, 150, outputRange, -5.92, BinaryData::KNB_OUTPUT_png,
                  BinaryData::KNB_OUTPUT_pngSize, 141, 35},
        FrameCase{"bias -36", 17, 111, 150, biasRange, -36.0, BinaryData::KNB_BIAS_png,
                  BinaryData::KNB_BIAS_pngSize, 141, 0},
        FrameCase{"bias +18", 17, 111, 150, biasRange, 18.0, BinaryData::KNB_BIAS_png,
                  BinaryData::KNB_BIAS_pngSize, 141, 105},
        FrameCase{"frequency step 0", 18, 111, 111, frequencyRange, 0.0, BinaryData::KNB_EQ_freq_png,
                  BinaryData::KNB_EQ_freq_pngSize, 7, 0},
        FrameCase{"frequency step 6", 18, 111, 111, frequencyRange, 6.0, BinaryData::KNB_EQ_freq_png,
                  BinaryData::KNB_EQ_freq_pngSize, 7, 6},
        FrameCase{"gain step -5", 19, 111, 148, gainRange, -5.0, BinaryData::KNB_EQ_gain_png,
                  BinaryData::KNB_EQ_gain_pngSize, 11, 0},
        FrameCase{"gain step 0", 19, 111, 148, gainRange, 0.0, BinaryData::KNB_EQ_gain_png,
                  BinaryData::KNB_EQ_gain_pngSize, 11, 5},
        FrameCase{"gain step 5", 19, 111, 148, gainRange, 5.0, BinaryData::KNB_EQ_gain_png,
                  BinaryData::KNB_EQ_gain_pngSize, 11, 10},
        FrameCase{"low shelf", 24, 94, 154, shelfRange, 0.0, BinaryData::BTN_toggle_switch_EQ_L_png,
                  BinaryData::BTN_toggle_switch_EQ_L_pngSize, 2, 0},
        FrameCase{"low peak", 24, 94, 154, shelfRange, 1.0, BinaryData::BTN_toggle_switch_EQ_L_png,
                  BinaryData::BTN_toggle_switch_EQ_L_pngSize, 2, 1},
        FrameCase{"high peak", 25, 94, 154, shelfRange, 1.0, BinaryData::BTN_toggle_switch_EQ_H_png,
                  BinaryData::BTN_toggle_switch_EQ_H_pngSize, 2, 1},
        FrameCase{"gain x0.25", 26, 120, 157, gainXRange, 0.0, BinaryData::BTN_toggle_switch_EQ_X_png,
                  BinaryData::BTN_toggle_switch_EQ_X_pngSize, 3, 0},
        FrameCase{"gain x0.5", 26, 120, 157, gainXRange, 1.0, BinaryData::BTN_toggle_switch_EQ_X_png,
                  BinaryData::BTN_toggle_switch_EQ_X_pngSize, 3, 1},
        FrameCase{"gain x1", 26, 120, 157, gainXRange, 2.0, BinaryData::BTN_toggle_switch_EQ_X_png,
                  BinaryData::BTN_toggle_switch_EQ_X_pngSize, 3, 2}));

TEST(SliderLAF, ImageSitsAtTheTopOfTheOutputAndLowerOnTheGainControl)
{
    PlacedSlider output(16, 0, 111, 150, outputRange, 0.0);
    // Output knob: a 111 × 111 image at the very top of its 111 × 150 control.
    EXPECT_EQ(output.laf.getImageArea(), juce::Rectangle<float>(0.0f, 0.0f, 111.0f, 111.0f));
    PlacedSlider gain(19, 0, 111, 150, gainRange, 0.0);
    // The gain knob's image sits 0.75 pixel lower in the same 150-high control.
    EXPECT_EQ(gain.laf.getImageArea(), juce::Rectangle<float>(0.0f, 0.75f, 111.0f, 111.0f));
    // At half size the image keeps its aspect and its relative place.
    PlacedSlider small(16, 0, 55, 74, outputRange, 0.0);
    // Expected y = 0.74 × 37 − 27.5 ≈ −0.12, a centre minus half the 55-pixel image, so the
    // half-size image starts just above the top edge.
    EXPECT_EQ(small.laf.getImageArea(), juce::Rectangle<float>(0.0f, 0.74f * 37.0f - 27.5f, 55.0f, 55.0f));
}

TEST(SliderLAF, PositionsOutsideTheStripDrawNothing)
{
    PlacedSlider placed(16, 0, 111, 150, outputRange, 0.0);
    // Below 0, above 1, NaN and infinity all fall outside the strip and must leave the image fully
    // transparent.
    for (float proportion : {-0.01f, 1.01f, 7.0f, std::nanf(""), INFINITY})
    {
        // A fresh transparent image for each proportion, so one draw cannot hide another.
        juce::Image image(juce::Image::ARGB, 111, 150, true);
        juce::Graphics g(image);
        // Called directly so proportions the slider itself would not pass can be tried.
        placed.laf.drawRotarySlider(g, 0, 0, 111, 150, proportion, 0.0f, 0.0f, placed.slider);
        EXPECT_TRUE(ControlImages::isBlank(image)) << proportion;
    }
}

TEST(SliderLAF, KindsWithoutImagesDrawNothing)
{
    // Kinds 0, 5 and 99 have no strip: nothing is painted, and getFrameCount reports 100 for each.
    for (int kind : {0, 5, 99})
    {
        PlacedSlider placed(kind, 0, 111, 111, frequencyRange, 3.0);
        EXPECT_TRUE(ControlImages::isBlank(placed.paint())) << kind;
        EXPECT_EQ(placed.laf.getFrameCount(), 100);
    }
}

//==============================================================================
// Selectors

// Mean colour of the middle half of a rectangle: a lit tile and an unlit tile differ there however
// the tile is stretched.
juce::Colour meanColour(const juce::Image& image, juce::Rectangle<float> area)
{
    // Quarter insets keep the middle half of the width and height, clipped to the image so only
    // real pixels are read. A 76 × 98.5 quadrant keeps about 38 × 49.
    const auto inner = area.reduced(area.getWidth() / 4.0f, area.getHeight() / 4.0f)
                           .toNearestInt()
                           .getIntersection(image.getBounds());
    const juce::Image::BitmapData data(image, juce::Image::BitmapData::readOnly);
    double r = 0, g = 0, b = 0, a = 0;
    for (int y = inner.getY(); y < inner.getBottom(); ++y)
        for (int x = inner.getX(); x < inner.getRight(); ++x)
        {
            const auto c = data.getPixelColour(x, y);
            r += c.getRed();
            g += c.getGreen();
            b += c.getBlue();
            a += c.getAlpha();
        }
    // At least 1, so an empty intersection yields transparent black instead of dividing by zero.
    const double n = juce::jmax(1, inner.getWidth() * inner.getHeight());
    return juce::Colour::fromRGBA(static_cast<juce::uint8>(r / n), static_cast<juce::uint8>(g / n),
                                  static_cast<juce::uint8>(b / n), static_cast<juce::uint8>(a / n));
}

// Euclidean distance over red, green, blue and alpha, used only to tell which of two references a
// colour is nearer.
double distance(juce::Colour a, juce::Colour b)
{
    const auto d = [](int x, int y) { return static_cast<double>((x - y) * (x - y)); };
    return std::sqrt(d(a.getRed(), b.getRed()) + d(a.getGreen(), b.getGreen()) + d(a.getBlue(), b.getBlue()) +
                     d(a.getAlpha(), b.getAlpha()));
}

struct TileImages
{
    const char* data;
    int size;
};

// Per selector, tiles in quadrant order: top-left, top-right, bottom-left, bottom-right.
const TileImages lowPassTiles[] = {
    {BinaryData::BTN_filter_HI_15K_png, BinaryData::BTN_filter_HI_15K_pngSize},
    {BinaryData::BTN_filter_HI_8K_png, BinaryData::BTN_filter_HI_8K_pngSize},
    {BinaryData::BTN_filter_HI_3K_png, BinaryData::BTN_filter_HI_3K_pngSize},
    {BinaryData::BTN_filter_HI_800_png, BinaryData::BTN_filter_HI_800_pngSize}};
const TileImages highPassTiles[] = {
    {BinaryData::BTN_filter_LO_30_png, BinaryData::BTN_filter_LO_30_pngSize},
    {BinaryData::BTN_filter_LO_50_png, BinaryData::BTN_filter_LO_50_pngSize},
    {BinaryData::BTN_filter_LO_80_png, BinaryData::BTN_filter_LO_80_pngSize},
    {BinaryData::BTN_filter_LO_120_png, BinaryData::BTN_filter_LO_120_pngSize}};

// Which quadrants the painted selector shows lit, judged by the colour of each tile's own halves.
std::array<bool, 4> litQuadrants(PlacedSlider& placed)
{
    const auto painted = placed.paint();
    // Kind 13 uses the low-pass tiles; every other kind uses the high-pass ones.
    const auto* tiles = placed.laf.getKind() == 13 ? lowPassTiles : highPassTiles;
    std::array<bool, 4> lit{};
    for (int q = 0; q < 4; ++q)
    {
        const auto tile = ControlImages::strip(tiles[q].data, tiles[q].size);
        // Each tile image holds two stacked halves: unlit on top, lit below.
        const auto unlitHalf = ControlImages::frame(tile, 2, 0);
        const auto litHalf = ControlImages::frame(tile, 2, 1);
        const auto shown = meanColour(painted, placed.laf.getQuadrantBounds(q));
        const auto unlit = meanColour(unlitHalf, unlitHalf.getBounds().toFloat());
        const auto glowing = meanColour(litHalf, litHalf.getBounds().toFloat());
        // A quadrant counts as lit when its painted mean is nearer the lit half's mean than the
        // unlit half's. Comparing means keeps the check indifferent to how the tile is stretched.
        lit[static_cast<size_t>(q)] = distance(shown, glowing) < distance(shown, unlit);
    }
    return lit;
}

// Only the given quadrant lit, or none when quadrant is negative.
std::array<bool, 4> only(int quadrant)
{
    std::array<bool, 4> lit{};
    if (quadrant >= 0)
        lit[static_cast<size_t>(quadrant)] = true;
    return lit;
}

constexpr int TL = SliderLAF::topLeft, TR = SliderLAF::topRight, BL = SliderLAF::bottomLeft,
              BR = SliderLAF::bottomRight;

struct LitCase
{
    int kind;
    double value;
    int litQuadrant; // -1: none
};

class SelectorLitTile : public ::testing::TestWithParam<LitCase>
{
};

TEST_P(SelectorLitTile, LightsTheTileOfItsValue)
{
    const auto& c = GetParam();
    // Selectors are built with mode 1 at the 165 × 197 size used throughout.
    PlacedSlider placed(c.kind, 1, 165, 197, filterRange, c.value);
    // Checked twice: from the painted pixels and from isQuadrantLit, which must agree for every
    // quadrant.
    EXPECT_EQ(litQuadrants(placed), only(c.litQuadrant)) << "kind " << c.kind << " value " << c.value;
    for (int q = 0; q < 4; ++q)
        EXPECT_EQ(placed.laf.isQuadrantLit(q), q == c.litQuadrant);
}

// Low-pass (13) maps values 0 to 3 from bottom-right to top-left, with 4 meaning none lit.
// High-pass (14) has 0 as none and maps 1 to 4 from top-left to bottom-right.
INSTANTIATE_TEST_SUITE_P(Values, SelectorLitTile,
                         ::testing::Values(LitCase{13, 0, BR}, LitCase{13, 1, BL}, LitCase{13, 2, TR},
                                           LitCase{13, 3, TL}, LitCase{13, 4, -1}, LitCase{14, 0, -1},
                                           LitCase{14, 1, TL}, LitCase{14, 2, TR}, LitCase{14, 3, BL},
                                           LitCase{14, 4, BR}));

TEST(SliderLAF, SelectorQuadrantsSplitTheControlInUnequalColumns)
{
    PlacedSlider lowPass(13, 1, 165, 197, filterRange, 0);
    // Low-pass: the left column is 0.4606 of the width (about 76 of 165); the right column starts
    // there and is 0.575757 of the width; rows split at half the height, 98.5.
    EXPECT_FLOAT_EQ(lowPass.laf.getQuadrantBounds(TL).getWidth(), 0.4606f * 165.0f);
    EXPECT_FLOAT_EQ(lowPass.laf.getQuadrantBounds(BR).getX(), 0.4606f * 165.0f);
    EXPECT_FLOAT_EQ(lowPass.laf.getQuadrantBounds(BR).getWidth(), 0.575757f * 165.0f);
    EXPECT_FLOAT_EQ(lowPass.laf.getQuadrantBounds(BR).getY(), 98.5f);
    // High-pass puts the wider column on the left.
    PlacedSlider highPass(14, 1, 165, 197, filterRange, 0);
    EXPECT_FLOAT_EQ(highPass.laf.getQuadrantBounds(BL).getWidth(), 0.575757f * 165.0f);
    EXPECT_FLOAT_EQ(highPass.laf.getQuadrantBounds(TR).getX(), 0.575757f * 165.0f);
    EXPECT_FLOAT_EQ(highPass.laf.getQuadrantBounds(TR).getWidth(), 0.4606f * 165.0f);
}

// A sequence of presses (and value changes from outside, then a paint) with the value after each.
struct SelectorStep
{
    // pressAt presses at where; automate sets the value with a synchronous notification, then
    // paints.
    enum Action
    {
        pressAt,
        automate
    } action;
    juce::Point<float> where; // for presses
    double automatedValue;    // for automation
    // Slider value expected right after the step.
    double expectedValue;
};

struct SequenceCase
{
    const char* what;
    int kind;
    int width, height;
    double startValue;
    // Applied in order on one slider, so each step starts from the state the previous one left.
    std::vector<SelectorStep> steps;
};

class SelectorClicks : public ::testing::TestWithParam<SequenceCase>
{
};

// Pressing an unlit tile selects its value; pressing the lit one switches the selector off. For
// example, low-pass at 0 lights bottom-right, so a press at (120, 150) gives 4; high-pass at 4
// pressed there returns to 0.
TEST_P(SelectorClicks, ChooseOrSwitchOff)
{
    const auto& c = GetParam();
    PlacedSlider placed(c.kind, 1, c.width, c.height, filterRange, c.startValue);
    int stepIndex = 0;
    for (const auto& step : c.steps)
    {
        if (step.action == SelectorStep::pressAt)
            placed.press(step.where);
        else
        {
            // Synchronous, so listeners react before the paint that follows.
            placed.slider.setValue(step.automatedValue, juce::sendNotificationSync);
            placed.paint();
        }
        // Checked after every step, so a failure names its step index.
        EXPECT_EQ(placed.slider.getValue(), step.expectedValue) << c.what << ", step " << stepIndex;
        ++stepIndex;
    }
}

SelectorStep press(float x, float y, double expected)
{
    return {SelectorStep::pressAt, {x, y}, 0.0, expected};
}

// Automation expects exactly the value it sets.
SelectorStep automate(double value)
{
    return {SelectorStep::automate, {}, value, value};
}

// At 165 x 197 the low-pass columns split at 75.999 and the high-pass columns at 94.999; the
// rows at 98.5. At 5000 wide the low-pass split is exactly 2303, the high-pass one 2878.785.
INSTANTIATE_TEST_SUITE_P(
    Sequences, SelectorClicks,
    ::testing::Values(
        SequenceCase{"low-pass: lit 800 Hz clicked switches off, then 15 kHz",
                     13,
                     165,
                     197,
                     0,
                     {press(120, 150, 4), press(30, 30, 3)}},
        SequenceCase{
            "high-pass: 120 Hz on and off again", 14, 165, 197, 0, {press(120, 150, 4), press(120, 150, 0)}},
        SequenceCase{"low-pass: automation moved the lit tile before the click",
                     13,
                     165,
                     197,
                     0,
                     {automate(3), press(120, 150, 0), press(30, 30, 3), press(30, 30, 4)}},
        SequenceCase{"low-pass: every tile from off",
                     13,
                     165,
                     197,
                     4,
                     {press(30, 150, 1), press(120, 30, 2), press(30, 30, 3), press(120, 150, 0)}},
        SequenceCase{"high-pass: every tile from off",
                     14,
                     165,
                     197,
                     0,
                     {press(30, 30, 1), press(120, 30, 2), press(30, 150, 3), press(120, 150, 4)}},
        SequenceCase{"low-pass column boundary",
                     13,
                     5000,
                     200,
                     4,
                     {press(2302, 150, 1), press(2303, 150, 0), press(2302, 50, 3), press(2303, 50, 2)}},
        SequenceCase{
            "high-pass column boundary", 14, 5000, 200, 0, {press(2878, 150, 3), press(2879, 150, 4)}},
        SequenceCase{"row boundary and presses rounded to whole pixels",
                     13,
                     165,
                     197,
                     4,
                     {press(30, 98.4f, 3), press(30, 98.6f, 1), press(75.6f, 150, 0)}},
        SequenceCase{"presses outside the quadrants change nothing",
                     13,
                     165,
                     197,
                     2,
                     {press(30, 197, 2), press(-1, 30, 2), press(30, -1, 2)}}));

TEST(SliderLAF, SelectorSliderStopsDraggingAfterItsFirstPress)
{
    PlacedSlider placed(14, 1, 165, 197, filterRange, 0);
    EXPECT_TRUE(placed.slider.isEnabled());
    // The first press disables the slider, which stops drag changes. Quadrant presses still set
    // the value through the look-and-feel, as the second press shows.
    placed.press({30, 30});
    EXPECT_FALSE(placed.slider.isEnabled());
    EXPECT_EQ(placed.slider.getValue(), 1.0);
    // Disabled for dragging, still chosen by quadrant clicks.
    placed.press({120, 150});
    EXPECT_EQ(placed.slider.getValue(), 4.0);
    // Its value label exists but is never shown.
    ASSERT_NE(placed.laf.getValueLabel(), nullptr);
    EXPECT_FALSE(placed.laf.getValueLabel()->isVisible());
}

TEST(SliderLAF, BypassShowsEveryTileUnlitAndClicksStillChoose)
{
    // Value 1 on the low-pass lights bottom-left.
    PlacedSlider placed(13, 1, 165, 197, filterRange, 1);
    ASSERT_EQ(litQuadrants(placed), only(BL));

    // With bypass set nothing is painted lit, yet a press still sets the value (top-left gives 3).
    // Clearing bypass shows the tile of the value chosen meanwhile.
    placed.laf.setBypassFlag(true);
    EXPECT_EQ(litQuadrants(placed), only(-1));
    placed.press({30, 30});
    EXPECT_EQ(placed.slider.getValue(), 3.0);
    EXPECT_EQ(litQuadrants(placed), only(-1));

    placed.laf.setBypassFlag(false);
    EXPECT_EQ(litQuadrants(placed), only(TL));
}

//==============================================================================
// Value label

TEST(SliderLAF, LabelSitsBelowTheKnobInWhiteOnTranslucentBlack)
{
    PlacedSlider output(16, 0, 111, 150, outputRange, 0.0);
    auto& label = output.label();
    // int(150 x 0.235) = 35 high, centred at int(150 x 0.89) = 133
    EXPECT_EQ(label.getBounds(), juce::Rectangle<int>(0, 116, 111, 35));
    // Font height is 0.26 of the width: about 28.9 for 111.
    EXPECT_FLOAT_EQ(label.getFont().getHeight(), 0.26f * 111.0f);
    EXPECT_EQ(label.getJustificationType(), juce::Justification::centred);
    EXPECT_EQ(label.findColour(juce::Label::textColourId), juce::Colour(0xffffffff));
    EXPECT_EQ(label.findColour(juce::Label::backgroundColourId), juce::Colour(0x99000000));
    EXPECT_EQ(label.findColour(juce::Label::backgroundWhenEditingColourId), juce::Colour(0xff000000));
    // Fully transparent yet visible, so hovering can fade it in.
    EXPECT_EQ(label.getAlpha(), 0.0f);
    EXPECT_TRUE(label.isVisible());
    // Invisible, so a click on it opens no editor.
    EXPECT_FALSE(label.isEditableOnSingleClick());

    // A re-layout to a new size rebuilds the label at the next paint; it starts transparent again.
    label.setAlpha(1.0f);
    // Half size: int(74 × 0.235) = 17 high, centred at int(74 × 0.89) = 65, so y = 65 − 8 = 57.
    output.slider.setBounds(0, 0, 55, 74);
    output.laf.setKnobGeometry(55, 74, 0, 0, 0, 0);
    output.paint();
    // Fetched again because the paint after the new geometry rebuilds the label.
    auto& rebuilt = output.label();
    EXPECT_EQ(rebuilt.getAlpha(), 0.0f);
    EXPECT_EQ(rebuilt.getBounds(), juce::Rectangle<int>(0, 65 - 8, 55, 17));
}

TEST(SliderLAF, ControlsWithoutALabelHaveNoTextBoxAndTickHarmlessly)
{
    for (int kind : {18, 24})
    {
        SliderLAF laf(kind, 0);
        // Kinds 18 and 24 are built with the value label switched off.
        laf.setShowValueLabel(false);
        juce::Slider slider;
        slider.setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
        slider.setRange(0, 6, 1);
        slider.setLookAndFeel(&laf);
        slider.setBounds(0, 0, 111, 111);
        laf.setKnobGeometry(111, 111, 0, 0, 0, 0);
        ControlImages::paint(slider);
        EXPECT_EQ(slider.getTextBoxPosition(), juce::Slider::NoTextBox);

        // Hover still starts the fade-in timer. Ticking all three timers without a label must
        // complete, and the fade-in is still running afterwards.
        laf.mouseEnter(SyntheticMouse::eventAt(slider, {50, 50}));
        EXPECT_TRUE(laf.isTimerRunning(SliderLAF::fadeInTimerId));
        for (int id : {SliderLAF::fadeInTimerId, SliderLAF::holdTimerId, SliderLAF::fadeOutTimerId})
            laf.timerCallback(id);
        EXPECT_TRUE(laf.isTimerRunning(SliderLAF::fadeInTimerId));
        slider.setLookAndFeel(nullptr);
    }
}

// Fires the given timer's callback by hand ticks times, then reads the label's alpha, so fades run
// without real time passing.
float alphaAfterTicks(PlacedSlider& placed, int timerId, int ticks)
{
    for (int i = 0; i < ticks; ++i)
        placed.laf.timerCallback(timerId);
    return placed.label().getAlpha();
}

// One 8-bit alpha step, the tolerance for alpha reads.
constexpr float alphaStep = 1.0f / 255.0f;

TEST(SliderLAF, HoverFadesTheLabelInHoldsItAndFadesItOut)
{
    PlacedSlider placed(17, 0, 111, 150, biasRange, 0.0);
    placed.laf.mouseEnter(SyntheticMouse::eventAt(placed.slider, {50, 50}));
    ASSERT_TRUE(placed.laf.isTimerRunning(SliderLAF::fadeInTimerId));
    // Fade-in ticks every 25 ms. Four ticks reach 0.8 and the fifth reaches 1, so each adds 0.2
    // and a full fade takes 125 ms.
    EXPECT_EQ(placed.laf.getTimerInterval(SliderLAF::fadeInTimerId), 25);

    EXPECT_NEAR(alphaAfterTicks(placed, SliderLAF::fadeInTimerId, 4), 0.8f, alphaStep);
    EXPECT_TRUE(placed.laf.isTimerRunning(SliderLAF::fadeInTimerId));
    EXPECT_EQ(alphaAfterTicks(placed, SliderLAF::fadeInTimerId, 1), 1.0f);
    EXPECT_FALSE(placed.laf.isTimerRunning(SliderLAF::fadeInTimerId));
    // At full alpha the fade-in stops, and no hold starts while the mouse is still over the knob.
    EXPECT_FALSE(placed.laf.isTimerRunning(SliderLAF::holdTimerId));

    // Leaving starts a one-second hold; its single tick hands over to a fade-out ticking every 50
    // ms.
    placed.laf.mouseExit(SyntheticMouse::eventAt(placed.slider, {200, 50}));
    ASSERT_TRUE(placed.laf.isTimerRunning(SliderLAF::holdTimerId));
    EXPECT_EQ(placed.laf.getTimerInterval(SliderLAF::holdTimerId), 1000);
    placed.laf.timerCallback(SliderLAF::holdTimerId);
    EXPECT_FALSE(placed.laf.isTimerRunning(SliderLAF::holdTimerId));
    ASSERT_TRUE(placed.laf.isTimerRunning(SliderLAF::fadeOutTimerId));
    EXPECT_EQ(placed.laf.getTimerInterval(SliderLAF::fadeOutTimerId), 50);

    // Each fade-out tick drops 0.1, so ten ticks (500 ms) reach zero and stop the timer.
    for (int tick = 1; tick <= 10; ++tick)
    {
        EXPECT_NEAR(alphaAfterTicks(placed, SliderLAF::fadeOutTimerId, 1),
                    1.0f - 0.1f * static_cast<float>(tick), 2.0f * alphaStep)
            << "tick " << tick;
        EXPECT_EQ(placed.laf.isTimerRunning(SliderLAF::fadeOutTimerId), tick < 10) << "tick " << tick;
    }
}

TEST(SliderLAF, MouseBackDuringTheFadeOutFadesInFromWhereItIs)
{
    PlacedSlider placed(16, 0, 111, 150, outputRange, 0.0);
    // Half faded out when the mouse comes back: the fade-out stops and the fade-in continues from
    // 0.5, so one 0.2 step gives 0.7.
    placed.label().setAlpha(0.5f);
    placed.laf.startTimer(SliderLAF::fadeOutTimerId, 50);
    placed.laf.mouseMove(SyntheticMouse::eventAt(placed.slider, {50, 50}));
    EXPECT_FALSE(placed.laf.isTimerRunning(SliderLAF::fadeOutTimerId));
    EXPECT_NEAR(alphaAfterTicks(placed, SliderLAF::fadeInTimerId, 1), 0.7f, alphaStep);
    // Moving on while fading in does not restart the fade-in.
    placed.laf.stopTimer(SliderLAF::fadeInTimerId);
    // A 1000 ms interval marks this timer; a restarted fade-in would read 25.
    placed.laf.startTimer(SliderLAF::fadeInTimerId, 1000);
    placed.laf.mouseMove(SyntheticMouse::eventAt(placed.slider, {51, 50}));
    EXPECT_EQ(placed.laf.getTimerInterval(SliderLAF::fadeInTimerId), 1000);
}

TEST(SliderLAF, OpenEditorKeepsTheLabelUntilItCloses)
{
    PlacedSlider placed(16, 0, 111, 150, outputRange, 0.0);
    // While the editor is open, the hold tick re-arms the hold instead of fading, and alpha stays
    // 1. Once the editor closes, the next hold tick starts the fade-out.
    placed.label().setAlpha(1.0f);
    placed.label().showEditor();
    ASSERT_TRUE(placed.label().isBeingEdited());

    placed.laf.mouseExit(SyntheticMouse::eventAt(placed.slider, {200, 50}));
    placed.laf.timerCallback(SliderLAF::holdTimerId);
    EXPECT_TRUE(placed.laf.isTimerRunning(SliderLAF::holdTimerId));
    EXPECT_FALSE(placed.laf.isTimerRunning(SliderLAF::fadeOutTimerId));
    EXPECT_EQ(placed.label().getAlpha(), 1.0f);

    placed.label().hideEditor(false);
    placed.laf.timerCallback(SliderLAF::holdTimerId);
    EXPECT_TRUE(placed.laf.isTimerRunning(SliderLAF::fadeOutTimerId));
}

TEST(SliderLAF, FadedOutLabelClosesItsEditorAndOpensNoneOnAClick)
{
    PlacedSlider placed(16, 0, 111, 150, outputRange, 0.0);
    placed.label().setAlpha(0.1f);
    placed.laf.timerCallback(SliderLAF::fadeOutTimerId);
    EXPECT_TRUE(placed.label().isEditableOnSingleClick());
    placed.label().showEditor();
    // The last fade-out step, from 0.1 to zero, closes the open editor and stops the timer.
    placed.laf.startTimer(SliderLAF::fadeOutTimerId, 50);
    placed.laf.timerCallback(SliderLAF::fadeOutTimerId);
    EXPECT_EQ(placed.label().getAlpha(), 0.0f);
    EXPECT_FALSE(placed.label().isBeingEdited());
    EXPECT_FALSE(placed.laf.isTimerRunning(SliderLAF::fadeOutTimerId));

    // After the hold tick, the label at zero alpha no longer opens an editor on a single click.
    placed.laf.timerCallback(SliderLAF::holdTimerId);
    EXPECT_FALSE(placed.label().isEditableOnSingleClick());
}

TEST(SliderLAF, FlashingLabelShowsOnEveryChangeWhateverTheMouseDoes)
{
    PlacedSlider placed(19, 0, 111, 150, gainRange, 0.0);
    // In flashing mode hover alone starts no fade-in; only value changes do.
    placed.laf.setFlashValueLabel(true);

    placed.laf.mouseEnter(SyntheticMouse::eventAt(placed.slider, {50, 50}));
    EXPECT_FALSE(placed.laf.isTimerRunning(SliderLAF::fadeInTimerId));

    // A change from anywhere (a step button, automation) fades the label in ...
    placed.slider.setValue(2.0, juce::sendNotificationSync);
    ASSERT_TRUE(placed.laf.isTimerRunning(SliderLAF::fadeInTimerId));
    EXPECT_EQ(alphaAfterTicks(placed, SliderLAF::fadeInTimerId, 5), 1.0f);
    // ... holds it for a second ...
    EXPECT_FALSE(placed.laf.isTimerRunning(SliderLAF::fadeInTimerId));
    ASSERT_TRUE(placed.laf.isTimerRunning(SliderLAF::holdTimerId));
    EXPECT_EQ(placed.laf.getTimerInterval(SliderLAF::holdTimerId), 1000);
    // ... even with the label in use, and fades it out.
    placed.label().showEditor();
    placed.laf.timerCallback(SliderLAF::holdTimerId);
    EXPECT_TRUE(placed.laf.isTimerRunning(SliderLAF::fadeOutTimerId));
    // Ten fade-out ticks reach zero and close the editor opened during the hold.
    EXPECT_EQ(alphaAfterTicks(placed, SliderLAF::fadeOutTimerId, 10), 0.0f);
    EXPECT_FALSE(placed.label().isBeingEdited());

    // A change during the fade-out turns it back.
    placed.label().setAlpha(0.5f);
    placed.laf.startTimer(SliderLAF::fadeOutTimerId, 50);
    placed.slider.setValue(3.0, juce::sendNotificationSync);
    EXPECT_FALSE(placed.laf.isTimerRunning(SliderLAF::fadeOutTimerId));
    EXPECT_TRUE(placed.laf.isTimerRunning(SliderLAF::fadeInTimerId));
}

TEST(SliderLAF, PressOnAGainKnobShowsItsLabelAtOnce)
{
    PlacedSlider placed(19, 0, 111, 150, gainRange, 0.0);
    placed.laf.setFlashValueLabel(true);
    // With flashing on, a press sets alpha to 1 at once and fills in the value text. The following
    // fade-in tick only moves on to the hold.
    placed.press({55, 55});
    EXPECT_EQ(placed.label().getAlpha(), 1.0f);
    EXPECT_EQ(placed.label().getText(), "0");
    // The next fade-in tick only starts the hold.
    placed.laf.timerCallback(SliderLAF::fadeInTimerId);
    EXPECT_EQ(placed.label().getAlpha(), 1.0f);
    EXPECT_TRUE(placed.laf.isTimerRunning(SliderLAF::holdTimerId));

    // Without flashing a press leaves the label alone.
    PlacedSlider plain(19, 0, 111, 150, gainRange, 0.0);
    plain.press({55, 55});
    EXPECT_EQ(plain.label().getAlpha(), 0.0f);
}

//==============================================================================
// Dragging

struct DragCase
{
    const char* what;
    int kind;
    Range range;
    // buttonsAndKeys are the ModifierKeys flags held during the drag; fine says whether that drag
    // should move far less than a plain one.
    int buttonsAndKeys;
    bool fine;
};

class DragModes : public ::testing::TestWithParam<DragCase>
{
};

// Drags 40 pixels up and to the right in steps of 4, as a mouse would, and returns the change.
double dragBy40(PlacedSlider& placed, juce::ModifierKeys mods)
{
    // Each drag event is built with the start point as its mouse-down position, so the slider
    // measures the whole offset from (55, 55). Ten steps of (2, −2) end at (75, 35).
    const auto saved = juce::ModifierKeys::currentModifiers;
    juce::ModifierKeys::currentModifiers = mods;
    const double before = placed.slider.getValue();
    const juce::Point<float> start{55.0f, 55.0f};
    const auto down = SyntheticMouse::eventAt(placed.slider, start, mods);
    placed.slider.mouseDown(down);
    placed.laf.mouseDown(down);
    for (int i = 1; i <= 10; ++i)
    {
        const auto at =
            start + juce::Point<float>(2.0f * static_cast<float>(i), -2.0f * static_cast<float>(i));
        auto drag = juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at, mods, 1.0f, 0, 0,
                                     0, 0, &placed.slider, &placed.slider, juce::Time::getCurrentTime(),
                                     start, juce::Time::getCurrentTime(), 1, true);
        placed.slider.mouseDrag(drag);
    }
    placed.slider.mouseUp(SyntheticMouse::eventAt(placed.slider, start + juce::Point<float>(20, -20), {}));
    juce::ModifierKeys::currentModifiers = saved;
    return placed.slider.getValue() - before;
}

TEST_P(DragModes, FineDragOnlyForTheContinuousKnobs)
{
    const auto& c = GetParam();
    // Both sliders start mid-range so the upward change has room.
    const double mid = (c.range.minimum + c.range.maximum) / 2.0;
    PlacedSlider plain(c.kind, 0, 111, 150, c.range, mid);
    PlacedSlider modified(c.kind, 0, 111, 150, c.range, mid);

    // Expected plain change for output is 24 × 40 / 250 = 3.84; for gain it is 10 × 40 / 250 =
    // 1.6, within one step.
    const double plainChange = dragBy40(plain, juce::ModifierKeys::leftButtonModifier);
    const double change = dragBy40(modified, c.buttonsAndKeys);

    // A plain drag of 40 pixels (20 right, 20 up) over JUCE's 250-pixel drag extent.
    EXPECT_NEAR(plainChange, (c.range.maximum - c.range.minimum) * 40.0 / 250.0, c.range.interval) << c.what;
    // A fine drag must still move up, but by under a tenth of the plain amount. For the other
    // knobs the modified drag must equal the plain one.
    if (c.fine)
    {
        EXPECT_GT(change, 0.0) << c.what;
        EXPECT_LT(change, plainChange / 10.0) << c.what;
    }
    else
    {
        EXPECT_EQ(change, plainChange) << c.what;
    }
}

constexpr auto left = juce::ModifierKeys::leftButtonModifier;
constexpr auto right = juce::ModifierKeys::rightButtonModifier;
constexpr auto ctrl = juce::ModifierKeys::ctrlModifier;

// Only output and bias, the 0.01-step knobs, get fine drags, from Ctrl with the left button or
// from the right button. Gain and frequency ignore both.
INSTANTIATE_TEST_SUITE_P(
    Knobs, DragModes,
    ::testing::Values(DragCase{"output, Ctrl and left button", 16, outputRange, left | ctrl, true},
                      DragCase{"output, right button", 16, outputRange, right, true},
                      DragCase{"output, plain left button", 16, outputRange, left, false},
                      DragCase{"bias, Ctrl and left button", 17, biasRange, left | ctrl, true},
                      DragCase{"gain, Ctrl and left button", 19, gainRange, left | ctrl, false},
                      DragCase{"gain, right button", 19, gainRange, right, false},
                      DragCase{"frequency, right button", 18, frequencyRange, right, false},
                      DragCase{"frequency, Ctrl and left button", 18, frequencyRange, left | ctrl, false}));

TEST(SliderLAF, KeysAreNeverConsumed)
{
    PlacedSlider placed(16, 0, 111, 150, outputRange, 0.0);
    // Up, a letter and Ctrl+Return must all pass through: keyPressed returns false for each.
    for (const auto& key : {juce::KeyPress(juce::KeyPress::upKey), juce::KeyPress('a'),
                            juce::KeyPress(juce::KeyPress::returnKey, juce::ModifierKeys::ctrlModifier, 0)})
        EXPECT_FALSE(placed.laf.keyPressed(key, &placed.slider));
}

//==============================================================================
// Lifetime

// Look-and-feels declared before their sliders, as the control panel does.
struct KnobPanel : juce::Component
{
    KnobPanel()
    {
        for (auto* s : {&output, &gain, &lowPass})
        {
            s->setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
            addAndMakeVisible(*s);
        }
        output.setRange(-12, 12, 0.01);
        gain.setRange(-5, 5, 1);
        lowPass.setRange(0, 4, 1);
        output.setLookAndFeel(&outputLaf);
        gain.setLookAndFeel(&gainLaf);
        lowPass.setLookAndFeel(&lowPassLaf);
        gainLaf.setFlashValueLabel(true);
        setBounds(0, 0, 400, 200);
        output.setBounds(0, 0, 111, 150);
        gain.setBounds(120, 0, 111, 150);
        lowPass.setBounds(240, 0, 165, 197);
        outputLaf.setKnobGeometry(111, 150, 0, 0, 0, 0);
        gainLaf.setKnobGeometry(111, 150, 0, 0, 0, 0);
        lowPassLaf.setKnobGeometry(165, 197, 0, 0, 0, 0);
        // One paint of the whole panel wires all three look-and-feels.
        ControlImages::paint(*this);
    }

    // Each look-and-feel is declared just before its slider, so members are destroyed slider
    // first, then its look-and-feel.
    SliderLAF outputLaf{16, 0};
    juce::Slider output;
    SliderLAF gainLaf{19, 0};
    juce::Slider gain;
    SliderLAF lowPassLaf{13, 1};
    juce::Slider lowPass;
};

TEST(SliderLAF, PanelDestroyedWhileLabelsFade)
{
    // Three rounds each destroy the panel while gain's fade-in and output's hold are still
    // pending; the destruction must complete every time.
    for (int round = 0; round < 3; ++round)
    {
        auto panel = std::make_unique<KnobPanel>();
        panel->outputLaf.mouseEnter(SyntheticMouse::eventAt(panel->output, {50, 50}));
        panel->outputLaf.timerCallback(SliderLAF::fadeInTimerId);
        panel->gain.setValue(3, juce::sendNotificationSync);
        panel->outputLaf.mouseExit(SyntheticMouse::eventAt(panel->output, {300, 50}));
        ASSERT_TRUE(panel->gainLaf.isTimerRunning(SliderLAF::fadeInTimerId));
        ASSERT_TRUE(panel->outputLaf.isTimerRunning(SliderLAF::holdTimerId));
        panel.reset();
    }
}

TEST(SliderLAF, TimersAfterTheSliderIsGoneTouchNothing)
{
    SliderLAF laf(16, 0);
    {
        juce::Slider slider;
        slider.setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
        slider.setRange(-12, 12, 0.01);
        slider.setLookAndFeel(&laf);
        slider.setBounds(0, 0, 111, 150);
        laf.setKnobGeometry(111, 150, 0, 0, 0, 0);
        ControlImages::paint(slider);
        laf.mouseEnter(SyntheticMouse::eventAt(slider, {50, 50}));
        slider.setLookAndFeel(nullptr);
    }
    // With the slider gone, every timer tick, setBypassFlag and disableOnDragStart must complete
    // without a slider to act on, and getValueLabel returns null.
    for (int id : {SliderLAF::fadeInTimerId, SliderLAF::holdTimerId, SliderLAF::fadeOutTimerId})
        laf.timerCallback(id);
    laf.setBypassFlag(true);
    laf.disableOnDragStart();
    EXPECT_EQ(laf.getValueLabel(), nullptr);
}

// Through a real window JUCE itself delivers hover and presses to the look-and-feel, which the first
// paint registered as the slider's mouse listener (its value label's too).
TEST(SliderLAF, FirstPaintWiresItAsTheSlidersMouseListener)
{
    // A real window needs an X display; without one the test is skipped.
    if (!SyntheticMouse::hasDisplay())
        GTEST_SKIP() << "needs an X display";

    // Two sliders in one component: a continuous knob for hover and a selector for clicks.
    juce::Component content;
    SliderLAF outputLaf(16, 0), lowPassLaf(13, 1);
    juce::Slider output, lowPass;
    for (auto* s : {&output, &lowPass})
    {
        s->setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
        content.addAndMakeVisible(*s);
    }
    output.setRange(-12, 12, 0.01);
    lowPass.setRange(0, 4, 1);
    lowPass.setValue(4, juce::dontSendNotification);
    output.setLookAndFeel(&outputLaf);
    lowPass.setLookAndFeel(&lowPassLaf);
    content.setBounds(0, 0, 300, 200);
    output.setBounds(0, 0, 111, 150);
    lowPass.setBounds(120, 0, 165, 197);
    outputLaf.setKnobGeometry(111, 150, 0, 0, 0, 0);
    lowPassLaf.setKnobGeometry(165, 197, 0, 0, 0, 0);
    {
        SyntheticMouse::DesktopWindow window(content);
        ControlImages::paint(content);

        // Moving over the output knob starts its fade-in. At y 130, over its label, the hover goes
        // on; moving to (250, 190), off the knob, starts the hold.
        window.move({50.0f, 50.0f});
        EXPECT_TRUE(outputLaf.isTimerRunning(SliderLAF::fadeInTimerId));
        // Over the value label, a child of the slider, the hover goes on.
        window.move({50.0f, 130.0f});
        window.move({250.0f, 190.0f});
        EXPECT_TRUE(outputLaf.isTimerRunning(SliderLAF::holdTimerId));

        // Low-pass starts at 4, none lit. A click at (30, 30) inside it gives 3, and a second
        // click on that now-lit tile switches it back to 4.
        window.clickAt({120.0f + 30.0f, 30.0f});
        EXPECT_EQ(lowPass.getValue(), 3.0);
        window.clickAt({120.0f + 30.0f, 30.0f});
        EXPECT_EQ(lowPass.getValue(), 4.0);
    }
    // Detached before the look-and-feels are destroyed at the end of scope.
    output.setLookAndFeel(nullptr);
    lowPass.setLookAndFeel(nullptr);
}
} // namespace

/*
 * Checks how PanelLayout maps art-space rectangles, drawn for a 531 x 1373 panel, to window
 * pixels, and where it places step buttons around knobs. At the art size, toBounds returns the art
 * rectangle unchanged. At other window sizes, each coordinate is scaled by the window-to-art ratio
 * and then truncated.
 */
#include "editor/PanelLayout.h"

#include <gtest/gtest.h>

namespace
{
using PanelLayout::ArtRect;

struct BoundsCase
{
    const char* what;
    ArtRect art;
    float width, height;
    juce::Rectangle<int> expected;
};

class PanelLayoutBounds : public ::testing::TestWithParam<BoundsCase>
{
};

TEST_P(PanelLayoutBounds, ArtPixelsScaleToTheWindowAndTruncate)
{
    const auto& c = GetParam();
    // At 265 x 686 the bias knob {102, 126, 111, 150} maps as follows: 102 x 265/531 = 50.9
    // becomes 50, 126 x 686/1373 = 62.95 becomes 62, 111 becomes 55.4 and then 55, and 150 becomes
    // 74.9 and then 74.
    EXPECT_EQ(PanelLayout::toBounds(c.art, c.width, c.height), c.expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, PanelLayoutBounds,
    ::testing::Values(
        BoundsCase{
            "bias knob at the art size", PanelLayout::kBiasKnob, 531.0f, 1373.0f, {102, 126, 111, 150}},
        BoundsCase{
            "size button at the art size", PanelLayout::kSizeButton, 531.0f, 1373.0f, {464, 1336, 65, 32}},
        BoundsCase{
            "bias knob at the smallest window", PanelLayout::kBiasKnob, 265.0f, 686.0f, {50, 62, 55, 74}},
        BoundsCase{
            "L gain knob at the art size", PanelLayout::gainKnob(0), 531.0f, 1373.0f, {317, 1070, 111, 150}},
        BoundsCase{"H frequency knob at the art size",
                   PanelLayout::frequencyKnob(3),
                   531.0f,
                   1373.0f,
                   {102, 505, 111, 111}}));

TEST(PanelLayout, ReadoutAndStepButtonsAtTheSmallestWindow)
{
    // At the smallest window truncation removes the most, so these exact pixel sizes pin the
    // rounding of the readout and of both kinds of step button.
    EXPECT_EQ(PanelLayout::ioMeterBounds(265.0f, 686.0f), juce::Rectangle<int>(119, 53, 28, 81));
    const auto knob = PanelLayout::toBounds(PanelLayout::frequencyKnob(0), 265.0f, 686.0f);
    EXPECT_EQ(PanelLayout::frequencyStepBounds(knob, 0, 265.0f, 686.0f).getWidth(), 24);
    EXPECT_EQ(PanelLayout::frequencyStepBounds(knob, 0, 265.0f, 686.0f).getHeight(), 19);
    const auto gain = PanelLayout::toBounds(PanelLayout::gainKnob(0), 265.0f, 686.0f);
    EXPECT_EQ(PanelLayout::gainStepBounds(gain, 0, 265.0f, 686.0f).getWidth(), 19);
    EXPECT_EQ(PanelLayout::gainStepBounds(gain, 0, 265.0f, 686.0f).getHeight(), 17);
}

TEST(PanelLayout, StepButtonsAroundAKnobAtTheArtSize)
{
    const juce::Rectangle<int> knob{317, 1070, 111, 150};
    // kx - 0.07 kw = 309.23, ky + 0.65 kh = 1167.5; 20 x 17.5 layout units, the 0 dB step 20 high.
    EXPECT_EQ(PanelLayout::gainStepBounds(knob, 0, 531.0f, 1373.0f), juce::Rectangle<int>(309, 1167, 40, 35));
    // Index 5 is the 20 x 20 layout-unit step, so it is 40 x 40 at the art size and sits above the
    // knob instead of beside it.
    EXPECT_EQ(PanelLayout::gainStepBounds(knob, 5, 531.0f, 1373.0f), juce::Rectangle<int>(352, 1028, 40, 40));
    const juce::Rectangle<int> freqKnob{102, 1070, 111, 111};
    // kx + 0.3 kw = 135.3, ky - 0.4 kh = 1025.6
    EXPECT_EQ(PanelLayout::frequencyStepBounds(freqKnob, 3, 531.0f, 1373.0f),
              juce::Rectangle<int>(135, 1025, 50, 40));
}
} // namespace

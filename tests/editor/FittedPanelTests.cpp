#include "editor/FittedPanel.h"

#include <gtest/gtest.h>

namespace
{
struct AreaCase
{
    const char* what;
    juce::Rectangle<int> area;
    juce::Rectangle<int> panel;
};

class FittedPanelBounds : public ::testing::TestWithParam<AreaCase>
{
};

TEST_P(FittedPanelBounds, AreTheLargestOfTheDesignsProportionsCentredInTheArea)
{
    const auto& c = GetParam();
    EXPECT_EQ(FittedPanel::boundsIn(c.area), c.panel) << c.what;
}

// Expected panels from the design's 265.5 : 686.5 by hand: an area too wide holds a panel
// round(H x 0.3867444) wide, one too tall a panel round(W / 0.3867444) high, centred with the odd
// pixel to the right or below. An area that a fixed aspect ratio rounded to whole pixels gives
// (one side within a pixel of the other side's rounded match) is taken whole.
INSTANTIATE_TEST_SUITE_P(
    Areas, FittedPanelBounds,
    ::testing::Values(AreaCase{"the design size", {0, 0, 265, 686}, {0, 0, 265, 686}},
                      AreaCase{"the art size", {0, 0, 531, 1373}, {0, 0, 531, 1373}},
                      AreaCase{
                          "a VST3 host's size check rounds the width up", {0, 0, 266, 686}, {0, 0, 266, 686}},
                      AreaCase{"round(914 x 0.3867444) = 353", {0, 0, 353, 914}, {0, 0, 353, 914}},
                      AreaCase{"a corner drag's rounding", {0, 0, 300, 776}, {0, 0, 300, 776}},
                      AreaCase{"as wide as a host toolbar: 265.31 wide", {0, 0, 419, 686}, {77, 0, 265, 686}},
                      AreaCase{"a wider toolbar", {0, 0, 424, 686}, {79, 0, 265, 686}},
                      AreaCase{"cut to the screen: 365.09 wide", {0, 0, 419, 944}, {27, 0, 365, 944}},
                      AreaCase{"resized by hand: 353.48 wide", {0, 0, 520, 914}, {83, 0, 353, 914}},
                      AreaCase{"landscape: 232.05 wide", {0, 0, 1000, 600}, {384, 0, 232, 600}},
                      AreaCase{"too tall: 685.22 high", {0, 0, 265, 1000}, {0, 157, 265, 685}},
                      AreaCase{"an area away from the origin", {10, 20, 419, 686}, {87, 20, 265, 686}},
                      AreaCase{"nothing", {}, {}}));

TEST(FittedPanelSurround, IsTheArtsEdgeColourAtMostADarkGrey)
{
    juce::Image dark(juce::Image::ARGB, 20, 40, true);
    juce::Image light(juce::Image::ARGB, 20, 40, true);
    {
        juce::Graphics g(dark);
        g.fillAll(juce::Colour(14, 15, 17));
        g.setColour(juce::Colours::white); // the middle of the art does not count
        g.fillRect(2, 2, 16, 36);
    }
    {
        juce::Graphics g(light);
        g.fillAll(juce::Colour(110, 110, 110));
    }
    FittedPanel fitted;
    EXPECT_EQ(fitted.surroundFor(dark).toString(), juce::Colour(14, 15, 17).toString());
    const auto grey = fitted.surroundFor(light);
    EXPECT_NEAR(grey.getBrightness(), 0.25f, 0.01f);
    EXPECT_EQ(grey.getRed(), grey.getBlue()) << "the edge's hue kept";
    EXPECT_EQ(fitted.surroundFor(juce::Image()).toString(), juce::Colours::black.toString());
}
} // namespace

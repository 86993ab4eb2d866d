/*
 * Fits the panel's design proportions into a host area and picks a surround colour from a
 * background image's edge. boundsIn centres the largest rectangle of the design aspect in the
 * area. surroundFor keeps the last image and its colour, so the edge is averaged again only when
 * the image changes.
 */
#include "editor/FittedPanel.h"

#include <cstdlib>

namespace
{
constexpr double designAspect = 265.5 / 686.5;
// Brightness of the darkest grey the surround may take: the old theme's light faceplate edge would
// otherwise frame the panel in a pale band.
constexpr float brightestSurround = 0.25f;

juce::Colour meanOfOuterRing(const juce::Image& image)
{
    // Each border pixel is averaged once, since the side columns skip the top and bottom rows
    // already taken.
    const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readOnly);
    const int width = image.getWidth(), height = image.getHeight();
    double red = 0.0, green = 0.0, blue = 0.0;
    int count = 0;
    const auto add = [&](int x, int y)
    {
        const auto colour = pixels.getPixelColour(x, y);
        red += colour.getFloatRed();
        green += colour.getFloatGreen();
        blue += colour.getFloatBlue();
        ++count;
    };
    for (int x = 0; x < width; ++x)
    {
        add(x, 0);
        add(x, height - 1);
    }
    for (int y = 1; y < height - 1; ++y)
    {
        add(0, y);
        add(width - 1, y);
    }
    return juce::Colour::fromFloatRGBA(static_cast<float>(red / count), static_cast<float>(green / count),
                                       static_cast<float>(blue / count), 1.0f);
}
} // namespace

juce::Rectangle<int> FittedPanel::boundsIn(juce::Rectangle<int> area)
{
    const auto width = static_cast<double>(area.getWidth());
    const auto height = static_cast<double>(area.getHeight());
    const auto matchingWidth = juce::roundToInt(height * designAspect);
    const auto matchingHeight = juce::roundToInt(width / designAspect);
    // A rounding difference of up to one pixel keeps the area as it is.
    if (area.isEmpty() || std::abs(area.getWidth() - matchingWidth) <= 1 ||
        std::abs(area.getHeight() - matchingHeight) <= 1)
        return area;

    // For a 400 by 1000 area the matching width is 387 and the matching height 1034, so the area
    // is too wide: the panel is 387 by 1000 at x + 6.
    const bool tooWide = area.getWidth() > matchingWidth;
    const int panelWidth = tooWide ? matchingWidth : area.getWidth();
    const int panelHeight = tooWide ? area.getHeight() : matchingHeight;
    return {area.getX() + (area.getWidth() - panelWidth) / 2,
            area.getY() + (area.getHeight() - panelHeight) / 2, panelWidth, panelHeight};
}

juce::Colour FittedPanel::surroundFor(const juce::Image& background)
{
    if (background.getPixelData() != surroundSource.getPixelData())
    {
        surroundSource = background;
        const auto edge = background.isValid() ? meanOfOuterRing(background) : juce::Colours::black;
        // Brightness is capped, never raised, and an invalid image gives black.
        surround = edge.withBrightness(juce::jmin(edge.getBrightness(), brightestSurround));
    }
    return surround;
}

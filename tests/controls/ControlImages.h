#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "BinaryData.h"

// Test-side access to the embedded strips, cut by the tests themselves, and pixel comparisons of
// painted controls against them.
namespace ControlImages
{
inline juce::Image strip(const char* data, int size)
{
    return juce::ImageCache::getFromMemory(data, size);
}

// Frame `index` of a strip of `count` equal frames stacked from the top.
inline juce::Image frame(const juce::Image& strip, int count, int index)
{
    const int h = strip.getHeight() / count;
    return strip.getClippedImage({0, index * h, strip.getWidth(), h});
}

inline juce::Image paint(juce::Component& component)
{
    juce::Image image(juce::Image::ARGB, juce::jmax(1, component.getWidth()),
                      juce::jmax(1, component.getHeight()), true);
    juce::Graphics g(image);
    component.paintEntireComponent(g, true);
    return image;
}

// Pixels of `expected` that differ from `painted` at the offset (x, y).
inline int differingPixels(const juce::Image& painted, const juce::Image& expected, int x = 0, int y = 0)
{
    const juce::Image::BitmapData a(painted, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData b(expected, juce::Image::BitmapData::readOnly);
    int differing = 0;
    for (int row = 0; row < expected.getHeight(); ++row)
        for (int column = 0; column < expected.getWidth(); ++column)
        {
            const int px = x + column, py = y + row;
            const bool inside = px >= 0 && py >= 0 && px < painted.getWidth() && py < painted.getHeight();
            if (!inside || a.getPixelColour(px, py).getARGB() != b.getPixelColour(column, row).getARGB())
                ++differing;
        }
    return differing;
}

inline bool isBlank(const juce::Image& image)
{
    const juce::Image::BitmapData data(image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (data.getPixelColour(x, y).getAlpha() != 0)
                return false;
    return true;
}
} // namespace ControlImages

#pragma once

#include <juce_graphics/juce_graphics.h>

// Glass filter keys: the top half of each image unlit, the bottom half glowing.
namespace TilePainter
{
enum class Filter
{
    lowPass,  // green glow
    highPass, // grey key, orange glow
};

inline constexpr int kTileHeight = 100;

juce::Image tileImage(Filter filter, int width, const juce::String& value, const juce::String& unit);
} // namespace TilePainter

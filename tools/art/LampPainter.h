#pragma once

#include <juce_graphics/juce_graphics.h>

// Round indicator lenses in a chrome bezel: frame 0 dark tinted glass, frame 1 lit with a halo.
namespace LampPainter
{
juce::Image lampStrip(juce::Colour lensColour);
} // namespace LampPainter

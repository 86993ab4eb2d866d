#pragma once

#include <juce_graphics/juce_graphics.h>

// Machined rotary knobs: a fluted dark skirt, a coloured cap lit from the top left and a cream
// pointer. Only the pointer and the flutes turn; light and shadow stay where they are.
namespace KnobPainter
{
inline constexpr int kFrameSize = 111;

// The pointer's angle in degrees clockwise from the top for `frame` of `frameCount`:
// -135 (lower left) at frame 0, 0 at the middle, +135 (lower right) at the last frame.
float pointerAngleDegrees(int frame, int frameCount);

void paintKnob(juce::Graphics& g, juce::Rectangle<float> area, juce::Colour capColour, float angleDegrees);

juce::Image knobStrip(juce::Colour capColour, int frameCount);
} // namespace KnobPainter

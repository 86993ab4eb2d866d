#pragma once

#include <juce_graphics/juce_graphics.h>

// Flat two-tone icons on a transparent ground: off in grey, on in gold, one stroke width.
namespace IconPainter
{
juce::Image oversamplingStrip();
juce::Image themeStrip();
juce::Image abStrip();
juce::Image copyStrip();
juce::Image menuStrip();
juce::Image saveStrip();
juce::Image saveAsStrip();
juce::Image previousStrip();
juce::Image nextStrip();
juce::Image sizeCornerStrip();
juce::Image meterModeStrip(bool output);
juce::Image smoothingStrip();
} // namespace IconPainter

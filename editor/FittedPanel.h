#pragma once

#include <juce_graphics/juce_graphics.h>

// Where the control panel sits in the area the window has. A host that honours the window's fixed
// aspect ratio gives an area of the design's proportions, and the panel fills it. Hosts that skip
// the plug-in's size check or size the window themselves (as wide as their own toolbar, say) give
// any area: the panel is then laid out at the largest size of the design's proportions that fits,
// centred, and the rest is filled with a plain colour, so that nothing is cut off or stretched.
class FittedPanel
{
public:
    // The panel's bounds in `area`. An area within a pixel of the design's proportions, which is
    // what rounding a fixed aspect ratio to whole pixels gives, is used whole.
    static juce::Rectangle<int> boundsIn(juce::Rectangle<int> area);

    // The plain colour around the panel: the background art's edge, at most a dark grey. Worked out
    // once per background image.
    juce::Colour surroundFor(const juce::Image& background);

private:
    juce::Image surroundSource;
    juce::Colour surround{juce::Colours::black};
};

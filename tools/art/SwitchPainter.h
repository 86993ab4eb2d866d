#pragma once

#include <juce_graphics/juce_graphics.h>

// Chrome lever switches on a dark bezel, with the legend of the chosen position lit. The legend
// windows sit exactly over the switch's click zones, so each legend is also where to click.
namespace SwitchPainter
{
enum class Shelf
{
    low,
    high
};

// Peak/shelf switch, 2 frames of 94 x 154: lever down with the shelf legend lit, lever up with
// the peak legend lit.
juce::Image shelfSwitchStrip(Shelf shelf);

// Multiplier switch, 3 frames of 120 x 157: lever down (x0.25), left (x0.5), up (x1).
juce::Image multiplierSwitchStrip();

// The band shapes as small line drawings inside `area`.
juce::Path peakSymbol(juce::Rectangle<float> area);
juce::Path shelfSymbol(juce::Rectangle<float> area, Shelf shelf);
} // namespace SwitchPainter

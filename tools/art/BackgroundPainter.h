#pragma once

#include "LegendPlacer.h"

#include <juce_graphics/juce_graphics.h>

// The faceplate: the plate itself and everything printed on it, positioned from the panel's own
// layout so that every printed scale value lies under the click area that sets it.
namespace BackgroundPainter
{
enum class Theme
{
    dark,     // the new theme: anodised charcoal
    aluminium // the old theme: light brushed metal
};

juce::Image faceplate(Theme theme);

// The scale legends of the band knobs as the faceplate prints them (the same for both themes).
LegendPlacer scaleLegends();

// Frequencies as the plug-in shows them: 30, 100, 1K, 1.5K, 12.5K.
juce::String frequencyLegend(float hz);
} // namespace BackgroundPainter

#pragma once

#include <juce_graphics/juce_graphics.h>

// The product's emblem for the About panel: a machined badge with a stepped EQ curve.
namespace LogoPainter
{
juce::Image logo();
} // namespace LogoPainter

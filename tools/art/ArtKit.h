#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

// Drawing helpers and the colour language shared by every image the generator draws.
namespace ArtKit
{
// Icons: flat two-tone, the same stroke everywhere.
inline const juce::Colour kIconOff{0xff8a8d92};
inline const juce::Colour kIconOn{0xffd9ad45};
inline constexpr float kIconStroke = 3.0f;

// The knob pointer and the lit legends of the lever switches.
inline const juce::Colour kCream{0xfff4ecd4};
inline const juce::Colour kWarmGlow{0xfffff1c8};

// Light comes from the top left: shadows fall this far down and to the right.
inline constexpr float kShadowDx = 2.0f, kShadowDy = 3.0f;

// DejaVu Sans in its book or bold weight; `height` is the font's height in art pixels.
juce::Font sans(float height, bool bold);

// Paints frame after frame into one vertical strip, frame 0 at the top. Each frame gets its own
// clip and origin, so a painter works in frame coordinates (0, 0, width, frameHeight).
using FramePainter = std::function<void(juce::Graphics&, int frame)>;
juce::Image paintStrip(int width, int frameHeight, int frameCount, const FramePainter& painter);

// A soft shadow of `shape` down and to the right, as the light falls.
void castShadow(juce::Graphics& g, const juce::Path& shape, float radius = 5.0f, float alpha = 0.4f,
                float dx = kShadowDx, float dy = kShadowDy);

// A glow around `shape`: the shape blurred by `radius` in `colour`.
void glow(juce::Graphics& g, const juce::Path& shape, juce::Colour colour, float radius);

// Adds a few per cent of fixed-seed luminance noise to the opaque pixels of `area`.
void addGrain(juce::Image& image, juce::Rectangle<int> area, float amount, bool vertical, int seed);

// A linear gradient lit from the top left over `area`.
juce::ColourGradient topLeftLight(juce::Rectangle<float> area, juce::Colour lit, juce::Colour shaded);

// Text centred in `area` in one line, never squeezed.
void centredText(juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                 const juce::Font& font, juce::Colour colour);

bool writePng(const juce::Image& image, const juce::File& file);
} // namespace ArtKit

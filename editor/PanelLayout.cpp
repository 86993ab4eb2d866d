/*
 * Converts the shared layout numbers into integer pixel bounds for a panel of a given size. Art
 * rectangles are halved into layout units and then scaled. The readout and the step sizes are
 * scaled directly. Step positions are offsets from a knob that has already been converted.
 */
#include "editor/PanelLayout.h"

namespace PanelLayout
{
namespace
{
int artToPixels(float artPixels, float size, float layoutSize)
{
    // For example, art x 102 on a 265-pixel-wide panel gives 102 x 0.5 x 265 / 265.5 = 50.9, which
    // truncates to 50.
    return static_cast<int>(artPixels * 0.5f * size / layoutSize);
}

int layoutToPixels(float layoutUnits, float size, float layoutSize)
{
    return static_cast<int>(size * layoutUnits / layoutSize);
}

juce::Rectangle<int> stepBounds(juce::Rectangle<int> knob, StepOffset offset, float stepW, float stepH,
                                float width, float height)
{
    const auto kx = static_cast<float>(knob.getX());
    const auto ky = static_cast<float>(knob.getY());
    const auto kw = static_cast<float>(knob.getWidth());
    const auto kh = static_cast<float>(knob.getHeight());
    return {static_cast<int>(kx + offset.x * kw), static_cast<int>(ky + offset.y * kh),
            layoutToPixels(stepW, width, kLayoutWidth), layoutToPixels(stepH, height, kLayoutHeight)};
}
} // namespace

juce::Rectangle<int> toBounds(ArtRect art, float width, float height)
{
    return {artToPixels(art.x, width, kLayoutWidth), artToPixels(art.y, height, kLayoutHeight),
            artToPixels(art.w, width, kLayoutWidth), artToPixels(art.h, height, kLayoutHeight)};
}

juce::Rectangle<int> ioMeterBounds(float width, float height)
{
    const auto& r = kIOMeterLayoutUnits;
    return {layoutToPixels(r.x, width, kLayoutWidth), layoutToPixels(r.y, height, kLayoutHeight),
            layoutToPixels(r.w, width, kLayoutWidth), layoutToPixels(r.h, height, kLayoutHeight)};
}

// index must lie in 0..6, one per entry of the offset table.
juce::Rectangle<int> frequencyStepBounds(juce::Rectangle<int> knob, int index, float width, float height)
{
    return stepBounds(knob, kFrequencyStepOffsets[static_cast<size_t>(index)], kFrequencyStepW,
                      kFrequencyStepH, width, height);
}

// index must lie in 0..10. Index 5, the topmost step, gets the taller button. On a 531 x 1373
// panel with the gain knob at (317, 505, 111, 150), it lands at (352, 463) and is 40 x 40 pixels,
// while the other steps are 40 x 35.
juce::Rectangle<int> gainStepBounds(juce::Rectangle<int> knob, int index, float width, float height)
{
    const auto stepH = index == kGainZeroStepIndex ? kGainZeroStepH : kGainStepH;
    return stepBounds(knob, kGainStepOffsets[static_cast<size_t>(index)], kGainStepW, stepH, width, height);
}
} // namespace PanelLayout

/*
 * Paints a two-frame lamp strip, frame 0 dark and frame 1 lit, from the same layers in both: an
 * optional halo, the shadowed chrome bezel, optional light spilling on the bezel, a recessed seat,
 * the lens and a reflection spot. The lit flag changes only the halo, the spill, the lens fill and
 * the spot's strength.
 */
#include "LampPainter.h"

#include "ArtKit.h"

namespace LampPainter
{
namespace
{
constexpr int kWidth = 82, kHeight = 96;
constexpr float kBezelRadius = 24.0f, kLensRadius = 17.0f;

void paintLamp(juce::Graphics& g, juce::Colour colour, bool lit)
{
    const juce::Point<float> c{kWidth * 0.5f, 41.0f};
    const auto bezel = juce::Rectangle<float>(2.0f * kBezelRadius, 2.0f * kBezelRadius).withCentre(c);
    const auto lens = juce::Rectangle<float>(2.0f * kLensRadius, 2.0f * kLensRadius).withCentre(c);

    juce::Path ring;
    ring.addEllipse(bezel);
    if (lit)
    {
        // The halo the lit lens throws on the plate around the bezel.
        juce::Path halo;
        halo.addEllipse(bezel);
        // The halo is drawn before the bezel, which then covers its inside, so only the ring
        // outside the bezel shows.
        ArtKit::glow(g, halo, colour.withAlpha(0.85f), 14.0f);
    }
    ArtKit::castShadow(g, ring, 5.0f, 0.42f);
    g.setGradientFill(ArtKit::topLeftLight(bezel, juce::Colour(0xffeceef1), juce::Colour(0xff3c3f44)));
    g.fillPath(ring);
    g.setColour(juce::Colours::black.withAlpha(0.5f));
    g.drawEllipse(bezel, 1.0f);
    if (lit)
    {
        // Light spilling over the bezel's chrome.
        juce::ColourGradient spill(colour.withAlpha(0.55f), c, colour.withAlpha(0.0f),
                                   c + juce::Point<float>(kBezelRadius, 0.0f), true);
        g.setGradientFill(spill);
        g.fillEllipse(bezel);
    }

    // The lens sits in a dark seat, sunk below the bezel's face.
    g.setGradientFill(
        ArtKit::topLeftLight(lens.expanded(3.0f), juce::Colour(0xff111113), juce::Colour(0xff75787d)));
    // The seat is 3 pixels wider than the lens and shaded dark at the top left, the reverse of the
    // raised parts, so it reads as a recess.
    g.fillEllipse(lens.expanded(3.0f));

    if (lit)
    {
        // The lit lens runs from a white core through a brightened colour at 35% to the pure
        // colour at its edge.
        juce::ColourGradient fill(juce::Colours::white, c, colour, c + juce::Point<float>(kLensRadius, 0.0f),
                                  true);
        fill.addColour(0.35, colour.brighter(0.7f));
        g.setGradientFill(fill);
    }
    else
    {
        // Unlit glass is the lens colour at 28% brightness and 70% saturation.
        const auto tint = colour.withMultipliedBrightness(0.28f).withMultipliedSaturation(0.7f);
        g.setGradientFill(ArtKit::topLeftLight(lens, tint.brighter(0.3f), tint.darker(0.6f)));
    }
    g.fillEllipse(lens);

    // A reflection of the room's light on the glass, in both states.
    const auto spot = juce::Rectangle<float>(9.0f, 6.0f).withCentre(c + juce::Point<float>(-5.0f, -7.0f));
    // The spot sits 5 pixels left of and 7 above the centre, towards the top-left light, and is
    // brighter when the lamp is lit.
    g.setColour(juce::Colours::white.withAlpha(lit ? 0.7f : 0.45f));
    g.fillEllipse(spot);
}
} // namespace

juce::Image lampStrip(juce::Colour lensColour)
{
    return ArtKit::paintStrip(kWidth, kHeight, 2,
                              [&](juce::Graphics& g, int frame) { paintLamp(g, lensColour, frame == 1); });
}
} // namespace LampPainter

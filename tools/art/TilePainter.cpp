/*
 * Paints the glass filter keys as two-frame strips. tileImage hands ArtKit::paintStrip a callback
 * that paints one key per frame, and only frame 1 is lit. paintKey builds the key in layers from
 * back to front, so each fill sits over the ones before it: glow and shadow, the glass body, the
 * inner light when lit, then the sheen, the rim and the two text lines.
 */
#include "TilePainter.h"

#include "ArtKit.h"

namespace TilePainter
{
namespace
{
// Low-pass keys take one glow colour and every other filter takes the other.
juce::Colour glowColour(Filter filter)
{
    return filter == Filter::lowPass ? juce::Colour(0xff5be37f) : juce::Colour(0xffff9535);
}

void paintKey(juce::Graphics& g, juce::Rectangle<float> area, Filter filter, bool lit,
              const juce::String& value, const juce::String& unit)
{
    // Insets the key by 8 at the sides and 9 at top and bottom, so a 120 x 100 tile gives a 104 x
    // 82 key.
    const auto key = area.reduced(8.0f, 9.0f);
    juce::Path shape;
    shape.addRoundedRectangle(key, 7.0f);
    const auto colour = glowColour(filter);

    if (lit)
        ArtKit::glow(g, shape, colour.withAlpha(0.55f), 9.0f);
    ArtKit::castShadow(g, shape, 5.0f, 0.4f);

    const auto glass = filter == Filter::lowPass ? juce::Colour(0xff1f3a2a) : juce::Colour(0xff3c3f44);
    g.setGradientFill(ArtKit::topLeftLight(key, glass.brighter(0.35f), glass.darker(0.6f)));
    g.fillPath(shape);

    if (lit)
    {
        // Light behind the glass: strongest under the legend.
        juce::ColourGradient inner(colour.brighter(0.35f), key.getCentre(), colour.withAlpha(0.55f),
                                   key.getCentre() + juce::Point<float>(key.getWidth() * 0.6f, 0.0f), true);
        g.setGradientFill(inner);
        g.fillPath(shape);
    }

    // Glass: a soft reflection over the upper half and a bright upper-left rim.
    juce::Path sheen;
    // The sheen is the top 45% of the key, inset by 2, and fades to clear at the key's vertical
    // centre.
    sheen.addRoundedRectangle(key.reduced(2.0f).withHeight(key.getHeight() * 0.45f), 5.0f);
    g.setGradientFill(juce::ColourGradient(juce::Colours::white.withAlpha(0.16f), key.getTopLeft(),
                                           juce::Colours::white.withAlpha(0.0f),
                                           juce::Point<float>(key.getX(), key.getCentreY()), false));
    g.fillPath(sheen);
    g.setGradientFill(juce::ColourGradient(juce::Colours::white.withAlpha(0.5f), key.getTopLeft(),
                                           juce::Colours::black.withAlpha(0.6f), key.getBottomRight(),
                                           false));
    // The stroke uses the diagonal gradient set just above, so the rim is light at the top left
    // and dark at the bottom right.
    g.strokePath(shape, juce::PathStrokeType(1.2f));

    const auto text = lit ? juce::Colour(0xff101510) : juce::Colour(0xffa3a6ab);
    auto legend = key.reduced(2.0f);
    // The value takes the upper 62% of the legend, and removeFromTop leaves the rest for the unit.
    // An 82-high key gives a 78-high legend, split 48.36 above and 29.64 below, before the 8 and 6
    // trims.
    ArtKit::centredText(g, value, legend.removeFromTop(legend.getHeight() * 0.62f).withTrimmedTop(8.0f),
                        ArtKit::sans(22.0f, true), text);
    ArtKit::centredText(g, unit, legend.withTrimmedBottom(6.0f), ArtKit::sans(16.0f, false),
                        text.withAlpha(0.85f));
}
} // namespace

juce::Image tileImage(Filter filter, int width, const juce::String& value, const juce::String& unit)
{
    return ArtKit::paintStrip(
        width, kTileHeight, 2,
        [&](juce::Graphics& g, int frame)
        {
            paintKey(g, {0.0f, 0.0f, static_cast<float>(width), static_cast<float>(kTileHeight)}, filter,
                     frame == 1, value, unit);
        });
}
} // namespace TilePainter

/*
 * Paints the 512-pixel emblem onto one transparent image, back to front: the shadowed badge with a
 * gradient rim, the ring of dots, the glowing cream curve and the lettering.
 */
#include "LogoPainter.h"

#include "ArtKit.h"

namespace LogoPainter
{
juce::Image logo()
{
    constexpr int size = 512;
    juce::Image image(juce::Image::ARGB, size, size, true);
    juce::Graphics g(image);
    const auto area = juce::Rectangle<float>(size, size);
    // The 28-pixel inset leaves room inside the image for the badge's shadow.
    const auto badge = area.reduced(28.0f);

    juce::Path shape;
    shape.addRoundedRectangle(badge, 72.0f);
    ArtKit::castShadow(g, shape, 18.0f, 0.45f, 6.0f, 9.0f);
    g.setGradientFill(ArtKit::topLeftLight(badge, juce::Colour(0xff3a3d43), juce::Colour(0xff15161a)));
    g.fillPath(shape);
    g.setGradientFill(juce::ColourGradient(juce::Colours::white.withAlpha(0.5f), badge.getTopLeft(),
                                           juce::Colours::black.withAlpha(0.6f), badge.getBottomRight(),
                                           false));
    g.strokePath(shape, juce::PathStrokeType(4.0f));

    // A ring of eleven step dots, like the gain scale, around a cream curve of four bands.
    const auto c = badge.getCentre();
    // Eleven dots run from -135 to +135 degrees in 27-degree steps. The sixth, at i == 5, lands at
    // the top and is the only one in the on colour.
    for (int i = 0; i <= 10; ++i)
    {
        const auto a = juce::degreesToRadians(-135.0f + 27.0f * static_cast<float>(i));
        const auto r = 170.0f;
        g.setColour(i == 5 ? ArtKit::kIconOn : juce::Colour(0xff8a8d92));
        g.fillEllipse(
            juce::Rectangle<float>(14.0f, 14.0f).withCentre({c.x + r * std::sin(a), c.y - r * std::cos(a)}));
    }

    juce::Path curve;
    const auto left = c.x - 130.0f, right = c.x + 130.0f, mid = c.y + 10.0f;
    // Each segment's control points share the y of the points they leave and reach, so the bands
    // join with level tangents. The curve passes through y = mid - 10, mid + 55 and mid - 80, and
    // ends at mid - 40.
    curve.startNewSubPath(left, mid + 40.0f);
    curve.cubicTo(left + 40.0f, mid + 40.0f, left + 50.0f, mid - 10.0f, left + 80.0f, mid - 10.0f);
    curve.cubicTo(left + 110.0f, mid - 10.0f, left + 115.0f, mid + 55.0f, c.x + 5.0f, mid + 55.0f);
    curve.cubicTo(c.x + 40.0f, mid + 55.0f, c.x + 50.0f, mid - 80.0f, c.x + 85.0f, mid - 80.0f);
    curve.cubicTo(c.x + 110.0f, mid - 80.0f, right - 20.0f, mid - 40.0f, right, mid - 40.0f);
    juce::Path stroked;
    juce::PathStrokeType(12.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
        .createStrokedPath(stroked, curve);
    // The glows follow the stroked outline. The cream line of the same width then goes on top and
    // covers their core.
    ArtKit::glow(g, stroked, ArtKit::kIconOn.withAlpha(0.9f), 18.0f);
    ArtKit::glow(g, stroked, ArtKit::kIconOn.withAlpha(0.9f), 8.0f);
    g.setColour(ArtKit::kCream);
    g.strokePath(curve,
                 juce::PathStrokeType(12.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    ArtKit::centredText(g, "ZQ", {c.x - 100.0f, c.y + 80.0f, 200.0f, 90.0f}, ArtKit::sans(84.0f, true),
                        juce::Colour(0xffe9e4d8));
    return image;
}
} // namespace LogoPainter

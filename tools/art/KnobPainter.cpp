/*
 * Paints a rotary knob in three layers, skirt, cap and pointer, and stacks the frames into a film
 * strip with ArtKit::paintStrip. The frame index becomes an angle through pointerAngleDegrees.
 * That one angle turns both the flutes and the pointer, while every gradient, shadow and highlight
 * uses fixed offsets, so the lighting stays still between frames. The skirt is painted before the
 * cap so the cap's shadow can fall on the flutes, and the pointer is painted last so it lies over
 * both.
 */
#include "KnobPainter.h"

#include "ArtKit.h"

namespace KnobPainter
{
namespace
{
constexpr float kSkirtRadius = 44.0f;
constexpr float kCapRadius = 32.0f;
constexpr int kFlutes = 40;
// The light's direction, in degrees clockwise from the top.
constexpr float kLightDegrees = -45.0f;

// Angles run clockwise from the top, so x adds sin and y subtracts cos because screen y grows
// downward: radians 0 gives (c.x, c.y - r) and pi/2 gives (c.x + r, c.y).
juce::Point<float> polar(juce::Point<float> centre, float radius, float radians)
{
    return {centre.x + radius * std::sin(radians), centre.y - radius * std::cos(radians)};
}

void paintSkirt(juce::Graphics& g, juce::Point<float> c, float turn)
{
    const auto skirt = juce::Rectangle<float>(2.0f * kSkirtRadius, 2.0f * kSkirtRadius).withCentre(c);
    juce::Path body;
    body.addEllipse(skirt);
    ArtKit::castShadow(g, body, 6.0f, 0.42f);

    g.setGradientFill(ArtKit::topLeftLight(skirt, juce::Colour(0xff55585e), juce::Colour(0xff141518)));
    g.fillPath(body);

    // Flutes: a groove and a ridge each, the ridge catching the light by its side's angle.
    for (int i = 0; i < kFlutes; ++i)
    {
        // Flutes are 9 degrees apart (360 / 40), and adding turn rotates the whole set with the
        // pointer.
        const auto a = turn + juce::MathConstants<float>::twoPi * static_cast<float>(i) / kFlutes;
        const auto ridge = a + juce::degreesToRadians(3.5f);
        // This is the cosine of the angle between the ridge and the light. A ridge at -45 degrees
        // gets alpha 0.06 + 0.22 = 0.28, and a ridge facing away keeps only the 0.06 floor.
        const auto facing = std::cos(ridge - juce::degreesToRadians(kLightDegrees));
        g.setColour(juce::Colours::black.withAlpha(0.45f));
        // Grooves run from radius 35 to 42.5, in the ring the cap leaves visible and just short of
        // the rim.
        g.drawLine({polar(c, kCapRadius + 3.0f, a), polar(c, kSkirtRadius - 1.5f, a)}, 1.6f);
        g.setColour(juce::Colours::white.withAlpha(0.06f + 0.22f * juce::jmax(0.0f, facing)));
        g.drawLine({polar(c, kCapRadius + 3.0f, ridge), polar(c, kSkirtRadius - 1.5f, ridge)}, 1.3f);
    }

    // The rim: bright where it faces the light, dark where it turns away.
    juce::ColourGradient rim(juce::Colours::white.withAlpha(0.6f), skirt.getTopLeft(),
                             juce::Colours::black.withAlpha(0.5f), skirt.getBottomRight(), false);
    // The rim is transparent at the midpoint, so it fades from white at the top left to nothing,
    // then to black at the bottom right.
    rim.addColour(0.5, juce::Colours::transparentWhite);
    g.setGradientFill(rim);
    g.drawEllipse(skirt.reduced(0.5f), 1.2f);
}

void paintCap(juce::Graphics& g, juce::Point<float> c, juce::Colour colour)
{
    const auto cap = juce::Rectangle<float>(2.0f * kCapRadius, 2.0f * kCapRadius).withCentre(c);

    // The cap stands above the skirt: its own short shadow on the flutes.
    juce::Path capPath;
    capPath.addEllipse(cap);
    ArtKit::castShadow(g, capPath, 4.0f, 0.5f, 1.5f, 2.0f);

    // A bevel ring, then the face: a radial gradient whose hot spot sits towards the light.
    g.setGradientFill(ArtKit::topLeftLight(cap, colour.brighter(0.9f), colour.darker(1.2f)));
    g.fillEllipse(cap);

    // The 3-pixel inset lets the bevel fill above show as a ring around the face.
    const auto face = cap.reduced(3.0f);
    // For the 32-pixel cap the hot spot sits about 12 left of and 13 above the centre, towards the
    // light. The gradient reaches about 77 pixels, with the plain cap colour at 45% of that
    // distance.
    const auto hot = c + juce::Point<float>(-0.38f * kCapRadius, -0.42f * kCapRadius);
    juce::ColourGradient faceFill(colour.brighter(0.55f), hot, colour.darker(0.55f),
                                  hot + juce::Point<float>(1.7f * kCapRadius, 1.7f * kCapRadius), true);
    faceFill.addColour(0.45, colour);
    g.setGradientFill(faceFill);
    g.fillEllipse(face);

    // A soft specular reflection of the light on the upper left of the face.
    juce::ColourGradient sheen(juce::Colours::white.withAlpha(0.38f), hot,
                               juce::Colours::white.withAlpha(0.0f),
                               hot + juce::Point<float>(0.75f * kCapRadius, 0.0f), true);
    g.setGradientFill(sheen);
    g.fillEllipse(face);

    // Machined rings on the face.
    for (float r = 4.0f; r < kCapRadius - 4.0f; r += 2.0f)
    {
        // Rings fall at radii 4, 6 and so on up to 26, white at multiples of 4 and black between,
        // each faint at alpha 0.035.
        g.setColour(
            (static_cast<int>(r) % 4 == 0 ? juce::Colours::white : juce::Colours::black).withAlpha(0.035f));
        g.drawEllipse(juce::Rectangle<float>(2.0f * r, 2.0f * r).withCentre(c), 1.0f);
    }

    g.setColour(juce::Colours::black.withAlpha(0.55f));
    g.drawEllipse(cap, 1.0f);
    juce::Path highlight;
    // Arc angles run clockwise from the top, so -110 to 20 degrees covers the upper-left edge
    // facing the light, one pixel inside the outline.
    highlight.addCentredArc(c.x, c.y, kCapRadius - 1.0f, kCapRadius - 1.0f, 0.0f,
                            juce::degreesToRadians(-110.0f), juce::degreesToRadians(20.0f), true);
    g.setColour(juce::Colours::white.withAlpha(0.55f));
    g.strokePath(highlight,
                 juce::PathStrokeType(1.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void paintPointer(juce::Graphics& g, juce::Point<float> c, float radians)
{
    juce::Path pointer;
    pointer.startNewSubPath(polar(c, kSkirtRadius / 3.0f, radians));
    pointer.lineTo(polar(c, kSkirtRadius - 2.5f, radians));
    g.setColour(juce::Colour(0xff16120c).withAlpha(0.85f));
    // The dark 6.5-wide stroke under the 4-wide cream stroke leaves a 1.25-pixel outline on each
    // side.
    g.strokePath(pointer,
                 juce::PathStrokeType(6.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setColour(ArtKit::kCream);
    g.strokePath(pointer,
                 juce::PathStrokeType(4.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
} // namespace

float pointerAngleDegrees(int frame, int frameCount)
{
    // The mapping is linear over 270 degrees. With 101 frames, frame 50 gives -135 + 270 * 50 /
    // 100 = 0, and each frame steps 2.7 degrees.
    return -135.0f + 270.0f * static_cast<float>(frame) / static_cast<float>(frameCount - 1);
}

void paintKnob(juce::Graphics& g, juce::Rectangle<float> area, juce::Colour capColour, float angleDegrees)
{
    const auto c = area.getCentre();
    // The skirt and the pointer get the same radians so the flutes keep their place relative to
    // the pointer; the cap gets no angle and stays still.
    const auto radians = juce::degreesToRadians(angleDegrees);
    paintSkirt(g, c, radians);
    paintCap(g, c, capColour);
    paintPointer(g, c, radians);
}

juce::Image knobStrip(juce::Colour capColour, int frameCount)
{
    return ArtKit::paintStrip(
        kFrameSize, kFrameSize, frameCount,
        [&](juce::Graphics& g, int frame)
        {
            paintKnob(g, {0.0f, 0.0f, static_cast<float>(kFrameSize), static_cast<float>(kFrameSize)},
                      capColour, pointerAngleDegrees(frame, frameCount));
        });
}
} // namespace KnobPainter

/*
 * Keeps rectangular and round obstacles plus every legend placed so far, and places each new
 * legend by trying every whole-pixel origin inside its click area. Each placed legend becomes an
 * obstacle for the next one. Obstacles therefore go in first and legends are placed in order of
 * priority; draw then paints them all in one colour.
 */
#include "LegendPlacer.h"

void LegendPlacer::addObstacle(juce::Rectangle<float> area)
{
    boxes.push_back(area);
}

void LegendPlacer::addRoundObstacle(juce::Point<float> centre, float radius)
{
    circles.emplace_back(centre, radius);
}

// Only the ink is grown by gap, so anything within gap of the text counts as overlap. Boxes add
// their area of overlap. A circle adds its penetration depth times the box width: radius 10 with
// the nearest point 6 away and width 30 adds 120.
float LegendPlacer::overlapWith(juce::Rectangle<float> ink, float gap) const
{
    const auto grown = ink.expanded(gap);
    auto overlap = 0.0f;
    for (const auto& box : boxes)
    {
        const auto common = grown.getIntersection(box);
        overlap += common.getWidth() * common.getHeight();
    }
    for (const auto& legend : legends)
    {
        const auto common = grown.getIntersection(legend.ink);
        overlap += common.getWidth() * common.getHeight();
    }
    for (const auto& [centre, radius] : circles)
    {
        // How far the nearest point of the box reaches into the circle.
        const auto nearest = juce::Point<float>(juce::jlimit(grown.getX(), grown.getRight(), centre.x),
                                                juce::jlimit(grown.getY(), grown.getBottom(), centre.y));
        const auto depth = radius - nearest.getDistanceFrom(centre);
        if (depth > 0.0f)
            overlap += depth * grown.getWidth();
    }
    return overlap;
}

const LegendPlacer::Placed& LegendPlacer::place(const juce::String& text, const juce::Font& font,
                                                juce::Rectangle<int> clickArea, float gap)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText(font, text, 0.0f, 0.0f);
    // These are the ink bounds for a baseline that starts at (0, 0).
    const auto inkAtZero = glyphs.getBoundingBox(0, -1, false);
    const auto area = clickArea.toFloat().reduced(1.0f);
    const auto centre = area.getCentre();

    Placed best{text, font, clickArea, {}, {}, false};
    auto bestCost = std::numeric_limits<float>::max();
    // Every whole-pixel origin whose ink stays inside the click area.
    const auto firstX = static_cast<int>(std::ceil(area.getX() - inkAtZero.getX()));
    const auto lastX = static_cast<int>(std::floor(area.getRight() - inkAtZero.getRight()));
    const auto firstY = static_cast<int>(std::ceil(area.getY() - inkAtZero.getY()));
    const auto lastY = static_cast<int>(std::floor(area.getBottom() - inkAtZero.getBottom()));
    for (auto oy = firstY; oy <= lastY; ++oy)
        for (auto ox = firstX; ox <= lastX; ++ox)
        {
            const auto ink = inkAtZero.translated(static_cast<float>(ox), static_cast<float>(oy));
            const auto overlap = overlapWith(ink, gap);
            // The factor 1000 makes any overlap outweigh the distance from the centre. The strict
            // < keeps the first of equal costs in row-by-row order.
            const auto cost = overlap * 1000.0f + ink.getCentre().getDistanceFrom(centre);
            if (cost < bestCost)
            {
                bestCost = cost;
                best.ink = ink;
                best.origin = {static_cast<float>(ox), static_cast<float>(oy)};
                best.clear = overlap <= 0.0f;
            }
        }
    // The cost is still at max only when a range is empty, meaning the ink cannot fit.
    if (bestCost == std::numeric_limits<float>::max())
    {
        // Wider or taller than its click area: centred, and reported as not clear.
        best.ink = inkAtZero.withCentre(centre);
        best.origin = best.ink.getPosition() - inkAtZero.getPosition();
    }
    legends.push_back(best);
    // The reference stays valid only until the next call to place, whose push_back may reallocate
    // the vector.
    return legends.back();
}

void LegendPlacer::draw(juce::Graphics& g, juce::Colour colour) const
{
    g.setColour(colour);
    for (const auto& legend : legends)
    {
        g.setFont(legend.font);
        g.drawSingleLineText(legend.text, static_cast<int>(legend.origin.x),
                             static_cast<int>(legend.origin.y));
    }
}

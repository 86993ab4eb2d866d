#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

// Finds where a scale legend goes inside its click area: as near the area's centre as it can be
// while its ink keeps clear of the knobs, switches and legends already placed.
class LegendPlacer
{
public:
    struct Placed
    {
        juce::String text;
        juce::Font font;
        juce::Rectangle<int> clickArea;
        juce::Point<float> origin;  // baseline start of the text
        juce::Rectangle<float> ink; // the glyphs' bounds at that origin
        bool clear = false;         // no obstacle and no other legend touched
    };

    void addObstacle(juce::Rectangle<float> area);
    void addRoundObstacle(juce::Point<float> centre, float radius);

    // Places `text` in `clickArea` keeping `gap` art pixels from everything else.
    const Placed& place(const juce::String& text, const juce::Font& font, juce::Rectangle<int> clickArea,
                        float gap = 2.0f);

    const std::vector<Placed>& placed() const { return legends; }

    void draw(juce::Graphics& g, juce::Colour colour) const;

private:
    float overlapWith(juce::Rectangle<float> ink, float gap) const;

    std::vector<juce::Rectangle<float>> boxes;
    std::vector<std::pair<juce::Point<float>, float>> circles;
    std::vector<Placed> legends;
};

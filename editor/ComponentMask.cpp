#include "editor/ComponentMask.h"

ComponentMask::ComponentMask()
{
    for (auto* strip : {&topStrip, &bottomStrip, &leftStrip, &rightStrip})
    {
        addAndMakeVisible(*strip);
        strip->setAlpha(0.0f);
    }
    setOpaque(false);
    setInterceptsMouseClicks(false, true);
}

void ComponentMask::paint(juce::Graphics&) {}

// The strips follow the hole, not the bounds: the owner calls setMaskArea after every layout.
void ComponentMask::resized() {}

void ComponentMask::setMaskArea(float x, float y, float w, float h)
{
    const auto width = static_cast<float>(getWidth());
    const auto height = static_cast<float>(getHeight());
    // Negative sizes (a hole reaching past the mask) become empty strips.
    const auto place = [](juce::Component& strip, float left, float top, float stripWidth, float stripHeight)
    {
        strip.setBounds(static_cast<int>(left), static_cast<int>(top),
                        juce::jmax(0, static_cast<int>(stripWidth)),
                        juce::jmax(0, static_cast<int>(stripHeight)));
    };

    place(topStrip, 0.0f, 0.0f, width, y);
    place(bottomStrip, 0.0f, y + h, width, height - y - h);
    place(leftStrip, 0.0f, 0.0f, x, height);
    place(rightStrip, x + w, 0.0f, width - x - w, height);
}

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// An invisible overlay that swallows clicks on its area except inside a rectangular hole, so that
// only the middle of the control below reacts to the mouse directly. Four transparent strips take
// the clicks around the hole; the mask itself takes none, so a click in the hole reaches whatever
// lies below.
class ComponentMask : public juce::Component
{
public:
    ComponentMask();

    void paint(juce::Graphics& g) override;
    void resized() override;

    // The hole in the mask's own coordinates; call after every setBounds of the mask.
    void setMaskArea(float x, float y, float w, float h);

private:
    juce::TextButton topStrip, bottomStrip, leftStrip, rightStrip;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ComponentMask)
};

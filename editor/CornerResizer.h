#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The window's bottom-right resize corner. It lies over the panel's size button, which it would
// otherwise hide at small window sizes: a drag resizes the window, while a press and release
// without a drag counts as a click on whatever the corner covers (onClick). It draws nothing: the
// size button's picture already marks the corner.
class CornerResizer : public juce::ResizableCornerComponent
{
public:
    static constexpr int cornerSize = 18;

    CornerResizer(juce::Component* windowToResize, juce::ComponentBoundsConstrainer* windowConstrainer);
    ~CornerResizer() override;

    std::function<void(const juce::MouseEvent& event)> onClick;

    void paint(juce::Graphics& g) override;

protected:
    void mouseUp(const juce::MouseEvent& event) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CornerResizer)
};

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The window's bottom-right resize corner: the triangle of the size button's picture, which it
// lies over. A drag in the triangle resizes the window, while a press and release without a drag
// counts as a click on the size button (onClick). It draws nothing: the size button's picture
// already marks the corner.
//
// The drag sizes the panel, not the host's area: where a host gives the window an area of other
// proportions than the panel's, the new window size is the panel's size at the press plus the
// drag, held to the window's limits and aspect ratio and to the screen, and the host is then asked
// for that.
class CornerResizer : public juce::Component
{
public:
    CornerResizer(juce::Component& windowToResize, juce::ComponentBoundsConstrainer* windowConstrainer);
    ~CornerResizer() override;

    std::function<void(const juce::MouseEvent& event)> onClick;
    // The size a drag starts from; the window's own size when not set.
    std::function<juce::Point<int>()> panelSize;
    // Called once a drag that resized the window ends.
    std::function<void()> onResizeEnd;

    // Only the lower right triangle, below the diagonal from the bottom-left to the top-right
    // corner, takes the mouse; a press above it reaches what lies beneath.
    bool hitTest(int x, int y) override;
    void paint(juce::Graphics& g) override;

protected:
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;

private:
    // Hosts that cannot grow their window past the screen's edge do not always say so; the panel
    // would then run off the window. The drag stops where the window would leave the screen.
    void keepOnTheScreen(juce::Rectangle<int>& wanted) const;

    juce::Component& window;
    juce::ComponentBoundsConstrainer* constrainer;
    juce::Point<int> sizeAtPress;
    bool resizing = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CornerResizer)
};

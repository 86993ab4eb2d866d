#include "editor/CornerResizer.h"

CornerResizer::CornerResizer(juce::Component* windowToResize, juce::ComponentBoundsConstrainer* windowConstrainer)
    : juce::ResizableCornerComponent(windowToResize, windowConstrainer)
{
}

CornerResizer::~CornerResizer() = default;

void CornerResizer::mouseUp(const juce::MouseEvent& event)
{
    juce::ResizableCornerComponent::mouseUp(event);
    if (!event.mouseWasDraggedSinceMouseDown() && onClick)
        onClick(event);
}

void CornerResizer::paint(juce::Graphics&) {}

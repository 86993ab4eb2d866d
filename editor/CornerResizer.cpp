#include "editor/CornerResizer.h"

CornerResizer::CornerResizer(juce::Component& windowToResize,
                             juce::ComponentBoundsConstrainer* windowConstrainer)
    : window(windowToResize), constrainer(windowConstrainer)
{
    setRepaintsOnMouseActivity(false);
    setMouseCursor(juce::MouseCursor::BottomRightCornerResizeCursor);
}

CornerResizer::~CornerResizer() = default;

bool CornerResizer::hitTest(int x, int y)
{
    const auto width = getWidth();
    const auto height = getHeight();
    if (width <= 0 || height <= 0)
        return false;
    // x / width + y / height >= 1, in whole numbers.
    return static_cast<juce::int64>(x) * height + static_cast<juce::int64>(y) * width >=
           static_cast<juce::int64>(width) * height;
}

void CornerResizer::mouseDown(const juce::MouseEvent&)
{
    resizing = false;
    sizeAtPress = panelSize ? panelSize() : juce::Point<int>(window.getWidth(), window.getHeight());
    if (constrainer != nullptr)
        constrainer->resizeStart();
}

void CornerResizer::mouseDrag(const juce::MouseEvent& event)
{
    // A press that wanders a pixel or two is still a click on the size button.
    if (!resizing && !event.mouseWasDraggedSinceMouseDown())
        return;
    resizing = true;

    auto wanted = window.getBounds().withSize(sizeAtPress.x + event.getDistanceFromDragStartX(),
                                              sizeAtPress.y + event.getDistanceFromDragStartY());
    // Held to the limits and the aspect ratio as from the panel's size, so that the side the drag
    // moves most leads, even in a host's area of other proportions.
    if (constrainer != nullptr)
        constrainer->checkBounds(wanted, window.getBounds().withSize(sizeAtPress.x, sizeAtPress.y), {}, false,
                                 false, true, true);
    keepOnTheScreen(wanted);
    window.setBounds(wanted);
}

void CornerResizer::keepOnTheScreen(juce::Rectangle<int>& wanted) const
{
    const auto topLeft = window.getScreenPosition();
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForPoint(topLeft);
    if (display == nullptr)
        return;

    // Only growth is held back: a window that already reaches past the edge may still shrink.
    const auto room = display->userArea;
    const int widest = juce::jmax(room.getRight() - topLeft.x, sizeAtPress.x);
    const int tallest = juce::jmax(room.getBottom() - topLeft.y, sizeAtPress.y);
    const double aspect = constrainer != nullptr ? constrainer->getFixedAspectRatio() : 0.0;
    if (wanted.getHeight() > tallest)
    {
        wanted.setHeight(tallest);
        if (aspect > 0.0)
            wanted.setWidth(juce::roundToInt(tallest * aspect));
    }
    if (wanted.getWidth() > widest)
    {
        wanted.setWidth(widest);
        if (aspect > 0.0)
            wanted.setHeight(juce::roundToInt(widest / aspect));
    }
    if (constrainer != nullptr)
        wanted.setSize(juce::jmax(wanted.getWidth(), constrainer->getMinimumWidth()),
                       juce::jmax(wanted.getHeight(), constrainer->getMinimumHeight()));
}

void CornerResizer::mouseUp(const juce::MouseEvent& event)
{
    if (constrainer != nullptr)
        constrainer->resizeEnd();
    if (resizing)
    {
        resizing = false;
        if (onResizeEnd)
            onResizeEnd();
    }
    else if (onClick)
    {
        onClick(event);
    }
}

void CornerResizer::paint(juce::Graphics&) {}

// The X declarations of JUCE's window system, which its own X11 code uses.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "platform/ScreenVisibility.h"

namespace platform
{
namespace
{
#if JUCE_LINUX || JUCE_BSD
bool hasWindowManagerState(::Display* display, ::Window window, Atom wmState)
{
    if (wmState == None)
        return false;
    const juce::XWindowSystemUtilities::GetXProperty property(display, window, wmState, 0, 1, false, wmState);
    return property.success && property.numItems > 0;
}

// Walks from the window up to the client's top-level window (the one a window manager gave a state,
// else the root's child): false when one of them is unmapped.
bool isMappedUpToTheTopLevel(::Window window)
{
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = system != nullptr ? system->getDisplay() : nullptr;
    if (display == nullptr)
        return true;

    auto* x11 = juce::X11Symbols::getInstance();
    const auto wmState = system->getAtoms().state;
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    for (;;)
    {
        XWindowAttributes attributes{};
        if (x11->xGetWindowAttributes(display, window, &attributes) == 0)
            return true;
        if (attributes.map_state == IsUnmapped)
            return false;
        if (hasWindowManagerState(display, window, wmState))
            return true;

        ::Window root = 0;
        ::Window parent = 0;
        ::Window* children = nullptr;
        unsigned int numChildren = 0;
        if (x11->xQueryTree(display, window, &root, &parent, &children, &numChildren) == 0)
            return true;
        if (children != nullptr)
            x11->xFree(children);
        if (parent == 0 || parent == root)
            return true;
        window = parent;
    }
}
#endif
} // namespace

bool isVisibleOnScreen(const juce::Component& component)
{
    if (!component.isShowing())
        return false;

#if JUCE_LINUX || JUCE_BSD
    if (auto* peer = component.getPeer())
        return isMappedUpToTheTopLevel(reinterpret_cast<::Window>(peer->getNativeHandle()));
#endif
    return true;
}
} // namespace platform

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace platform
{
// Whether the user can see the component's window: JUCE's own view of it (visible, on the desktop,
// not minimised) and, on Linux, the X server's. A host may hide the window that holds a plug-in's
// editor without telling the plug-in (Ardour unmaps the area it embedded the editor in when the
// user closes the plug-in window), which JUCE does not see: a window of ours, or one that holds it
// below the top-level window, is unmapped. A window manager's frame taken off the screen (another
// desktop) does not count, so the editor on a desktop the user switched away from stays shown.
// Message thread.
bool isVisibleOnScreen(const juce::Component& component);
} // namespace platform

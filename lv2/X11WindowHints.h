#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>

// What an embedding host reads off the plug-in's X11 window before the plug-in paints: its size
// hints and its background. GTK hosts (through suil) give the window the hints' base size when it
// opens and keep it no smaller than the size it last asked for; Qt hosts read the hints once. The
// hints give no least size: with one, suil's GTK 2 embedding fixes the host's size request at it
// once the window is shown, and its GTK 3 embedding puts it before the sizes the window asks for,
// so the host would never grow the window when the plug-in asks (a drag on the corner). The
// background is what the X server fills the window with when it appears, and the part it gains
// when it grows, before the window's own painting.
class X11WindowHints
{
public:
    // windowHandle is the window's X11 id, as juce::ComponentPeer::getNativeHandle gives it.
    static void setBaseSize(void* windowHandle, juce::Point<int> base);
    // Whether the window's hints still give this base size: the framework writes them afresh when
    // it places the window (on its first paint, for one), leaving it out.
    static bool hasBaseSize(void* windowHandle, juce::Point<int> base);
    static void setBackground(void* windowHandle, juce::Colour colour);

    // The size of another client's X11 window (the host's parent window), while it exists.
    static std::optional<juce::Point<int>> sizeOf(void* windowHandle);
};

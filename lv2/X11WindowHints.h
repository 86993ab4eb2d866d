#pragma once

#include <juce_graphics/juce_graphics.h>

// What an embedding host reads off the plug-in's X11 window before the plug-in paints: its size
// hints and its background. GTK and Qt hosts (through suil) take the hints' least size as the
// smallest they let the window be, and the base size as the size it wants: without them a host
// keeps the largest size the window ever asked for as its least. The background is what the X
// server fills the window with when it appears or grows, before the window's own painting.
class X11WindowHints
{
public:
    // windowHandle is the window's X11 id, as juce::ComponentPeer::getNativeHandle gives it.
    static void setSizes(void* windowHandle, juce::Point<int> least, juce::Point<int> base);
    // Whether the window's hints say these sizes still.
    static bool hasSizes(void* windowHandle, juce::Point<int> least, juce::Point<int> base);
    static void setBackground(void* windowHandle, juce::Colour colour);
};

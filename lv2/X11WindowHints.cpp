// The window's display is the framework's own connection, from its X11 window system.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "lv2/X11WindowHints.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
::Window windowOf(void* windowHandle)
{
    return static_cast<::Window>(reinterpret_cast<juce::pointer_sized_uint>(windowHandle));
}

::Display* displayOf(void* windowHandle)
{
    return windowHandle != nullptr ? juce::XWindowSystem::getInstance()->getDisplay() : nullptr;
}

// One colour component placed under its mask (TrueColor visuals).
unsigned long componentPixel(juce::uint8 value, unsigned long mask)
{
    if (mask == 0)
        return 0;
    int shift = 0;
    while (((mask >> shift) & 1u) == 0)
        ++shift;
    const auto maximum = mask >> shift;
    return ((static_cast<unsigned long>(value) * maximum + 127u) / 255u) << shift;
}
} // namespace

void X11WindowHints::setBaseSize(void* windowHandle, juce::Point<int> base)
{
    auto* display = displayOf(windowHandle);
    if (display == nullptr)
        return;

    const juce::XWindowSystemUtilities::ScopedXLock lock;
    XSizeHints hints{};
    long supplied = 0;
    // Keep what the framework put there (its position and size), replacing only the size limits.
    XGetWMNormalHints(display, windowOf(windowHandle), &hints, &supplied);
    hints.flags = (hints.flags & ~(PMinSize | PBaseSize | PMaxSize)) | PBaseSize;
    hints.base_width = base.x;
    hints.base_height = base.y;
    XSetWMNormalHints(display, windowOf(windowHandle), &hints);
    XFlush(display);
}

bool X11WindowHints::hasBaseSize(void* windowHandle, juce::Point<int> base)
{
    auto* display = displayOf(windowHandle);
    if (display == nullptr)
        return true;

    const juce::XWindowSystemUtilities::ScopedXLock lock;
    XSizeHints hints{};
    long supplied = 0;
    return XGetWMNormalHints(display, windowOf(windowHandle), &hints, &supplied) != 0 &&
           (hints.flags & PBaseSize) != 0 && hints.base_width == base.x && hints.base_height == base.y;
}

void X11WindowHints::setBackground(void* windowHandle, juce::Colour colour)
{
    auto* display = displayOf(windowHandle);
    if (display == nullptr)
        return;

    const juce::XWindowSystemUtilities::ScopedXLock lock;
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, windowOf(windowHandle), &attributes) == 0 ||
        attributes.visual == nullptr)
        return;

    const auto* visual = attributes.visual;
    auto pixel = componentPixel(colour.getRed(), visual->red_mask) |
                 componentPixel(colour.getGreen(), visual->green_mask) |
                 componentPixel(colour.getBlue(), visual->blue_mask);
    // A 32-bit visual keeps its alpha in the bits no colour uses: opaque.
    if (attributes.depth == 32)
        pixel |= 0xffffffffUL & ~(visual->red_mask | visual->green_mask | visual->blue_mask);

    XSetWindowAttributes changed{};
    changed.background_pixel = pixel;
    // On a resize the server keeps what the window showed, at its top left, and fills only the
    // new part: the panel stays in sight until it is painted at its new size, rather than the whole
    // window going blank at every step of a drag.
    changed.bit_gravity = NorthWestGravity;
    XChangeWindowAttributes(display, windowOf(windowHandle), CWBackPixel | CWBitGravity, &changed);
    XFlush(display);
}

std::optional<juce::Point<int>> X11WindowHints::sizeOf(void* windowHandle)
{
    auto* display = displayOf(windowHandle);
    if (display == nullptr)
        return std::nullopt;

    const juce::XWindowSystemUtilities::ScopedXLock lock;
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, windowOf(windowHandle), &attributes) == 0)
        return std::nullopt;
    return juce::Point<int>{attributes.width, attributes.height};
}

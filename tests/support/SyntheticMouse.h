#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <dlfcn.h>
#include <memory>

// Mouse input for controls that live in no window.
//
// `eventAt` builds the event JUCE would hand to a component and its mouse listeners for a press at
// `position` (in the component's coordinates). `DesktopWindow` puts a component on the screen and
// feeds events through its window peer, so JUCE itself routes them to the component, its children
// and every registered mouse listener; it needs an X display (the test script runs under Xvfb).
namespace SyntheticMouse
{
inline juce::MouseEvent
eventAt(juce::Component& component, juce::Point<float> position,
        juce::ModifierKeys mods = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier),
        bool wasDragged = false)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                            juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &component,
                            &component, now, position, now, 1, wasDragged);
}

// The order in which JUCE delivers one click: the component's own handler, then its mouse
// listeners; the button's click (and with it its button listeners) runs inside its mouseUp.
inline void click(juce::Component& component, juce::MouseListener& listener, juce::Point<float> position)
{
    const auto down = eventAt(component, position);
    component.mouseDown(down);
    listener.mouseDown(down);
    const auto up = eventAt(component, position, juce::ModifierKeys());
    component.mouseUp(up);
    listener.mouseUp(up);
}

inline bool hasDisplay()
{
    return juce::SystemStats::getEnvironmentVariable("DISPLAY", {}).isNotEmpty();
}

// JUCE installs its forgiving X error handler only in a JUCEApplication. Without it, Xlib's default
// handler ends the test program on the first harmless error, such as JUCE asking a bare Xvfb (no
// window manager) for the WM_STATE property, whose atom no one has created.
inline void forgiveXErrors()
{
    static const bool installed = []
    {
        using ErrorHandler = int (*)(void*, void*);
        using SetErrorHandler = ErrorHandler (*)(ErrorHandler);
        if (auto* x11 = dlopen("libX11.so.6", RTLD_LAZY))
            if (auto* set = reinterpret_cast<SetErrorHandler>(dlsym(x11, "XSetErrorHandler")))
                set([](void*, void*) { return 0; });
        return true;
    }();
    juce::ignoreUnused(installed);
}

class DesktopWindow
{
public:
    explicit DesktopWindow(juce::Component& content) : component(content)
    {
        forgiveXErrors();
        component.setOpaque(false);
        component.addToDesktop(0);
        component.setVisible(true);
    }

    ~DesktopWindow()
    {
        release({-10.0f, -10.0f});
        component.removeFromDesktop();
    }

    void press(juce::Point<float> at, juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier)
    {
        send(at, juce::ModifierKeys::currentModifiers.withoutMouseButtons().withFlags(buttons.getRawFlags()));
    }

    void move(juce::Point<float> to) { send(to, juce::ModifierKeys::currentModifiers); }

    void release(juce::Point<float> at)
    {
        send(at, juce::ModifierKeys::currentModifiers.withoutMouseButtons());
    }

    void clickAt(juce::Point<float> at)
    {
        move(at);
        press(at);
        release(at);
    }

private:
    void send(juce::Point<float> at, juce::ModifierKeys mods)
    {
        if (auto* peer = component.getPeer())
            peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at, mods,
                                   juce::MouseInputSource::defaultPressure,
                                   juce::MouseInputSource::defaultOrientation, ++time);
    }

    juce::Component& component;
    juce::int64 time = juce::Time::currentTimeMillis();
};
} // namespace SyntheticMouse

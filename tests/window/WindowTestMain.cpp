#include "tests/support/JuceTestEnvironment.h"
#include "tests/support/TemporaryHome.h"

#include <X11/Xlib.h>
#include <gtest/gtest.h>

namespace
{
// On a bare X server, with no window manager, the window-manager atoms do not exist yet. JUCE only
// looks them up, and then sets window properties under atom 0, which the server refuses with an
// error that ends the process. Creating them first gives JUCE the same atoms a desktop has. The
// connection stays open for the whole run: a server resets its atoms when its last client leaves.
class WindowManagerAtoms
{
public:
    WindowManagerAtoms() : display(XOpenDisplay(nullptr))
    {
        if (display == nullptr)
            return;
        for (const auto* name : {"WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE",
                                 "WM_STATE", "_NET_WM_PING", "_NET_WM_WINDOW_TYPE",
                                 "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_COMBO", "_NET_WM_STATE",
                                 "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR",
                                 "_NET_FRAME_EXTENTS", "_MOTIF_WM_HINTS", "_NET_WM_ALLOWED_ACTIONS"})
            XInternAtom(display, name, False);
        XSync(display, False);
    }

    ~WindowManagerAtoms()
    {
        if (display != nullptr)
            XCloseDisplay(display);
    }

private:
    Display* display;
};
} // namespace

int main(int argc, char** argv)
{
    const TemporaryHome home("zelk-window-tests-home");
    const WindowManagerAtoms atoms;
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new JuceTestEnvironment);
    return RUN_ALL_TESTS();
}

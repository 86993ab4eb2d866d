#pragma once

#include "lv2/Lv2EditorWindow.h"
#include "lv2/Lv2PortWriter.h"
#include "lv2/Lv2UiEventLoop.h"

#include <lv2/ui/ui.h>

class Lv2PluginInstance;

// One open plug-in window as an LV2 host sees it (an X11 UI): the editor of the instance it was
// opened for, in the host's parent window, telling the host every change through its port writes.
// Everything runs on the host's UI thread, which is the message thread while the window is open.
class Lv2UiInstance
{
public:
    // hostResize and touch may be nullptr: hosts offer them or not.
    Lv2UiInstance(Lv2PluginInstance& plugin, void* parentWindow, LV2UI_Write_Function write,
                  LV2UI_Controller controller, const LV2UI_Resize* hostResize, const LV2UI_Touch* touch);
    ~Lv2UiInstance();

    void* getWidget() const { return window.getWindowHandle(); }

    void portEvent(std::uint32_t port, std::uint32_t bufferSize, std::uint32_t format, const void* buffer);
    // Messages, timers and repaints that came due, the parent's size, then the changes marked off
    // this thread.
    int idle();
    int resize(int width, int height);

private:
    // First: the framework's message thread is this thread before the window is built.
    Lv2UiEventLoop eventLoop;
    Lv2PortWriter& portWriter;
    Lv2EditorWindow window;
    bool everythingWritten = false;
};

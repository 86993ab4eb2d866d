#pragma once

#include <memory>

// While a plug-in window is open, the host's UI thread is the framework's message thread: the
// window's events, timers and repaints run when the host calls the window's idle function, and
// the plug-in's own message thread rests. One loop serves every open window in the process.
class Lv2UiEventLoop
{
public:
    Lv2UiEventLoop();
    ~Lv2UiEventLoop();

    // The host's UI thread: everything the message thread has waiting.
    void dispatchPendingMessages();

private:
    struct Holder;
    std::unique_ptr<Holder> holder;
};

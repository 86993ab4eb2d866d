#pragma once

#include <memory>

// The framework's message thread for as long as an instance exists and no window is open: the
// plug-in's timers and asynchronous updates run there. One thread serves every instance in the
// process; the first instance starts it.
class Lv2MessageThread
{
public:
    Lv2MessageThread();
    ~Lv2MessageThread();

private:
    struct Holder;
    std::unique_ptr<Holder> holder;
};

// The framework's Linux message-thread helpers read its X11 window system.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "lv2/Lv2UiEventLoop.h"

#include <juce_audio_processors/juce_audio_processors.h>

// Needs the framework's headers above.
#include <juce_audio_plugin_client/utility/juce_LinuxMessageThread.h>

struct Lv2UiEventLoop::Holder
{
    juce::SharedResourcePointer<juce::HostDrivenEventLoop> loop;
};

Lv2UiEventLoop::Lv2UiEventLoop() : holder(std::make_unique<Holder>()) {}

Lv2UiEventLoop::~Lv2UiEventLoop() = default;

void Lv2UiEventLoop::dispatchPendingMessages()
{
    holder->loop->processPendingEvents();
}

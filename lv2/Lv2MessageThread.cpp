// The framework's Linux message-thread helpers read its X11 window system.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "lv2/Lv2MessageThread.h"

#include <juce_audio_processors/juce_audio_processors.h>

// Needs the framework's headers above.
#include <juce_audio_plugin_client/utility/juce_LinuxMessageThread.h>

struct Lv2MessageThread::Holder
{
    juce::SharedResourcePointer<juce::MessageThread> thread;
};

Lv2MessageThread::Lv2MessageThread() : holder(std::make_unique<Holder>()) {}

Lv2MessageThread::~Lv2MessageThread() = default;

#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

// Tells whether the calling thread is the message thread without taking a lock, so that code the
// audio thread runs may ask. JUCE 7.0.5's MessageManager::existsAndIsCurrentThread locks a
// process-wide mutex on every call.
class MessageThreadIdentity
{
public:
    // Takes the message thread's id from JUCE's MessageManager, when there is one. Not for the
    // audio thread: it reads the manager.
    void rememberFromMessageManager() noexcept;

    // For code that runs on the message thread only (timer callbacks): takes the caller's id when
    // no message thread was known yet.
    void rememberCurrentThreadIfUnknown() noexcept;

    // The message thread is no longer known (it stopped being this code's message thread).
    void forget() noexcept { messageThreadId.store(nullptr); }

    // Any thread. False for every thread while no message thread is known.
    bool isCurrentThread() const noexcept;

private:
    std::atomic<juce::Thread::ThreadID> messageThreadId{nullptr};
};

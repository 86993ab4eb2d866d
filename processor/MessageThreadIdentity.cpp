/*
 * Keeps the message thread's id in an atomic, taken from an existing MessageManager or else from
 * the first caller. A null id means unknown, and isCurrentThread then returns false.
 */
#include "processor/MessageThreadIdentity.h"

#include <juce_events/juce_events.h>

void MessageThreadIdentity::rememberFromMessageManager() noexcept
{
    if (auto* manager = juce::MessageManager::getInstanceWithoutCreating())
        messageThreadId.store(manager->getCurrentMessageThread());
}

void MessageThreadIdentity::rememberCurrentThreadIfUnknown() noexcept
{
    juce::Thread::ThreadID unknown = nullptr;
    // The exchange succeeds only while the id is null, so a known id is never replaced.
    messageThreadId.compare_exchange_strong(unknown, juce::Thread::getCurrentThreadId());
}

bool MessageThreadIdentity::isCurrentThread() const noexcept
{
    const auto id = messageThreadId.load();
    return id != nullptr && id == juce::Thread::getCurrentThreadId();
}

#pragma once

namespace juce
{
// JUCE's own Linux message dispatch (juce_linux_Messaging.cpp). The plug-in code is built without
// modal loops, so runDispatchLoopUntil is not there to pump the queue in a test.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

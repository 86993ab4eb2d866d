#pragma once

#include "tests/host/PluginCode.h"

#include <cstddef>

// Counts the heap calls and the mutex locks (pthread_mutex_lock) that one thread makes. The test program
// replaces malloc and its family and the global operator new and delete, so an allocation anywhere in the
// process (our code, JUCE's wrappers and hosting, the C++ library) passes through the count, and the count
// only grows on the thread that is counting. Each call is attributed by its call stack: to the plug-in binary
// when any caller lies in it, to the plug-in's own code when any caller is one of its own functions (not
// JUCE's, not the C++ library's).
//
// A lock counts as the plug-in's own code's when, walking its call stack outwards from the lock,
// one of the plug-in's own functions comes before any JUCE function that is allowed to lock on the
// audio thread (PluginCode::isPermittedLockSite). Locks that JUCE's wrappers take before they call
// our code (the callback lock, the parameters' listener locks) have none of our functions on their
// stack and count only towards the plug-in binary.
class AllocationCounter
{
public:
    struct Counts
    {
        std::size_t total;
        std::size_t inPlugin;
        std::size_t inOwnCode;
    };

    // False where a sanitizer's runtime owns the allocator; nothing is replaced then.
    static bool isAvailable();

    // Starts counting the calling thread's allocations and frees from zero.
    static void start(const PluginCode& code);

    // Stops counting on the calling thread.
    static void stop();

    static Counts allocations();
    static Counts frees();
    static Counts locks();
};

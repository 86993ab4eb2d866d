#pragma once

#include <cstddef>

// Counts the heap calls that one thread makes. The test program replaces malloc and its family
// and the global operator new and delete, so an allocation anywhere in the process (our code,
// JUCE's wrappers, the C++ library) passes through the count, and the count only grows on the
// thread that is counting.
class AllocationCounter
{
public:
    // False where a sanitizer's runtime owns the allocator; nothing is replaced then.
    static bool isAvailable();

    // Starts counting the calling thread's allocations and frees from zero.
    static void start();

    // Stops counting on the calling thread.
    static void stop();

    static std::size_t allocations();
    static std::size_t frees();
};

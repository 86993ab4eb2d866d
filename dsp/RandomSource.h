#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// The one source of random integers behind the models' level drift. It draws from JUCE's process-wide
// generator unless a test installs a generator of its own to make the drift repeatable.
//
// Threads: nextInt may be called from any thread (draws are serialised, so the shared generator is never
// advanced by two threads at once); it is never called on the audio path.
class RandomSource
{
public:
    // A random integer in [0, maximumExclusive).
    static int nextInt(int maximumExclusive);

    // Replaces the generator; an empty function restores JUCE's system generator.
    static void setGenerator(std::function<int(int maximumExclusive)> generator);

    RandomSource() = delete;
};

#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#if defined(__SSE2__) || defined(_M_X64)
#include <xmmintrin.h>
#define ZELK_SCOPED_DENORMALS_OFF_USES_MXCSR 1
#else
#define ZELK_SCOPED_DENORMALS_OFF_USES_MXCSR 0
#endif

// Flush-to-zero and denormals-are-zero on for the life of the scope, as with juce::ScopedNoDenormals,
// except that the control register is written only when the two are not both on already, and put back
// only then. A host that runs its audio thread with them on pays nothing; one that does not pays two
// writes as before, but no call. A write of the register waits for the operations before it, so each
// one spared also lets a block's start overlap the end of the last one.
//
// Elsewhere than x86 it is juce::ScopedNoDenormals.
class ScopedDenormalsOff
{
public:
#if ZELK_SCOPED_DENORMALS_OFF_USES_MXCSR
    static constexpr unsigned int flushToZero = 0x8000;
    static constexpr unsigned int denormalsAreZero = 0x0040;
    static constexpr unsigned int bothModes = flushToZero | denormalsAreZero;

    ScopedDenormalsOff() noexcept : saved(_mm_getcsr())
    {
        if ((saved & bothModes) != bothModes)
            _mm_setcsr(saved | bothModes);
    }

    // The whole register as it was, status flags included, as the framework's guard restores it.
    ~ScopedDenormalsOff()
    {
        if ((saved & bothModes) != bothModes)
            _mm_setcsr(saved);
    }

private:
    const unsigned int saved;
#else
    ScopedDenormalsOff() noexcept = default;

private:
    const juce::ScopedNoDenormals noDenormals;
#endif

    JUCE_DECLARE_NON_COPYABLE(ScopedDenormalsOff)
};

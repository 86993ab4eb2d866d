/*
 * Updates the shared rate only for a positive value that differs from the current one.
 */
#include "dsp/DSPContext.h"

void DSPContext::setSampleRate(double rate)
{
    // A NaN rate fails the comparison with zero, so it is ignored as well.
    if (rate > 0.0 && rate != sampleRate)
        sampleRate = rate;
}

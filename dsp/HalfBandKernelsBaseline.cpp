// Baseline x86-64 (SSE2) build of the half-band oversampler's kernels (see CMakeLists.txt for its flags).
#include "dsp/HalfBandKernelsBody.h"

extern const HalfBandKernels baselineHalfBandKernels;
const HalfBandKernels baselineHalfBandKernels = halfBandKernelTable;

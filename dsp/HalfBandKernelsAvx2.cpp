// AVX2 + FMA build of the half-band oversampler's kernels (see CMakeLists.txt for its flags).
#include "dsp/HalfBandKernelsBody.h"

extern const HalfBandKernels avx2HalfBandKernels;
const HalfBandKernels avx2HalfBandKernels = halfBandKernelTable;

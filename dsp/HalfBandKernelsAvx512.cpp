// AVX-512 build of the half-band oversampler's kernels (see CMakeLists.txt for its flags).
#include "dsp/HalfBandKernelsBody.h"

extern const HalfBandKernels avx512HalfBandKernels;
const HalfBandKernels avx512HalfBandKernels = halfBandKernelTable;

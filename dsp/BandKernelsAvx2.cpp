// AVX2 + FMA build of the band kernels, compiled with -mavx2 -mfma (see CMakeLists.txt) and run only
// where the processor has both (BandKernels::active).
#include "dsp/BandKernelsBody.h"

extern const BandKernels avx2BandKernels;
const BandKernels avx2BandKernels = bandKernelTable;

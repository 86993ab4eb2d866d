// AVX-512 build of the band kernels, compiled with the AVX-512 options (see CMakeLists.txt) and run only
// where the processor has them (BandKernels::active).
#include "dsp/BandKernelsBody.h"

extern const BandKernels avx512BandKernels;
const BandKernels avx512BandKernels = bandKernelTable;

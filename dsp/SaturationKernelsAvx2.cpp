// AVX2 + FMA build of the saturation kernels, compiled with -mavx2 -mfma (see CMakeLists.txt) and run
// only where the processor has both (SaturationKernels::active).
#include "dsp/SaturationKernelsBody.h"

extern const SaturationKernels avx2SaturationKernels;
const SaturationKernels avx2SaturationKernels = kernelTable;

// AVX-512 build of the saturation kernels, compiled with AVX-512 F, VL, DQ and BW (see CMakeLists.txt)
// and run only where the processor has them (SaturationKernels::active).
#include "dsp/SaturationKernelsBody.h"

extern const SaturationKernels avx512SaturationKernels;
const SaturationKernels avx512SaturationKernels = kernelTable;

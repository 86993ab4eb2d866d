// Baseline x86-64 build of the saturation kernels (SSE2: two doubles or four floats an instruction).
#include "dsp/SaturationKernelsBody.h"

extern const SaturationKernels baselineSaturationKernels;
const SaturationKernels baselineSaturationKernels = kernelTable;

// Baseline x86-64 build of the band kernels.
#include "dsp/BandKernelsBody.h"

extern const BandKernels baselineBandKernels;
const BandKernels baselineBandKernels = bandKernelTable;

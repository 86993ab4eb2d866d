#include "dsp/SaturationKernels.h"

#include "dsp/InstructionSet.h"

extern const SaturationKernels baselineSaturationKernels;
#if ZELK_HAS_AVX2_KERNELS
extern const SaturationKernels avx2SaturationKernels;
#endif

const SaturationKernels& SaturationKernels::baseline() noexcept
{
    return baselineSaturationKernels;
}

const SaturationKernels* SaturationKernels::avx2Fma() noexcept
{
#if ZELK_HAS_AVX2_KERNELS
    return InstructionSet::processorHasAvx2Fma() ? &avx2SaturationKernels : nullptr;
#else
    return nullptr;
#endif
}

const SaturationKernels& SaturationKernels::active() noexcept
{
    const auto* avx2 = avx2Fma();
    return avx2 != nullptr && InstructionSet::useAvx2Fma() ? *avx2 : baselineSaturationKernels;
}

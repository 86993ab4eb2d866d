/*
 * Selects the compiled build of the saturation kernels to run. An optional build is offered only
 * when it is compiled in and the processor reports the instructions it needs. InstructionSet::pick
 * then receives the baseline and whichever builds are offered.
 */
#include "dsp/SaturationKernels.h"

#include "dsp/InstructionSet.h"

extern const SaturationKernels baselineSaturationKernels;
#if ZELK_HAS_AVX2_KERNELS
extern const SaturationKernels avx2SaturationKernels;
#endif
#if ZELK_HAS_AVX512_KERNELS
extern const SaturationKernels avx512SaturationKernels;
#endif

const SaturationKernels& SaturationKernels::baseline() noexcept
{
    return baselineSaturationKernels;
}

const SaturationKernels* SaturationKernels::avx2Fma() noexcept
{
#if ZELK_HAS_AVX2_KERNELS
    // A null result tells pick that this build cannot run here.
    return InstructionSet::processorHasAvx2Fma() ? &avx2SaturationKernels : nullptr;
#else
    return nullptr;
#endif
}

const SaturationKernels* SaturationKernels::avx512() noexcept
{
#if ZELK_HAS_AVX512_KERNELS
    return InstructionSet::processorHasAvx512() ? &avx512SaturationKernels : nullptr;
#else
    return nullptr;
#endif
}

const SaturationKernels& SaturationKernels::active() noexcept
{
    return InstructionSet::pick(baselineSaturationKernels, avx2Fma(), avx512());
}

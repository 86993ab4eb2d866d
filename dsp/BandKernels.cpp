/*
 * Gives out the band kernel tables: the baseline build always, the AVX2 + FMA and AVX-512 builds
 * only where compiled in and where the processor supports them (null otherwise); active hands all
 * three to InstructionSet::pick.
 */
#include "dsp/BandKernels.h"

#include "dsp/InstructionSet.h"

extern const BandKernels baselineBandKernels;
#if ZELK_HAS_AVX2_KERNELS
extern const BandKernels avx2BandKernels;
#endif
#if ZELK_HAS_AVX512_KERNELS
extern const BandKernels avx512BandKernels;
#endif

const BandKernels& BandKernels::baseline() noexcept
{
    return baselineBandKernels;
}

const BandKernels* BandKernels::avx2Fma() noexcept
{
#if ZELK_HAS_AVX2_KERNELS
    return InstructionSet::processorHasAvx2Fma() ? &avx2BandKernels : nullptr;
#else
    return nullptr;
#endif
}

const BandKernels* BandKernels::avx512() noexcept
{
#if ZELK_HAS_AVX512_KERNELS
    return InstructionSet::processorHasAvx512() ? &avx512BandKernels : nullptr;
#else
    return nullptr;
#endif
}

const BandKernels& BandKernels::active() noexcept
{
    // A null wider build is one that cannot run here, so pick receives only usable tables besides
    // the baseline.
    return InstructionSet::pick(baselineBandKernels, avx2Fma(), avx512());
}

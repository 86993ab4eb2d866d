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

// The active level never exceeds what the processor has, so the level alone picks the build: one load a
// call, where asking for each build would look at the processor's level again.
const BandKernels& BandKernels::active() noexcept
{
    [[maybe_unused]] const auto level = InstructionSet::active();
#if ZELK_HAS_AVX512_KERNELS
    if (level >= InstructionSet::Level::avx512)
        return avx512BandKernels;
#endif
#if ZELK_HAS_AVX2_KERNELS
    if (level >= InstructionSet::Level::avx2Fma)
        return avx2BandKernels;
#endif
    return baselineBandKernels;
}

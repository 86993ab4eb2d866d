#include "dsp/HalfBandKernels.h"

extern const HalfBandKernels baselineHalfBandKernels;
#if ZELK_HAS_AVX2_KERNELS
extern const HalfBandKernels avx2HalfBandKernels;
#endif
#if ZELK_HAS_AVX512_KERNELS
extern const HalfBandKernels avx512HalfBandKernels;
#endif

const HalfBandKernels* HalfBandKernels::at(InstructionSet::Level level) noexcept
{
    if (level > InstructionSet::highest())
        return nullptr;

    switch (level)
    {
    case InstructionSet::Level::baseline:
        return &baselineHalfBandKernels;
    case InstructionSet::Level::avx2Fma:
#if ZELK_HAS_AVX2_KERNELS
        return &avx2HalfBandKernels;
#else
        return nullptr;
#endif
    case InstructionSet::Level::avx512:
#if ZELK_HAS_AVX512_KERNELS
        return &avx512HalfBandKernels;
#else
        return nullptr;
#endif
    }
    return nullptr;
}

// The active level never exceeds what the processor has, so the level alone picks the build: one load a
// call, where asking for each build would look at the processor's level again.
const HalfBandKernels& HalfBandKernels::active() noexcept
{
    [[maybe_unused]] const auto level = InstructionSet::active();
#if ZELK_HAS_AVX512_KERNELS
    if (level >= InstructionSet::Level::avx512)
        return avx512HalfBandKernels;
#endif
#if ZELK_HAS_AVX2_KERNELS
    if (level >= InstructionSet::Level::avx2Fma)
        return avx2HalfBandKernels;
#endif
    return baselineHalfBandKernels;
}

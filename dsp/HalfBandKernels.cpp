/*
 * Maps an instruction-set level to the kernel table built for it, or to null where that level is
 * above InstructionSet::highest() or its build is not compiled in; active() passes the baseline
 * table and the two optional ones to InstructionSet::pick.
 */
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
    // Checked before the switch, so a compiled-in build is never returned to a processor lacking
    // its level.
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
    // Reached only by a level value outside the three named cases.
    return nullptr;
}

const HalfBandKernels& HalfBandKernels::active() noexcept
{
    return InstructionSet::pick(baselineHalfBandKernels, at(InstructionSet::Level::avx2Fma),
                                at(InstructionSet::Level::avx512));
}

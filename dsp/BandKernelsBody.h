// The body of the band kernels, compiled once per instruction set (BandKernelsBaseline.cpp,
// BandKernelsAvx2.cpp); internal linkage only, as in SaturationKernelsBody.h.

#include "dsp/BandKernels.h"

#include <cstddef>
#include <immintrin.h>

namespace
{
// a * b + c: fused where the build has FMA, else rounded twice.
inline __m128d mulAdd(__m128d a, __m128d b, __m128d c) noexcept
{
#if defined(__FMA__)
    return _mm_fmadd_pd(a, b, c);
#else
    return _mm_add_pd(_mm_mul_pd(a, b), c);
#endif
}

struct LaneStep
{
    __m128d outX, outZ1, outZ2, z1X, z1Z1, z1Z2, z2X, z2Z1, z2Z2;
};

// Ordered so that each state reaches its own next value through one multiply-add and the other
// state's through two: the chain from sample to sample stays short, and the input enters last.
inline __m128d step(const LaneStep& s, __m128d& z1, __m128d& z2, __m128d x) noexcept
{
    const __m128d y = mulAdd(s.outX, x, mulAdd(s.outZ1, z1, _mm_mul_pd(s.outZ2, z2)));
    const __m128d next1 = mulAdd(s.z1Z1, z1, mulAdd(s.z1Z2, z2, _mm_mul_pd(s.z1X, x)));
    z2 = mulAdd(s.z2Z2, z2, mulAdd(s.z2Z1, z1, _mm_mul_pd(s.z2X, x)));
    z1 = next1;
    return y;
}

template <std::size_t numModels, bool stereo>
void runFixed(const LaneStep* steps, __m128d* z1, __m128d* z2, double* left, double* right,
              int count) noexcept
{
    __m128d a1[numModels], a2[numModels];
    for (std::size_t m = 0; m < numModels; ++m)
    {
        a1[m] = z1[m];
        a2[m] = z2[m];
    }

    for (int i = 0; i < count; ++i)
    {
        __m128d x = stereo ? _mm_set_pd(right[i], left[i]) : _mm_set_sd(left[i]);
        for (std::size_t m = 0; m < numModels; ++m)
            x = step(steps[m], a1[m], a2[m], x);
        _mm_store_sd(left + i, x);
        if (stereo)
            _mm_storeh_pd(right + i, x);
    }

    for (std::size_t m = 0; m < numModels; ++m)
    {
        z1[m] = a1[m];
        z2[m] = a2[m];
    }
}

template <bool stereo>
void runAny(int numModels, const LaneStep* steps, __m128d* z1, __m128d* z2, double* left, double* right,
            int count) noexcept
{
    switch (numModels)
    {
    case 1:
        return runFixed<1, stereo>(steps, z1, z2, left, right, count);
    case 2:
        return runFixed<2, stereo>(steps, z1, z2, left, right, count);
    case 3:
        return runFixed<3, stereo>(steps, z1, z2, left, right, count);
    case 4:
        return runFixed<4, stereo>(steps, z1, z2, left, right, count);
    case 5:
        return runFixed<5, stereo>(steps, z1, z2, left, right, count);
    default:
        return runFixed<6, stereo>(steps, z1, z2, left, right, count);
    }
}

void runSeries(const BandKernels::Step* steps, BandKernels::States* states, int numModels, double* left,
               double* right, int count) noexcept
{
    if (numModels < 1 || numModels > BandKernels::maxModels)
        return;

    LaneStep lanes[BandKernels::maxModels];
    __m128d z1[BandKernels::maxModels], z2[BandKernels::maxModels];
    for (int m = 0; m < numModels; ++m)
    {
        const auto& s = steps[m];
        lanes[m] = {_mm_set1_pd(s.outX), _mm_set1_pd(s.outZ1), _mm_set1_pd(s.outZ2),
                    _mm_set1_pd(s.z1X),  _mm_set1_pd(s.z1Z1),  _mm_set1_pd(s.z1Z2),
                    _mm_set1_pd(s.z2X),  _mm_set1_pd(s.z2Z1),  _mm_set1_pd(s.z2Z2)};
        z1[m] = _mm_loadu_pd(states[m].z1);
        z2[m] = _mm_loadu_pd(states[m].z2);
    }

    if (right != nullptr)
        runAny<true>(numModels, lanes, z1, z2, left, right, count);
    else
        runAny<false>(numModels, lanes, z1, z2, left, right, count);

    for (int m = 0; m < numModels; ++m)
    {
        _mm_storeu_pd(states[m].z1, z1[m]);
        _mm_storeu_pd(states[m].z2, z2[m]);
    }
}

constexpr BandKernels bandKernelTable{&runSeries};
} // namespace

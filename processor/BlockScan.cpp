/*
 * Measures a block's sum of squares and peak magnitude, either alone or folded into the loops that
 * widen floats to doubles and narrow doubles back to floats. With SSE2, whole groups of eight
 * samples go through Partials, whose four two-lane registers hold the eight partial sums and
 * peaks, and fold() combines them. The samples left over then pass in order through addTail, which
 * takes the whole block when SSE2 is off. The conversion helpers start at a given index, so the
 * fused functions hand them only the samples that the group loop left.
 */
#include "processor/BlockScan.h"

#include <cmath>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
// _M_X64 covers x64 builds that do not define __SSE2__; every x64 processor has SSE2.
#define ZELK_BLOCK_SCAN_SSE2 1
#else
#define ZELK_BLOCK_SCAN_SSE2 0
#endif

namespace
{
#if ZELK_BLOCK_SCAN_SSE2
// Sums j and j + 1 of the eight in register j / 2.
struct Partials
{
    __m128d sums[4] = {_mm_setzero_pd(), _mm_setzero_pd(), _mm_setzero_pd(), _mm_setzero_pd()};
    __m128d peaks[4] = {_mm_setzero_pd(), _mm_setzero_pd(), _mm_setzero_pd(), _mm_setzero_pd()};

    void add(int k, __m128d x) noexcept
    {
        // Clearing the sign bit with andnot against -0.0 gives each magnitude. Where the sample is
        // NaN, the peak keeps its old value, as in addTail, whose comparison is false for NaN.
        sums[k] = _mm_add_pd(sums[k], _mm_mul_pd(x, x));
        // maxpd keeps its second operand where the first is NaN.
        peaks[k] = _mm_max_pd(_mm_andnot_pd(_mm_set1_pd(-0.0), x), peaks[k]);
    }

    void addGroup(const double* samples) noexcept
    {
        for (int k = 0; k < 4; ++k)
            add(k, _mm_loadu_pd(samples + 2 * k));
    }

    BlockScan::Measure fold() const noexcept
    {
        // Keep this grouping: lane 0 becomes (0+2)+(4+6) and lane 1 becomes (1+3)+(5+7). Any other
        // association can round differently, and the functions would then no longer match
        // measure() bit for bit.
        const __m128d sumPair = _mm_add_pd(_mm_add_pd(sums[0], sums[1]), _mm_add_pd(sums[2], sums[3]));
        const __m128d peakPair = _mm_max_pd(_mm_max_pd(peaks[0], peaks[1]), _mm_max_pd(peaks[2], peaks[3]));
        // unpackhi copies the upper lane down, so add_sd and max_sd combine lane 0 with lane 1
        // into the scalar result.
        return {_mm_cvtsd_f64(_mm_add_sd(sumPair, _mm_unpackhi_pd(sumPair, sumPair))),
                _mm_cvtsd_f64(_mm_max_sd(peakPair, _mm_unpackhi_pd(peakPair, peakPair)))};
    }
};

// x - x is 0 for a finite x and NaN otherwise, a test that runs in SIMD registers.
__m128d finiteOrZero(__m128d x) noexcept
{
    const __m128d zero = _mm_setzero_pd();
    // For x = 3.0, 3 - 3 = 0 compares equal and the mask is all ones. For an infinity or a NaN the
    // difference is NaN, the mask is zero, and the AND yields +0.
    const __m128d finite = _mm_cmpeq_pd(_mm_sub_pd(x, x), zero);
    // Adding zero turns -0 into +0 before the mask is applied.
    return _mm_and_pd(finite, _mm_add_pd(x, zero));
}
#endif

// The samples past the last whole group of eight, in order.
void addTail(BlockScan::Measure& measure, const double* samples, int from, int numSamples) noexcept
{
    for (int i = from; i < numSamples; ++i)
    {
        const double magnitude = std::abs(samples[i]);
        measure.sumOfSquares += samples[i] * samples[i];
        measure.magnitude = magnitude > measure.magnitude ? magnitude : measure.magnitude;
    }
}

void widenFrom(const float* source, double* destination, int from, int numSamples) noexcept
{
    int i = from;
#if ZELK_BLOCK_SCAN_SSE2
    for (; i + 4 <= numSamples; i += 4)
    {
        const __m128 four = _mm_loadu_ps(source + i);
        _mm_storeu_pd(destination + i, finiteOrZero(_mm_cvtps_pd(four)));
        _mm_storeu_pd(destination + i + 2, finiteOrZero(_mm_cvtps_pd(_mm_movehl_ps(four, four))));
    }
#endif
    for (; i < numSamples; ++i)
    {
        const auto x = static_cast<double>(source[i]);
        // The same test without SIMD: -0.0 + 0.0 is +0.0, and infinity minus infinity is NaN,
        // which compares unequal to 0.
        destination[i] = x - x == 0.0 ? 0.0 + x : 0.0;
    }
}

void narrowFrom(const double* source, float* destination, int from, int numSamples) noexcept
{
    int i = from;
#if ZELK_BLOCK_SCAN_SSE2
    for (; i + 4 <= numSamples; i += 4)
        _mm_storeu_ps(destination + i, _mm_movelh_ps(_mm_cvtpd_ps(_mm_loadu_pd(source + i)),
                                                     _mm_cvtpd_ps(_mm_loadu_pd(source + i + 2))));
#endif
    for (; i < numSamples; ++i)
        destination[i] = static_cast<float>(source[i]);
}
} // namespace

BlockScan::Measure BlockScan::measure(const double* samples, int numSamples) noexcept
{
    int i = 0;
    Measure result;
#if ZELK_BLOCK_SCAN_SSE2
    Partials partials;
    // With 11 samples this loop runs once for samples 0..7 and leaves i at 8, so addTail takes 8,
    // 9 and 10. With fewer than eight samples, fold() returns zeros.
    for (; i + 8 <= numSamples; i += 8)
        partials.addGroup(samples + i);
    result = partials.fold();
#endif
    addTail(result, samples, i, numSamples);
    return result;
}

void BlockScan::measurePair(const double* first, const double* second, int numSamples, Measure& firstMeasure,
                            Measure& secondMeasure) noexcept
{
    int i = 0;
    // Both measures are zeroed first because addTail adds into them, and without SSE2 it is the
    // only pass.
    firstMeasure = {};
    secondMeasure = {};
#if ZELK_BLOCK_SCAN_SSE2
    Partials partials[2];
    for (; i + 8 <= numSamples; i += 8)
    {
        partials[0].addGroup(first + i);
        partials[1].addGroup(second + i);
    }
    firstMeasure = partials[0].fold();
    secondMeasure = partials[1].fold();
#endif
    addTail(firstMeasure, first, i, numSamples);
    addTail(secondMeasure, second, i, numSamples);
}

void BlockScan::widen(const float* source, double* destination, int numSamples) noexcept
{
    widenFrom(source, destination, 0, numSamples);
}

BlockScan::Measure BlockScan::widenAndMeasure(const float* source, double* destination,
                                              int numSamples) noexcept
{
    int i = 0;
    Measure result;
#if ZELK_BLOCK_SCAN_SSE2
    Partials partials;
    for (; i + 8 <= numSamples; i += 8)
    {
        const __m128 low = _mm_loadu_ps(source + i);
        const __m128 high = _mm_loadu_ps(source + i + 4);
        const __m128d pairs[4] = {
            finiteOrZero(_mm_cvtps_pd(low)), finiteOrZero(_mm_cvtps_pd(_mm_movehl_ps(low, low))),
            finiteOrZero(_mm_cvtps_pd(high)), finiteOrZero(_mm_cvtps_pd(_mm_movehl_ps(high, high)))};
        for (int k = 0; k < 4; ++k)
        {
            _mm_storeu_pd(destination + i + 2 * k, pairs[k]);
            // This uses the same register index as addGroup, so each widened sample lands in the
            // partial sum that measure() would use for it.
            partials.add(k, pairs[k]);
        }
    }
    result = partials.fold();
#endif
    // widenFrom may still convert four of the up to seven leftover samples with SIMD. addTail then
    // measures the written doubles, so a non-finite float counts as the 0 it became.
    widenFrom(source, destination, i, numSamples);
    addTail(result, destination, i, numSamples);
    return result;
}

void BlockScan::narrow(const double* source, float* destination, int numSamples) noexcept
{
    narrowFrom(source, destination, 0, numSamples);
}

BlockScan::Measure BlockScan::narrowAndMeasure(const double* source, float* destination,
                                               int numSamples) noexcept
{
    int i = 0;
    Measure result;
#if ZELK_BLOCK_SCAN_SSE2
    Partials partials;
    for (; i + 8 <= numSamples; i += 8)
    {
        __m128d pairs[4];
        for (int k = 0; k < 4; ++k)
        {
            pairs[k] = _mm_loadu_pd(source + i + 2 * k);
            partials.add(k, pairs[k]);
        }
        _mm_storeu_ps(destination + i, _mm_movelh_ps(_mm_cvtpd_ps(pairs[0]), _mm_cvtpd_ps(pairs[1])));
        _mm_storeu_ps(destination + i + 4, _mm_movelh_ps(_mm_cvtpd_ps(pairs[2]), _mm_cvtpd_ps(pairs[3])));
    }
    result = partials.fold();
#endif
    narrowFrom(source, destination, i, numSamples);
    // The tail is measured from source, the doubles that were read, and not from the rounded
    // floats.
    addTail(result, source, i, numSamples);
    return result;
}

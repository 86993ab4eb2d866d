// The body of the saturation kernels, compiled once per instruction set (SaturationKernelsBaseline.cpp,
// SaturationKernelsAvx2.cpp, SaturationKernelsAvx512.cpp). Everything here has internal linkage, so the
// builds never share a symbol; the file includes nothing whose inline functions another file could pick
// up in AVX2 or AVX-512 form.
//
// The kernels work on `lanes` samples at once: eight in the AVX-512 build (doubles in one zmm register,
// floats in one ymm), four in the others. Every lane runs the same operations whatever the width, so
// each build's results depend only on whether it fuses its multiply-adds, never on the width.
//
// Compiled with floating-point contraction off: a float product followed by a float sum must round
// twice, as in the per-sample curves; the sine fuses exactly the multiply-adds it names (mulAdd).

#include "dsp/SaturationKernels.h"

#include <cstddef>
#include <immintrin.h>
#include <math.h>

namespace
{
#if defined(__AVX512F__)
constexpr int lanes = 8;

// Eight lanes of each kind: doubles in one zmm register, floats and 32-bit integers in one ymm register.
// Lane k of every kind belongs to the same sample.
struct Ints
{
    __m256i v;
};

struct Floats
{
    __m256 v;
};

struct Doubles
{
    __m512d v;
};

// One bit a lane, set where the condition holds.
struct DoubleMask
{
    __mmask8 v;
};

struct IntMask
{
    __mmask8 v;
};

inline Doubles load(const double* p) noexcept
{
    return {_mm512_loadu_pd(p)};
}
inline void store(double* p, Doubles a) noexcept
{
    _mm512_storeu_pd(p, a.v);
}
inline Doubles splat(double x) noexcept
{
    return {_mm512_set1_pd(x)};
}
inline Doubles operator+(Doubles a, Doubles b) noexcept
{
    return {_mm512_add_pd(a.v, b.v)};
}
inline Doubles operator-(Doubles a, Doubles b) noexcept
{
    return {_mm512_sub_pd(a.v, b.v)};
}
inline Doubles operator*(Doubles a, Doubles b) noexcept
{
    return {_mm512_mul_pd(a.v, b.v)};
}
inline Doubles operator/(Doubles a, Doubles b) noexcept
{
    return {_mm512_div_pd(a.v, b.v)};
}
inline Doubles operator-(Doubles a) noexcept
{
    return {_mm512_xor_pd(a.v, _mm512_set1_pd(-0.0))};
}
// a * b + c, fused into one rounding.
inline Doubles mulAdd(Doubles a, Doubles b, Doubles c) noexcept
{
    return {_mm512_fmadd_pd(a.v, b.v, c.v)};
}
// c - a * b, fused into one rounding: the same as mulAdd(-a, b, c).
inline Doubles negatedMulAdd(Doubles a, Doubles b, Doubles c) noexcept
{
    return {_mm512_fnmadd_pd(a.v, b.v, c.v)};
}
inline DoubleMask operator>(Doubles a, Doubles b) noexcept
{
    return {_mm512_cmp_pd_mask(a.v, b.v, _CMP_GT_OQ)};
}
inline Doubles select(DoubleMask m, Doubles a, Doubles b) noexcept
{
    return {_mm512_mask_blend_pd(m.v, b.v, a.v)};
}
// The lanes whose integer has the given bit set.
inline DoubleMask bitIsSet(Ints a, int bit) noexcept
{
    return {_mm256_test_epi32_mask(a.v, _mm256_set1_epi32(bit))};
}
// The zero-masked form with every lane selected is the same instruction; the plain one leaves GCC 12
// warning about the undefined register its header passes through.
inline Doubles widen(Floats a) noexcept
{
    return {_mm512_maskz_cvtps_pd(static_cast<__mmask8>(0xff), a.v)};
}
inline Floats narrow(Doubles a) noexcept
{
    return {_mm512_cvtpd_ps(a.v)};
}
inline Ints truncateToInts(Doubles a) noexcept
{
    return {_mm512_cvttpd_epi32(a.v)};
}
inline Doubles toDoubles(Ints a) noexcept
{
    return {_mm512_cvtepi32_pd(a.v)};
}

inline Floats load(const float* p) noexcept
{
    return {_mm256_loadu_ps(p)};
}
inline void store(float* p, Floats a) noexcept
{
    _mm256_storeu_ps(p, a.v);
}
inline Floats splat(float x) noexcept
{
    return {_mm256_set1_ps(x)};
}
inline Floats operator+(Floats a, Floats b) noexcept
{
    return {_mm256_add_ps(a.v, b.v)};
}
inline Floats operator-(Floats a, Floats b) noexcept
{
    return {_mm256_sub_ps(a.v, b.v)};
}
inline Floats operator*(Floats a, Floats b) noexcept
{
    return {_mm256_mul_ps(a.v, b.v)};
}
inline Floats absolute(Floats a) noexcept
{
    return {_mm256_and_ps(a.v, _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff)))};
}
inline Floats select(IntMask m, Floats a, Floats b) noexcept
{
    return {_mm256_mask_blend_ps(m.v, b.v, a.v)};
}
inline Ints bitsOf(Floats a) noexcept
{
    return {_mm256_castps_si256(a.v)};
}

inline Ints operator+(Ints a, int b) noexcept
{
    return {_mm256_add_epi32(a.v, _mm256_set1_epi32(b))};
}
inline Ints operator&(Ints a, int b) noexcept
{
    return {_mm256_and_si256(a.v, _mm256_set1_epi32(b))};
}
inline Ints shiftRight(Ints a, int bits) noexcept
{
    return {_mm256_srai_epi32(a.v, bits)};
}
inline IntMask isBelow(Ints a, int b) noexcept
{
    return {_mm256_cmplt_epi32_mask(a.v, _mm256_set1_epi32(b))};
}
inline int laneBits(IntMask m) noexcept
{
    return m.v;
}
#else
constexpr int lanes = 4;

// Four lanes of each kind: doubles (one AVX register, or two SSE2 ones), floats and 32-bit integers
// (one SSE register each). Lane k of every kind belongs to the same sample.
struct Ints
{
    __m128i v;
};

struct Floats
{
    __m128 v;
};

// Comparisons of integers give all bits set in the lanes where they hold.
using IntMask = Ints;

#if defined(__AVX2__)
struct Doubles
{
    __m256d v;
};

// All bits set in the lanes where the condition holds.
struct DoubleMask
{
    __m256d v;
};

inline Doubles load(const double* p) noexcept
{
    return {_mm256_loadu_pd(p)};
}
inline void store(double* p, Doubles a) noexcept
{
    _mm256_storeu_pd(p, a.v);
}
inline Doubles splat(double x) noexcept
{
    return {_mm256_set1_pd(x)};
}
inline Doubles operator+(Doubles a, Doubles b) noexcept
{
    return {_mm256_add_pd(a.v, b.v)};
}
inline Doubles operator-(Doubles a, Doubles b) noexcept
{
    return {_mm256_sub_pd(a.v, b.v)};
}
inline Doubles operator*(Doubles a, Doubles b) noexcept
{
    return {_mm256_mul_pd(a.v, b.v)};
}
inline Doubles operator/(Doubles a, Doubles b) noexcept
{
    return {_mm256_div_pd(a.v, b.v)};
}
inline Doubles operator-(Doubles a) noexcept
{
    return {_mm256_xor_pd(a.v, _mm256_set1_pd(-0.0))};
}
// a * b + c, fused into one rounding.
inline Doubles mulAdd(Doubles a, Doubles b, Doubles c) noexcept
{
    return {_mm256_fmadd_pd(a.v, b.v, c.v)};
}
// c - a * b, fused into one rounding: the same as mulAdd(-a, b, c).
inline Doubles negatedMulAdd(Doubles a, Doubles b, Doubles c) noexcept
{
    return {_mm256_fnmadd_pd(a.v, b.v, c.v)};
}
inline DoubleMask operator>(Doubles a, Doubles b) noexcept
{
    return {_mm256_cmp_pd(a.v, b.v, _CMP_GT_OQ)};
}
inline Doubles select(DoubleMask m, Doubles a, Doubles b) noexcept
{
    return {_mm256_blendv_pd(b.v, a.v, m.v)};
}
inline DoubleMask widenMask(Ints m) noexcept
{
    return {_mm256_castsi256_pd(_mm256_cvtepi32_epi64(m.v))};
}
inline Doubles widen(Floats a) noexcept
{
    return {_mm256_cvtps_pd(a.v)};
}
inline Floats narrow(Doubles a) noexcept
{
    return {_mm256_cvtpd_ps(a.v)};
}
inline Ints truncateToInts(Doubles a) noexcept
{
    return {_mm256_cvttpd_epi32(a.v)};
}
inline Doubles toDoubles(Ints a) noexcept
{
    return {_mm256_cvtepi32_pd(a.v)};
}
inline Floats select(Ints m, Floats a, Floats b) noexcept
{
    return {_mm_blendv_ps(b.v, a.v, _mm_castsi128_ps(m.v))};
}
#else
struct Doubles
{
    __m128d low, high;
};

struct DoubleMask
{
    __m128d low, high;
};

inline Doubles load(const double* p) noexcept
{
    return {_mm_loadu_pd(p), _mm_loadu_pd(p + 2)};
}
inline void store(double* p, Doubles a) noexcept
{
    _mm_storeu_pd(p, a.low);
    _mm_storeu_pd(p + 2, a.high);
}
inline Doubles splat(double x) noexcept
{
    return {_mm_set1_pd(x), _mm_set1_pd(x)};
}
inline Doubles operator+(Doubles a, Doubles b) noexcept
{
    return {_mm_add_pd(a.low, b.low), _mm_add_pd(a.high, b.high)};
}
inline Doubles operator-(Doubles a, Doubles b) noexcept
{
    return {_mm_sub_pd(a.low, b.low), _mm_sub_pd(a.high, b.high)};
}
inline Doubles operator*(Doubles a, Doubles b) noexcept
{
    return {_mm_mul_pd(a.low, b.low), _mm_mul_pd(a.high, b.high)};
}
inline Doubles operator/(Doubles a, Doubles b) noexcept
{
    return {_mm_div_pd(a.low, b.low), _mm_div_pd(a.high, b.high)};
}
inline Doubles operator-(Doubles a) noexcept
{
    const auto sign = _mm_set1_pd(-0.0);
    return {_mm_xor_pd(a.low, sign), _mm_xor_pd(a.high, sign)};
}
// a * b + c, rounded twice: the baseline has no fused multiply-add.
inline Doubles mulAdd(Doubles a, Doubles b, Doubles c) noexcept
{
    return a * b + c;
}
// c - a * b, rounded twice: the same as mulAdd(-a, b, c), since rounding commutes with the sign.
inline Doubles negatedMulAdd(Doubles a, Doubles b, Doubles c) noexcept
{
    return c - a * b;
}
inline DoubleMask operator>(Doubles a, Doubles b) noexcept
{
    return {_mm_cmpgt_pd(a.low, b.low), _mm_cmpgt_pd(a.high, b.high)};
}
inline Doubles select(DoubleMask m, Doubles a, Doubles b) noexcept
{
    return {_mm_or_pd(_mm_and_pd(m.low, a.low), _mm_andnot_pd(m.low, b.low)),
            _mm_or_pd(_mm_and_pd(m.high, a.high), _mm_andnot_pd(m.high, b.high))};
}
inline DoubleMask widenMask(Ints m) noexcept
{
    return {_mm_castsi128_pd(_mm_unpacklo_epi32(m.v, m.v)), _mm_castsi128_pd(_mm_unpackhi_epi32(m.v, m.v))};
}
inline Doubles widen(Floats a) noexcept
{
    return {_mm_cvtps_pd(a.v), _mm_cvtps_pd(_mm_movehl_ps(a.v, a.v))};
}
inline Floats narrow(Doubles a) noexcept
{
    return {_mm_movelh_ps(_mm_cvtpd_ps(a.low), _mm_cvtpd_ps(a.high))};
}
inline Ints truncateToInts(Doubles a) noexcept
{
    return {_mm_unpacklo_epi64(_mm_cvttpd_epi32(a.low), _mm_cvttpd_epi32(a.high))};
}
inline Doubles toDoubles(Ints a) noexcept
{
    return {_mm_cvtepi32_pd(a.v), _mm_cvtepi32_pd(_mm_srli_si128(a.v, 8))};
}
inline Floats select(Ints m, Floats a, Floats b) noexcept
{
    const auto mask = _mm_castsi128_ps(m.v);
    return {_mm_or_ps(_mm_and_ps(mask, a.v), _mm_andnot_ps(mask, b.v))};
}
#endif

inline Floats load(const float* p) noexcept
{
    return {_mm_loadu_ps(p)};
}
inline void store(float* p, Floats a) noexcept
{
    _mm_storeu_ps(p, a.v);
}
inline Floats splat(float x) noexcept
{
    return {_mm_set1_ps(x)};
}
inline Floats operator+(Floats a, Floats b) noexcept
{
    return {_mm_add_ps(a.v, b.v)};
}
inline Floats operator-(Floats a, Floats b) noexcept
{
    return {_mm_sub_ps(a.v, b.v)};
}
inline Floats operator*(Floats a, Floats b) noexcept
{
    return {_mm_mul_ps(a.v, b.v)};
}
inline Floats absolute(Floats a) noexcept
{
    return {_mm_and_ps(a.v, _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff)))};
}
inline Ints bitsOf(Floats a) noexcept
{
    return {_mm_castps_si128(a.v)};
}

inline Ints operator+(Ints a, int b) noexcept
{
    return {_mm_add_epi32(a.v, _mm_set1_epi32(b))};
}
inline Ints operator&(Ints a, int b) noexcept
{
    return {_mm_and_si128(a.v, _mm_set1_epi32(b))};
}
inline Ints shiftRight(Ints a, int bits) noexcept
{
    return {_mm_srai_epi32(a.v, bits)};
}
inline Ints isNonZero(Ints a) noexcept
{
    return {_mm_xor_si128(_mm_cmpeq_epi32(a.v, _mm_setzero_si128()), _mm_set1_epi32(-1))};
}
inline Ints isBelow(Ints a, int b) noexcept
{
    return {_mm_cmplt_epi32(a.v, _mm_set1_epi32(b))};
}
inline int laneBits(Ints m) noexcept
{
    return _mm_movemask_ps(_mm_castsi128_ps(m.v));
}
// The lanes whose integer has the given bit set.
inline DoubleMask bitIsSet(Ints a, int bit) noexcept
{
    return widenMask(isNonZero(a & bit));
}
#endif

inline Doubles operator*(Doubles a, double b) noexcept
{
    return a * splat(b);
}

constexpr int identityLimitBits = 0x39800000; // 2^-12
constexpr int vectorLimitBits = 0x42f00000;   // 120, where glibc changes its argument reduction

// Sine of a group of floats, the C library's way (glibc's sinf on x86-64, whose constants and order of
// operations these are): the argument reduced by the nearest multiple of pi/2 in double, then a
// degree-7 sine or degree-8 cosine polynomial, rounded once to float. The AVX2 build fuses the
// multiply-adds that glibc's FMA build fuses; the baseline build rounds them apart, as glibc's SSE2
// build does. So each build gives the library's own results bit for bit, within 0.561 ulp of the exact
// sine. Inputs from 120 up (and NaN, infinities) go to the library itself; below 2^-12 the sine of a
// float is the float.
//
// Without mayBeLarge the caller knows every input lies below 120 in magnitude or is NaN (which comes out
// as NaN either way), and the check for the library's range is left out.
template <bool mayBeLarge = true> inline Floats sineOfLanes(Floats input) noexcept
{
    constexpr double twoOverPiScaled =
        0x1.45f306dc9c883p+23; // 2/pi * 2^24: the quadrant lands in bits 24..31
    constexpr double piOver2 = 0x1.921fb54442d18p0;
    constexpr double c0 = 1.0, c1 = -0x1.ffffffd0c621cp-2, c2 = 0x1.55553e1068f19p-5,
                     c3 = -0x1.6c087e89a359dp-10, c4 = 0x1.99343027bf8c3p-16;
    constexpr double s1 = -0x1.555545995a603p-3, s2 = 0x1.1107605230bc4p-7, s3 = -0x1.994eb3774cf24p-13;

    const Doubles x = widen(input);
    // Truncated toward zero, then rounded by the added half, as glibc forms the quadrant.
    const Ints quadrant = shiftRight(truncateToInts(x * twoOverPiScaled) + 0x800000, 24);
    const Doubles r = negatedMulAdd(toDoubles(quadrant), splat(piOver2), x);
    const Doubles r2 = r * r;

    const Doubles r3 = r2 * r;
    const Doubles sineTail = mulAdd(r2, splat(s3), splat(s2));
    const Doubles r7 = r3 * r2;
    const Doubles sineHead = mulAdd(r3, splat(s1), r);
    const Doubles sine = mulAdd(sineTail, r7, sineHead);

    const Doubles r4 = r2 * r2;
    const Doubles cosineTail = mulAdd(r2, splat(c4), splat(c3));
    const Doubles cosineHead = mulAdd(r2, splat(c1), splat(c0));
    const Doubles r6 = r4 * r2;
    const Doubles cosine = mulAdd(r4, splat(c2), cosineHead);
    const Doubles cosineSum = mulAdd(cosineTail, r6, cosine);

    Doubles result = select(bitIsSet(quadrant, 1), cosineSum, sine);
    result = select(bitIsSet(quadrant, 2), -result, result);
    Floats narrowed = narrow(result);

    const Ints magnitudeBits = bitsOf(input) & 0x7fffffff;
    narrowed = select(isBelow(magnitudeBits, identityLimitBits), input, narrowed);

    if (!mayBeLarge)
        return narrowed;

    const int outside = ~laneBits(isBelow(magnitudeBits, vectorLimitBits)) & ((1 << lanes) - 1);
    if (outside != 0)
    {
        alignas(32) float results[lanes];
        alignas(32) float inputs[lanes];
        store(results, narrowed);
        store(inputs, input);
        for (int lane = 0; lane < lanes; ++lane)
            if ((outside & (1 << lane)) != 0)
                results[lane] = ::sinf(inputs[lane]);
        narrowed = load(results);
    }
    return narrowed;
}

// The arguments of the second and third sine and the final fold, as the per-sample curve forms them.
inline Floats secondSineArgument(Floats s) noexcept
{
    auto s8 = s * s;
    s8 = s8 * s;
    s8 = s8 * s;
    s8 = s8 * s;
    s8 = s8 * s;
    s8 = s8 * s;
    s8 = s8 * s;
    return (absolute(s8) + s) - splat(0.1f);
}

inline Floats thirdSineArgument(Floats s) noexcept
{
    const auto s4 = ((s * s) * s) * s;
    return (absolute(s4) + s) - splat(0.1f);
}

inline Floats finalFold(Floats s) noexcept
{
    return (absolute(s * s) + s) - splat(0.1f);
}

// x / 3 correctly rounded. A division is slow (one every several cycles, on one port); where multiply-adds
// fuse, the quotient by the reciprocal corrected once by its exactly formed remainder is the correctly
// rounded quotient too (Markstein's theorem: the first quotient is within 1 ulp and the reciprocal is
// itself correctly rounded). The curve only divides squares of floats in [-1, 1] (tested exhaustively).
inline Doubles divideByThree(Doubles x) noexcept
{
#if defined(__FMA__)
    constexpr double oneThird = 0x1.5555555555555p-2;
    const Doubles quotient = x * oneThird;
    const Doubles remainder = mulAdd(-quotient, splat(3.0), x);
    return mulAdd(remainder, splat(oneThird), quotient);
#else
    return x / splat(3.0);
#endif
}

inline Floats softClip(Floats b) noexcept
{
    const Doubles square = widen(b * b);
    return narrow((splat(1.0) - divideByThree(square)) * (widen(b) * 1.5));
}

// The clamp of the per-sample curve, NaN going to -1 as there.
inline Floats clampUnit(Doubles u) noexcept
{
    const auto one = splat(1.0);
    const auto minusOne = splat(-1.0);
    return narrow(select(u > one, one, select(u > minusOne, u, minusOne)));
}

// Step by step over the whole array: each step's groups of lanes are independent of one another, so the
// processor overlaps them instead of waiting out one group's long chain of dependent steps. The tail runs
// through the same lanes, padded with zeros.
template <typename Step> inline void forEachGroup(float* values, int count, Step&& step) noexcept
{
    int i = 0;
    for (; i + lanes <= count; i += lanes)
        store(values + i, step(load(values + i)));
    if (i < count)
    {
        float padded[lanes] = {};
        for (int k = 0; k < count - i; ++k)
            padded[k] = values[i + k];
        store(padded, step(load(padded)));
        for (int k = 0; k < count - i; ++k)
            values[i + k] = padded[k];
    }
}

void sineFoldArray(const double* dry, float* e, int count, double drive) noexcept
{
    int i = 0;
    for (; i + lanes <= count; i += lanes)
        store(e + i, narrow(load(dry + i) * drive));
    for (; i < count; ++i)
        e[i] = static_cast<float>(drive * dry[i]);

    // The second and third sines see |s^8| + s - 0.1 and |s^4| + s - 0.1 of a sine s: within [-1.1, 1.9].
    forEachGroup(e, count, sineOfLanes<true>);
    forEachGroup(e, count, secondSineArgument);
    forEachGroup(e, count, sineOfLanes<false>);
    forEachGroup(e, count, thirdSineArgument);
    forEachGroup(e, count, sineOfLanes<false>);
    forEachGroup(e, count, finalFold);
}

void sineArray(const float* in, float* out, int count) noexcept
{
    if (out != in)
        for (int i = 0; i < count; ++i)
            out[i] = in[i];
    forEachGroup(out, count, sineOfLanes<true>);
}

void sineBlendArray(const float* e, double* samples, int count, float plus4dB, double dryWeight) noexcept
{
    int i = 0;
    for (; i + lanes <= count; i += lanes)
        store(samples + i, widen(splat(plus4dB) * load(e + i)) + load(samples + i) * dryWeight);
    for (; i < count; ++i)
        samples[i] = static_cast<double>(plus4dB * e[i]) + dryWeight * samples[i];
}

void cubicStageArray(double* samples, int count, double drive, float minus4dB, double dryWeight) noexcept
{
    constexpr int chunkSize = 128;
    float clipped[chunkSize];

    for (int start = 0; start < count; start += chunkSize)
    {
        double* chunk = samples + start;
        const int n = count - start < chunkSize ? count - start : chunkSize;

        int i = 0;
        for (; i + lanes <= n; i += lanes)
            store(clipped + i, clampUnit(widen(narrow(load(chunk + i) * drive))));
        for (; i < n; ++i)
        {
            const double u = static_cast<double>(static_cast<float>(drive * chunk[i]));
            clipped[i] = static_cast<float>(u > 1.0 ? 1.0 : (u > -1.0 ? u : -1.0));
        }

        for (int pass = 0; pass < 3; ++pass)
            forEachGroup(clipped, n, softClip);

        i = 0;
        for (; i + lanes <= n; i += lanes)
            store(chunk + i, widen(load(clipped + i) * splat(minus4dB)) + load(chunk + i) * dryWeight);
        for (; i < n; ++i)
            chunk[i] = static_cast<double>(clipped[i] * minus4dB) + dryWeight * chunk[i];
    }
}

// One step of a DC tracker, exactly as the per-sample stage takes it: the one-pole recursion with its
// product rounded to float and its sum formed in double, restarting from 0 where the result is not
// finite; then the curve value minus the tracked DC.
inline float removeTrackedDcOnce(float e, float c, float& z) noexcept
{
    const auto next = static_cast<float>((1.0 - static_cast<double>(c)) * static_cast<double>(e) +
                                         static_cast<double>(c * z));
    z = __builtin_isfinite(next) ? next : 0.0f;
    return e - z;
}

// Up to eight trackers side by side, in two groups of four lanes. Each recursion waits on its previous
// step, so one tracker alone leaves the processor idle for most of a step; eight in two independent
// chains advance in about the time of one. Four lanes in every build: the conversions between float and
// double that each step waits on are quicker on four lanes than on eight, and the step's latency is
// what bounds the loop. Blocks of four samples are transposed in so that each step sees one sample of
// every tracker in a group, and transposed back out.
//
// The vector step leaves out the restart, which only a non-finite value needs: a block whose results are
// not all finite is thrown away and everything from its start runs the exact step instead.
#if defined(__AVX__)
struct TrackerDoubles
{
    __m256d v;
};

inline TrackerDoubles widenTracked(__m128 a) noexcept
{
    return {_mm256_cvtps_pd(a)};
}
inline __m128 narrowTracked(TrackerDoubles a) noexcept
{
    return _mm256_cvtpd_ps(a.v);
}
inline TrackerDoubles operator+(TrackerDoubles a, TrackerDoubles b) noexcept
{
    return {_mm256_add_pd(a.v, b.v)};
}
inline TrackerDoubles operator*(TrackerDoubles a, TrackerDoubles b) noexcept
{
    return {_mm256_mul_pd(a.v, b.v)};
}
inline TrackerDoubles oneMinus(TrackerDoubles a) noexcept
{
    return {_mm256_sub_pd(_mm256_set1_pd(1.0), a.v)};
}
inline TrackerDoubles loadTracked(const double* p) noexcept
{
    return {_mm256_loadu_pd(p)};
}
inline void storeTracked(double* p, TrackerDoubles a) noexcept
{
    _mm256_storeu_pd(p, a.v);
}
inline TrackerDoubles splatTracked(double x) noexcept
{
    return {_mm256_set1_pd(x)};
}
#else
struct TrackerDoubles
{
    __m128d low, high;
};

inline TrackerDoubles widenTracked(__m128 a) noexcept
{
    return {_mm_cvtps_pd(a), _mm_cvtps_pd(_mm_movehl_ps(a, a))};
}
inline __m128 narrowTracked(TrackerDoubles a) noexcept
{
    return _mm_movelh_ps(_mm_cvtpd_ps(a.low), _mm_cvtpd_ps(a.high));
}
inline TrackerDoubles operator+(TrackerDoubles a, TrackerDoubles b) noexcept
{
    return {_mm_add_pd(a.low, b.low), _mm_add_pd(a.high, b.high)};
}
inline TrackerDoubles operator*(TrackerDoubles a, TrackerDoubles b) noexcept
{
    return {_mm_mul_pd(a.low, b.low), _mm_mul_pd(a.high, b.high)};
}
inline TrackerDoubles oneMinus(TrackerDoubles a) noexcept
{
    const auto one = _mm_set1_pd(1.0);
    return {_mm_sub_pd(one, a.low), _mm_sub_pd(one, a.high)};
}
inline TrackerDoubles loadTracked(const double* p) noexcept
{
    return {_mm_loadu_pd(p), _mm_loadu_pd(p + 2)};
}
inline void storeTracked(double* p, TrackerDoubles a) noexcept
{
    _mm_storeu_pd(p, a.low);
    _mm_storeu_pd(p + 2, a.high);
}
inline TrackerDoubles splatTracked(double x) noexcept
{
    return {_mm_set1_pd(x), _mm_set1_pd(x)};
}
#endif

// With blend, each tracker's results go straight into its samples as sineBlend puts them there, and its
// array of curve values is left as it was.
template <bool blend, int numGroups>
void trackDcInGroups(float* const* values, const float* coefficients, float* states, int numTrackers, int count,
                     double* const* samples, const double* dryWeights, float plus4dB) noexcept
{
    constexpr int width = 4 * numGroups;
    static_assert(width <= SaturationKernels::maxTrackers);
    constexpr auto arrayLength = static_cast<std::size_t>(width);
    constexpr auto groups = static_cast<std::size_t>(numGroups);
    float* rows[arrayLength];
    alignas(16) float c[arrayLength];
    alignas(16) float z[arrayLength];
    // Lanes beyond numTrackers repeat the first tracker, so they stay finite exactly when it does; their
    // results are never stored.
    for (int k = 0; k < width; ++k)
    {
        const int from = k < numTrackers ? k : 0;
        rows[k] = values[from];
        c[k] = coefficients[from];
        z[k] = states[from];
    }

    __m128 cv[groups], zv[groups];
    TrackerDoubles keep[groups];
    for (int g = 0; g < numGroups; ++g)
    {
        cv[g] = _mm_load_ps(c + 4 * g);
        zv[g] = _mm_load_ps(z + 4 * g);
        keep[g] = oneMinus(widenTracked(cv[g]));
    }

    // A single group runs as two chains of two lanes in the low halves of 128-bit registers: each step
    // waits on the one before, and widening two floats and narrowing two doubles take fewer cycles than
    // four. The operations per lane are the same.
    __m128 zLow = zv[0], zHigh = _mm_movehl_ps(zv[0], zv[0]);
    const __m128 cLow = cv[0], cHigh = _mm_movehl_ps(cv[0], cv[0]);
    const __m128d one = _mm_set1_pd(1.0);
    const __m128d keepLow = _mm_sub_pd(one, _mm_cvtps_pd(cLow)), keepHigh = _mm_sub_pd(one, _mm_cvtps_pd(cHigh));

    int i = 0;
    for (; i + 4 <= count; i += 4)
    {
        __m128 block[groups][4];
        for (int g = 0; g < numGroups; ++g)
        {
            for (int k = 0; k < 4; ++k)
                block[g][k] = _mm_loadu_ps(rows[4 * g + k] + i);
            _MM_TRANSPOSE4_PS(block[g][0], block[g][1], block[g][2], block[g][3]);
        }

        __m128 zAtStart[groups];
        for (int g = 0; g < numGroups; ++g)
            zAtStart[g] = zv[g];
        const __m128 zLowAtStart = zLow, zHighAtStart = zHigh;

        __m128 finite = _mm_setzero_ps(); // stays 0 while every result is finite, NaN once one is not
        for (int step = 0; step < 4; ++step)
        {
            if constexpr (numGroups == 1)
            {
                const __m128 e = block[0][step];
                const __m128 eHigh = _mm_movehl_ps(e, e);
                zLow = _mm_cvtpd_ps(_mm_add_pd(_mm_mul_pd(keepLow, _mm_cvtps_pd(e)),
                                               _mm_cvtps_pd(_mm_mul_ps(cLow, zLow))));
                zHigh = _mm_cvtpd_ps(_mm_add_pd(_mm_mul_pd(keepHigh, _mm_cvtps_pd(eHigh)),
                                                _mm_cvtps_pd(_mm_mul_ps(cHigh, zHigh))));
                const __m128 out = _mm_sub_ps(e, _mm_movelh_ps(zLow, zHigh));
                finite = _mm_add_ps(finite, _mm_sub_ps(out, out));
                block[0][step] = out;
            }
            else
            {
                for (int g = 0; g < numGroups; ++g)
                {
                    const __m128 e = block[g][step];
                    zv[g] = narrowTracked(keep[g] * widenTracked(e) + widenTracked(_mm_mul_ps(cv[g], zv[g])));
                    const __m128 out = _mm_sub_ps(e, zv[g]);
                    finite = _mm_add_ps(finite, _mm_sub_ps(out, out));
                    block[g][step] = out;
                }
            }
        }

        if (_mm_movemask_ps(_mm_cmpunord_ps(finite, finite)) != 0)
        {
            for (int g = 0; g < numGroups; ++g)
                zv[g] = zAtStart[g];
            zLow = zLowAtStart;
            zHigh = zHighAtStart;
            break;
        }

        for (int g = 0; g < numGroups; ++g)
        {
            _MM_TRANSPOSE4_PS(block[g][0], block[g][1], block[g][2], block[g][3]);
            for (int k = 0; k < 4; ++k)
            {
                const int tracker = 4 * g + k;
                if (tracker >= numTrackers)
                    continue;
                if constexpr (blend)
                {
                    double* target = samples[tracker] + i;
                    storeTracked(target, widenTracked(_mm_mul_ps(_mm_set1_ps(plus4dB), block[g][k])) +
                                             loadTracked(target) * splatTracked(dryWeights[tracker]));
                }
                else
                {
                    _mm_storeu_ps(rows[tracker] + i, block[g][k]);
                }
            }
        }
    }

    if constexpr (numGroups == 1)
        zv[0] = _mm_movelh_ps(zLow, zHigh);
    for (int g = 0; g < numGroups; ++g)
        _mm_store_ps(z + 4 * g, zv[g]);
    for (int k = 0; k < numTrackers; ++k)
    {
        for (int j = i; j < count; ++j)
        {
            const float out = removeTrackedDcOnce(rows[k][j], c[k], z[k]);
            if constexpr (blend)
                samples[k][j] = static_cast<double>(plus4dB * out) + dryWeights[k] * samples[k][j];
            else
                rows[k][j] = out;
        }
        states[k] = z[k];
    }
}

// Only as many groups of four as there are trackers: a stage on its own (the first and last steps of the
// section's pipeline, and all of a short block) then costs half the work of eight.
template <bool blend>
void trackDc(float* const* values, const float* coefficients, float* states, int numTrackers, int count,
             double* const* samples, const double* dryWeights, float plus4dB) noexcept
{
    if (numTrackers <= 4)
        trackDcInGroups<blend, 1>(values, coefficients, states, numTrackers, count, samples, dryWeights, plus4dB);
    else
        trackDcInGroups<blend, 2>(values, coefficients, states, numTrackers, count, samples, dryWeights, plus4dB);
}

void removeDcArray(float* const* values, const float* coefficients, float* states, int numTrackers,
                   int count) noexcept
{
    trackDc<false>(values, coefficients, states, numTrackers, count, nullptr, nullptr, 0.0f);
}

void removeDcAndBlendArray(float* const* values, const float* coefficients, float* states, int numTrackers,
                           int count, double* const* samples, const double* dryWeights,
                           float plus4dB) noexcept
{
    trackDc<true>(values, coefficients, states, numTrackers, count, samples, dryWeights, plus4dB);
}

constexpr SaturationKernels kernelTable{&sineArray,       &sineFoldArray, &sineBlendArray,
                                        &cubicStageArray, &removeDcArray, &removeDcAndBlendArray};
} // namespace

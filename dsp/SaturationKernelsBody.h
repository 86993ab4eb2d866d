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
#include <cstdint>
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
inline Ints shiftLeft(Ints a, int bits) noexcept
{
    return {_mm256_slli_epi32(a.v, bits)};
}
inline IntMask isBelow(Ints a, int b) noexcept
{
    return {_mm256_cmplt_epi32_mask(a.v, _mm256_set1_epi32(b))};
}
inline int laneBits(IntMask m) noexcept
{
    return m.v;
}
// Whether every lane lies in [low, low + span), as unsigned integers.
inline bool allWithin(Ints a, int low, int span) noexcept
{
    return _mm256_cmplt_epu32_mask(_mm256_sub_epi32(a.v, _mm256_set1_epi32(low)), _mm256_set1_epi32(span)) ==
           0xff;
}
// a where the lane's integer has its sign bit set, else b.
inline Doubles selectBySign(Ints signs, Doubles a, Doubles b) noexcept
{
    return {_mm512_mask_blend_pd(_mm256_movepi32_mask(signs.v), b.v, a.v)};
}
inline Floats min(Floats a, Floats b) noexcept
{
    return {_mm256_min_ps(a.v, b.v)};
}
inline Floats max(Floats a, Floats b) noexcept
{
    return {_mm256_max_ps(a.v, b.v)};
}
// a with its sign flipped in the lanes whose integer has its sign bit set.
inline Floats flipSigns(Floats a, Ints signs) noexcept
{
    return {_mm256_xor_ps(a.v, _mm256_castsi256_ps(_mm256_and_si256(signs.v, _mm256_set1_epi32(INT32_MIN))))};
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
// a where the lane's integer has its sign bit set, else b: the blend reads only the sign bit of each
// double's lane, which the widening copies from the integer's.
inline Doubles selectBySign(Ints signs, Doubles a, Doubles b) noexcept
{
    return select(widenMask(signs), a, b);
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
// a where the lane's integer has its sign bit set, else b.
inline Doubles selectBySign(Ints signs, Doubles a, Doubles b) noexcept
{
    return select(widenMask({_mm_srai_epi32(signs.v, 31)}), a, b);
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
inline Ints shiftLeft(Ints a, int bits) noexcept
{
    return {_mm_slli_epi32(a.v, bits)};
}
// Whether every lane lies in [low, low + span), as unsigned integers: flipping the sign bit turns the
// unsigned order into the signed one that the comparison knows.
inline bool allWithin(Ints a, int low, int span) noexcept
{
    const auto shifted =
        _mm_add_epi32(a.v, _mm_set1_epi32(static_cast<int>(0x80000000u - static_cast<unsigned>(low))));
    return _mm_movemask_ps(_mm_castsi128_ps(_mm_cmplt_epi32(shifted, _mm_set1_epi32(INT32_MIN + span)))) ==
           0xf;
}
inline Floats min(Floats a, Floats b) noexcept
{
    return {_mm_min_ps(a.v, b.v)};
}
inline Floats max(Floats a, Floats b) noexcept
{
    return {_mm_max_ps(a.v, b.v)};
}
// a with its sign flipped in the lanes whose integer has its sign bit set.
inline Floats flipSigns(Floats a, Ints signs) noexcept
{
    return {_mm_xor_ps(a.v, _mm_castsi128_ps(_mm_and_si128(signs.v, _mm_set1_epi32(INT32_MIN))))};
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

inline Floats splatLike(Floats, float x) noexcept
{
    return splat(x);
}

// Two groups' floats in one register, where the build has registers twice the width of a group's floats
// (eight floats in the AVX2 build, sixteen in the AVX-512 one): the folds between the sines are float
// work alone, lane by lane, so two groups take one instruction a step, with the same operations per lane.
#if defined(__AVX512F__)
#define ZELK_PAIRS_GROUPS 1
struct FloatPair
{
    __m512 v;
};

inline FloatPair pairOf(Floats low, Floats high) noexcept
{
    return {_mm512_insertf32x8(_mm512_castps256_ps512(low.v), high.v, 1)};
}
inline Floats lowOf(FloatPair a) noexcept
{
    return {_mm512_castps512_ps256(a.v)};
}
inline Floats highOf(FloatPair a) noexcept
{
    return {_mm512_extractf32x8_ps(a.v, 1)};
}
inline FloatPair operator+(FloatPair a, FloatPair b) noexcept
{
    return {_mm512_add_ps(a.v, b.v)};
}
inline FloatPair operator-(FloatPair a, FloatPair b) noexcept
{
    return {_mm512_sub_ps(a.v, b.v)};
}
inline FloatPair operator*(FloatPair a, FloatPair b) noexcept
{
    return {_mm512_mul_ps(a.v, b.v)};
}
inline FloatPair absolute(FloatPair a) noexcept
{
    return {_mm512_castsi512_ps(_mm512_and_si512(_mm512_castps_si512(a.v), _mm512_set1_epi32(0x7fffffff)))};
}
inline FloatPair splatLike(FloatPair, float x) noexcept
{
    return {_mm512_set1_ps(x)};
}
#elif defined(__AVX2__)
#define ZELK_PAIRS_GROUPS 1
struct FloatPair
{
    __m256 v;
};

inline FloatPair pairOf(Floats low, Floats high) noexcept
{
    return {_mm256_set_m128(high.v, low.v)};
}
inline Floats lowOf(FloatPair a) noexcept
{
    return {_mm256_castps256_ps128(a.v)};
}
inline Floats highOf(FloatPair a) noexcept
{
    return {_mm256_extractf128_ps(a.v, 1)};
}
inline FloatPair operator+(FloatPair a, FloatPair b) noexcept
{
    return {_mm256_add_ps(a.v, b.v)};
}
inline FloatPair operator-(FloatPair a, FloatPair b) noexcept
{
    return {_mm256_sub_ps(a.v, b.v)};
}
inline FloatPair operator*(FloatPair a, FloatPair b) noexcept
{
    return {_mm256_mul_ps(a.v, b.v)};
}
inline FloatPair absolute(FloatPair a) noexcept
{
    return {_mm256_and_ps(a.v, _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff)))};
}
inline FloatPair splatLike(FloatPair, float x) noexcept
{
    return {_mm256_set1_ps(x)};
}
#else
#define ZELK_PAIRS_GROUPS 0
#endif

inline Doubles operator*(Doubles a, double b) noexcept
{
    return a * splat(b);
}

constexpr int identityLimitBits = 0x39800000; // 2^-12
constexpr int vectorLimitBits = 0x42f00000;   // 120, where glibc changes its argument reduction
// pi/4 rounded up to a float: every float below it in magnitude lies below pi/4, where the quadrant is 0.
constexpr int quadrantZeroLimitBits = 0x3f490fdb;

namespace sine_constants
{
constexpr double twoOverPiScaled = 0x1.45f306dc9c883p+23; // 2/pi * 2^24: the quadrant lands in bits 24..31
constexpr double piOver2 = 0x1.921fb54442d18p0;
constexpr double c0 = 1.0, c1 = -0x1.ffffffd0c621cp-2, c2 = 0x1.55553e1068f19p-5, c3 = -0x1.6c087e89a359dp-10,
                 c4 = 0x1.99343027bf8c3p-16;
constexpr double s1 = -0x1.555545995a603p-3, s2 = 0x1.1107605230bc4p-7, s3 = -0x1.994eb3774cf24p-13;
} // namespace sine_constants

// The degree-7 sine polynomial of a reduced argument r, given r2 = r * r.
inline Doubles sinePolynomial(Doubles r, Doubles r2) noexcept
{
    using namespace sine_constants;
    const Doubles r3 = r2 * r;
    const Doubles sineTail = mulAdd(r2, splat(s3), splat(s2));
    const Doubles r7 = r3 * r2;
    const Doubles sineHead = mulAdd(r3, splat(s1), r);
    return mulAdd(sineTail, r7, sineHead);
}

// The sine of lanes that all lie in [2^-12, pi/4) in magnitude (see sineOfLanes).
inline Floats quadrantZeroSine(Floats input) noexcept
{
    const Doubles x = widen(input);
    return narrow(sinePolynomial(x, x * x));
}

// sineOfLanes (below) past its shortest path, right for every lane; magnitudeBits are the input's bits
// without the sign.
template <bool mayBeLarge> inline Floats reducedSine(Floats input, Ints magnitudeBits) noexcept
{
    using namespace sine_constants;
    const Doubles x = widen(input);

    // Truncated toward zero, then rounded by the added half, as glibc forms the quadrant.
    const Ints quadrant = shiftRight(truncateToInts(x * twoOverPiScaled) + 0x800000, 24);
    const Doubles r = negatedMulAdd(toDoubles(quadrant), splat(piOver2), x);
    const Doubles r2 = r * r;

    const Doubles sine = sinePolynomial(r, r2);

    const Doubles r4 = r2 * r2;
    const Doubles cosineTail = mulAdd(r2, splat(c4), splat(c3));
    const Doubles cosineHead = mulAdd(r2, splat(c1), splat(c0));
    const Doubles r6 = r4 * r2;
    const Doubles cosine = mulAdd(r4, splat(c2), cosineHead);
    const Doubles cosineSum = mulAdd(cosineTail, r6, cosine);

    // The quadrant's lowest bit picks the cosine, the next one negates; each shifted into the sign bit,
    // which the blend reads and the negation flips. Negating after the rounding to float gives the same
    // bits, since rounding to nearest is symmetric.
    Floats narrowed = narrow(selectBySign(shiftLeft(quadrant, 31), cosineSum, sine));
    narrowed = flipSigns(narrowed, shiftLeft(quadrant, 30));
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

// Sine of a group of floats, the C library's way (glibc's sinf on x86-64, whose constants and order of
// operations these are): the argument reduced by the nearest multiple of pi/2 in double, then a
// degree-7 sine or degree-8 cosine polynomial, rounded once to float. The AVX2 build fuses the
// multiply-adds that glibc's FMA build fuses; the baseline build rounds them apart, as glibc's SSE2
// build does. So each build gives the library's own results bit for bit, within 0.561 ulp of the exact
// sine. Inputs from 120 up (and NaN, infinities) go to the library itself; below 2^-12 the sine of a
// float is the float.
//
// Where every lane lies in [2^-12, pi/4) in magnitude (nearly every group the curves see at ordinary
// levels), the quadrant is 0 and the reduced argument is the input itself (x - 0 * pi/2 is exact), so
// the sine polynomial alone, with the same operations in the same order, gives the same bits.
//
// Without mayBeLarge the caller knows every input lies below 120 in magnitude or is NaN (which comes out
// as NaN either way), and the check for the library's range is left out.
template <bool mayBeLarge = true> inline Floats sineOfLanes(Floats input) noexcept
{
    const Ints magnitudeBits = bitsOf(input) & 0x7fffffff;
    if (allWithin(magnitudeBits, identityLimitBits, quadrantZeroLimitBits - identityLimitBits))
        return quadrantZeroSine(input);
    return reducedSine<mayBeLarge>(input, magnitudeBits);
}

// The arguments of the second and third sine and the final fold, as the per-sample curve forms them.
// Of one group's floats or of a pair's.
template <typename F> inline F secondSineArgument(F s) noexcept
{
    auto s8 = s * s;
    s8 = s8 * s;
    s8 = s8 * s;
    s8 = s8 * s;
    s8 = s8 * s;
    s8 = s8 * s;
    s8 = s8 * s;
    return (absolute(s8) + s) - splatLike(s, 0.1f);
}

template <typename F> inline F thirdSineArgument(F s) noexcept
{
    const auto s4 = ((s * s) * s) * s;
    return (absolute(s4) + s) - splatLike(s, 0.1f);
}

template <typename F> inline F finalFold(F s) noexcept
{
    return (absolute(s * s) + s) - splatLike(s, 0.1f);
}

#if ZELK_PAIRS_GROUPS
// The lanes of a pair that lie in [2^-12, pi/4) in magnitude, where sineOfLanes takes its shortest path:
// bit k for lane k, the low group's lanes first. One test for two groups.
constexpr int groupLanes = (1 << lanes) - 1;
constexpr int pairLanes = (1 << (2 * lanes)) - 1;

inline int quadrantZeroLanes(FloatPair a) noexcept
{
    constexpr int span = quadrantZeroLimitBits - identityLimitBits;
#if defined(__AVX512F__)
    const __m512i magnitude = _mm512_and_si512(_mm512_castps_si512(a.v), _mm512_set1_epi32(0x7fffffff));
    return _mm512_cmplt_epu32_mask(_mm512_sub_epi32(magnitude, _mm512_set1_epi32(identityLimitBits)),
                                   _mm512_set1_epi32(span));
#else
    // As allWithin: flipping the sign bit turns the unsigned order into the signed one.
    const __m256i magnitude = _mm256_and_si256(_mm256_castps_si256(a.v), _mm256_set1_epi32(0x7fffffff));
    const __m256i shifted = _mm256_add_epi32(
        magnitude,
        _mm256_set1_epi32(static_cast<int>(0x80000000u - static_cast<unsigned>(identityLimitBits))));
    return _mm256_movemask_ps(
        _mm256_castsi256_ps(_mm256_cmpgt_epi32(_mm256_set1_epi32(INT32_MIN + span), shifted)));
#endif
}

// sineOfLanes of one group of a pair whose lanes quadrantZeroLanes has tested already.
template <bool mayBeLarge> inline Floats sineOfTested(Floats input, bool allQuadrantZero) noexcept
{
    return allQuadrantZero ? quadrantZeroSine(input)
                           : reducedSine<mayBeLarge>(input, bitsOf(input) & 0x7fffffff);
}
#endif

// s[g] = fold(sine of s[g]) for the first `size` groups, one step of the sine fold across them. Where the
// build pairs groups, two at a time: one test of the shortest path for both, and the fold on the pair.
template <bool mayBeLarge, typename Fold>
inline void sineAndFoldGroups(Floats* s, int size, Fold&& fold) noexcept
{
    int g = 0;
#if ZELK_PAIRS_GROUPS
    for (; g + 2 <= size; g += 2)
    {
        const Floats low = s[g];
        const Floats high = s[g + 1];
        const int fast = quadrantZeroLanes(pairOf(low, high));
        const FloatPair sines = fast == pairLanes
                                    ? pairOf(quadrantZeroSine(low), quadrantZeroSine(high))
                                    : pairOf(sineOfTested<mayBeLarge>(low, (fast & groupLanes) == groupLanes),
                                             sineOfTested<mayBeLarge>(high, (fast >> lanes) == groupLanes));
        const FloatPair folded = fold(sines);
        s[g] = lowOf(folded);
        s[g + 1] = highOf(folded);
    }
#endif
    for (; g < size; ++g)
        s[g] = fold(sineOfLanes<mayBeLarge>(s[g]));
}

// x / 3 correctly rounded, for x the square of a float in [-1, 1] (every such square tested). A division
// is slow (one every several cycles, on one port). Where multiply-adds fuse: with 1/3 split into a float
// part and the double nearest the rest, x times the float part is exact (24 bits times 24), so one fused
// multiply-add of the rest gives x / 3 within 2^-78 of itself, rounded once. A quotient of a 24-bit x by
// 3 that is not a double lies at least 2^-55 of itself from the middle between two doubles, so that is
// the correctly rounded quotient. Without fused multiply-adds the same takes two products and a sum on
// two halves of the lanes, which measured slower than the division there.
inline Doubles divideByThree(Doubles x) noexcept
{
#if defined(__FMA__)
    constexpr double thirdHead = 0x1.555556p-2;          // 1/3 rounded to a float
    constexpr double thirdTail = -0x1.5555555555555p-27; // 1/3 - thirdHead rounded to a double
    return mulAdd(x, splat(thirdTail), x * thirdHead);
#else
    return x / splat(3.0);
#endif
}

inline Floats softClip(Floats b) noexcept
{
    const Doubles square = widen(b * b);
    return narrow((splat(1.0) - divideByThree(square)) * (widen(b) * 1.5));
}

// The clamp of the per-sample curve, NaN going to -1 as there: the maximum gives its second operand
// where the first is NaN.
inline Floats clampUnit(Floats u) noexcept
{
    return min(max(u, splat(-1.0f)), splat(1.0f));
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
    forEachGroup(e, count, secondSineArgument<Floats>);
    forEachGroup(e, count, sineOfLanes<false>);
    forEachGroup(e, count, thirdSineArgument<Floats>);
    forEachGroup(e, count, sineOfLanes<false>);
    forEachGroup(e, count, finalFold<Floats>);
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
            store(clipped + i, clampUnit(narrow(load(chunk + i) * drive)));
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
// The vector step leaves out the restart, which only a state that is not finite needs: a block whose
// states end up not all finite (or, where multiply-adds fuse, whose fused step parted from the exact one)
// is thrown away and everything from its start runs the exact step instead.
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

// Whether a run of tracker steps must be thrown away for the exact step: a state was not finite (finite
// is NaN in its lane, see TrackerLanes::finite), or the fused step's result differed from the exact one in
// some bit (mismatch).
inline bool needsExactSteps(__m128 finite, __m128 mismatch) noexcept
{
    const __m128i mismatchBits = _mm_castps_si128(mismatch);
    return _mm_movemask_ps(_mm_cmpunord_ps(finite, finite)) != 0 ||
           _mm_movemask_epi8(_mm_cmpeq_epi32(mismatchBits, _mm_setzero_si128())) != 0xffff;
}

// The states of up to eight trackers in groups of four lanes, stepped together. A single group runs as two
// chains of two lanes in the low halves of 128-bit registers: each step waits on the one before, and
// widening two floats and narrowing two doubles take fewer cycles than four. The operations per lane are
// the same.
template <int numGroups> struct TrackerLanes
{
    static constexpr auto groupCount = static_cast<std::size_t>(numGroups);

    // Lanes 4g .. 4g + 3 of the arrays are group g.
    void load(const float* coefficients, const float* states) noexcept
    {
        for (std::size_t g = 0; g < groupCount; ++g)
        {
            c[g] = _mm_loadu_ps(coefficients + 4 * g);
            z[g] = _mm_loadu_ps(states + 4 * g);
            keep[g] = oneMinus(widenTracked(c[g]));
            keepSingle[g] = _mm_sub_ps(_mm_set1_ps(1.0f), c[g]);
        }
        if constexpr (numGroups == 1)
        {
            const __m128d one = _mm_set1_pd(1.0);
            cLow = c[0];
            cHigh = _mm_movehl_ps(c[0], c[0]);
            keepLow = _mm_sub_pd(one, _mm_cvtps_pd(cLow));
            keepHigh = _mm_sub_pd(one, _mm_cvtps_pd(cHigh));
            zLow = z[0];
            zHigh = _mm_movehl_ps(z[0], z[0]);
        }
    }

    void storeStates(float* states) noexcept
    {
        if constexpr (numGroups == 1)
            z[0] = _mm_movelh_ps(zLow, zHigh);
        for (std::size_t g = 0; g < groupCount; ++g)
            _mm_storeu_ps(states + 4 * g, z[g]);
    }

    // One step of every lane: e[g] holds group g's curve values and takes its results. The step leaves
    // out the restart after a non-finite value.
    void step(__m128* e) noexcept
    {
        if constexpr (numGroups == 1)
        {
            const __m128 eHigh = _mm_movehl_ps(e[0], e[0]);
            zLow = _mm_cvtpd_ps(
                _mm_add_pd(_mm_mul_pd(keepLow, _mm_cvtps_pd(e[0])), _mm_cvtps_pd(_mm_mul_ps(cLow, zLow))));
            zHigh = _mm_cvtpd_ps(_mm_add_pd(_mm_mul_pd(keepHigh, _mm_cvtps_pd(eHigh)),
                                            _mm_cvtps_pd(_mm_mul_ps(cHigh, zHigh))));
            e[0] = _mm_sub_ps(e[0], _mm_movelh_ps(zLow, zHigh));
        }
        else
        {
            for (std::size_t g = 0; g < groupCount; ++g)
            {
                z[g] = narrowTracked(keep[g] * widenTracked(e[g]) + widenTracked(_mm_mul_ps(c[g], z[g])));
                e[g] = _mm_sub_ps(e[g], z[g]);
            }
        }
    }

#if defined(__FMA__)
    // The same step with the sum rounded once, by a multiply-add fused in single precision: (1 - c) e is
    // exact either way (1 - c is a float for c from 0.5 up), so this differs from the exact step, which
    // rounds the sum to double first, only where that first rounding carries the sum across the middle
    // between two floats: about once in 2^29 steps. It waits on half as many operations as the exact step.
    // The exact step's result is formed alongside, off the chain the next step waits on; mismatch takes
    // the bits where the two differ. All groups' lanes run as groups of four here, whose only waits are
    // the product and the multiply-add.
    void stepFused(__m128* e, __m128& mismatch) noexcept
    {
        for (std::size_t g = 0; g < groupCount; ++g)
        {
            const __m128 product = _mm_mul_ps(c[g], z[g]);
            const __m128 next = _mm_fmadd_ps(keepSingle[g], e[g], product);
            const __m128 exact = narrowTracked(keep[g] * widenTracked(e[g]) + widenTracked(product));
            mismatch = _mm_or_ps(mismatch, _mm_xor_ps(exact, next));
            z[g] = next;
            e[g] = _mm_sub_ps(e[g], next);
        }
        // The two-lane chains of step() follow, off this chain.
        if constexpr (numGroups == 1)
        {
            zLow = z[0];
            zHigh = _mm_movehl_ps(z[0], z[0]);
        }
    }
#endif

    // NaN in the lanes whose state is not finite, 0 elsewhere. The vector steps part from the exact one
    // only where it restarts, after a state that is not finite, and such a state stays so at every later
    // step of the vector steps (NaN, or infinite times c plus a finite value or the same infinity; infinity
    // times c = 0 and opposite infinities give NaN; a curve value that is not finite makes the state so).
    // So the states at the end of a run tell whether any step of it needed the restart.
    __m128 finite() const noexcept
    {
        __m128 sum = _mm_setzero_ps();
        if constexpr (numGroups == 1)
        {
            const __m128 states = _mm_movelh_ps(zLow, zHigh);
            sum = _mm_sub_ps(states, states);
        }
        else
        {
            for (std::size_t g = 0; g < groupCount; ++g)
                sum = _mm_add_ps(sum, _mm_sub_ps(z[g], z[g]));
        }
        return sum;
    }

    __m128 c[groupCount], z[groupCount], keepSingle[groupCount];
    TrackerDoubles keep[groupCount];
    __m128 cLow, cHigh, zLow, zHigh;
    __m128d keepLow, keepHigh;
};

// With blend, each tracker's results go straight into its samples as sineBlend puts them there, and its
// array of curve values is left as it was.
template <bool blend, int numGroups>
void trackDcInGroups(float* const* values, const float* coefficients, float* states, int numTrackers,
                     int count, double* const* samples, const double* dryWeights, float plus4dB) noexcept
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

    TrackerLanes<numGroups> trackers;
    trackers.load(c, z);

    int i = 0;
    for (; i + 4 <= count; i += 4)
    {
        // block[k][g]: sample i + k of group g's trackers.
        __m128 block[4][groups];
        for (std::size_t g = 0; g < groups; ++g)
        {
            __m128 in[4];
            for (std::size_t k = 0; k < 4; ++k)
                in[k] = _mm_loadu_ps(rows[4 * g + k] + i);
            _MM_TRANSPOSE4_PS(in[0], in[1], in[2], in[3]);
            for (std::size_t k = 0; k < 4; ++k)
                block[k][g] = in[k];
        }

        const auto atStart = trackers;
        __m128 mismatch = _mm_setzero_ps();
        for (auto& sample : block)
        {
#if defined(__FMA__)
            trackers.stepFused(sample, mismatch);
#else
            trackers.step(sample);
#endif
        }

        if (needsExactSteps(trackers.finite(), mismatch))
        {
            trackers = atStart;
            break;
        }

        for (std::size_t g = 0; g < groups; ++g)
        {
            __m128 out[4] = {block[0][g], block[1][g], block[2][g], block[3][g]};
            _MM_TRANSPOSE4_PS(out[0], out[1], out[2], out[3]);
            for (std::size_t k = 0; k < 4; ++k)
            {
                const auto tracker = 4 * g + k;
                if (static_cast<int>(tracker) >= numTrackers)
                    continue;
                if constexpr (blend)
                {
                    double* target = samples[tracker] + i;
                    storeTracked(target, widenTracked(_mm_mul_ps(_mm_set1_ps(plus4dB), out[k])) +
                                             loadTracked(target) * splatTracked(dryWeights[tracker]));
                }
                else
                {
                    _mm_storeu_ps(rows[tracker] + i, out[k]);
                }
            }
        }
    }

    trackers.storeStates(z);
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
        trackDcInGroups<blend, 1>(values, coefficients, states, numTrackers, count, samples, dryWeights,
                                  plus4dB);
    else
        trackDcInGroups<blend, 2>(values, coefficients, states, numTrackers, count, samples, dryWeights,
                                  plus4dB);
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

// The whole section. Every DC tracker's next value waits on its last, and each level of sine stages
// (bias; pair A; network B2 and A2) waits on the level before, so the section runs as a pipeline over
// short stretches: at each step the bias stage takes a new stretch, the pair the stretch the bias stage
// finished sectionLag steps before, the network the one the pair finished sectionLag steps before that.
// All curve work of a step reads only what earlier steps finished, so it runs while the previous step's
// trackers wait on their recursions, and the trackers of all levels advance side by side. Short stretches
// keep the start and end of a block, where fewer levels run, short.
constexpr int sectionLag = 2;

// Samples a level takes at each step: a mono step has half the curves of a stereo one, so it takes
// longer stretches to keep as many independent chains of curve work at hand.
template <int numChannels> constexpr int sectionStretch = numChannels == 1 ? 16 : 8;
static_assert(sectionStretch<1> % lanes == 0 && sectionStretch<2> % lanes == 0);

struct SectionStretch
{
    int start = 0;
    int count = 0;
};

template <int stretch> inline SectionStretch sectionStretchAt(int index, int numSamples) noexcept
{
    if (index < 0)
        return {};
    const int start = index * stretch;
    const int count = numSamples - start < stretch ? numSamples - start : stretch;
    return {start, count > 0 ? count : 0};
}

template <int stretch> using StretchSamples = double[static_cast<std::size_t>(stretch)];

template <int stretch>
inline void loadStretch(const double* from, int count, StretchSamples<stretch>& to) noexcept
{
    if (count == stretch)
    {
        for (int i = 0; i < stretch; i += lanes)
            store(to + i, load(from + i));
        return;
    }
    for (int i = 0; i < stretch; ++i)
        to[i] = i < count ? from[i] : 0.0;
}

template <int stretch>
inline void storeStretch(const StretchSamples<stretch>& from, int count, double* to) noexcept
{
    if (count == stretch)
    {
        for (int i = 0; i < stretch; i += lanes)
            store(to + i, load(from + i));
        return;
    }
    for (int i = 0; i < count; ++i)
        to[i] = from[i];
}

// The curves of several stretches at once, step by step across all their groups of lanes: each group's
// steps form a long chain, and the groups' chains are independent, so the processor overlaps them.
constexpr int maxSectionGroups = 64 / lanes;

struct CurveBatch
{
    const double* inputs[maxSectionGroups];
    double drives[maxSectionGroups];
    int size = 0;

    template <int stretch> void add(const double* samples, double drive) noexcept
    {
        add(samples, stretch, drive);
    }

    void add(const double* samples, int length, double drive) noexcept
    {
        for (int i = 0; i < length; i += lanes)
        {
            inputs[size] = samples + i;
            drives[size++] = drive;
        }
    }
};

// sineFoldArray's steps; group g's curve values go to curves[g]. between() runs after each pass over the
// groups, so that work of its own waits in between independent curve work.
template <typename Between>
inline void foldBatch(const CurveBatch& batch, float* const* curves, Between&& between) noexcept
{
    Floats s[maxSectionGroups];
    for (int g = 0; g < batch.size; ++g)
        s[g] = narrow(load(batch.inputs[g]) * batch.drives[g]);
    between();
    sineAndFoldGroups<true>(s, batch.size, [](auto v) noexcept { return secondSineArgument(v); });
    between();
    sineAndFoldGroups<false>(s, batch.size, [](auto v) noexcept { return thirdSineArgument(v); });
    between();
    sineAndFoldGroups<false>(s, batch.size, [](auto v) noexcept { return finalFold(v); });
    for (int g = 0; g < batch.size; ++g)
        store(curves[g], s[g]);
    between();
}

// cubicStageArray's steps; group g's results go to outputs[g], which may be its input.
template <typename Between>
inline void cubicBatch(const CurveBatch& batch, double* const* outputs, float minus4dB,
                       const double* dryWeights, Between&& between) noexcept
{
    Floats clipped[maxSectionGroups];
    for (int g = 0; g < batch.size; ++g)
        clipped[g] = clampUnit(narrow(load(batch.inputs[g]) * batch.drives[g]));
    for (int pass = 0; pass < 3; ++pass)
    {
        between();
        for (int g = 0; g < batch.size; ++g)
            clipped[g] = softClip(clipped[g]);
    }
    for (int g = 0; g < batch.size; ++g)
        store(outputs[g], widen(clipped[g] * splat(minus4dB)) + load(batch.inputs[g]) * dryWeights[g]);
    between();
}

// One step's stretches and everything its levels work on, kept until the step's trackers are done.
template <int numChannels> struct SectionStep
{
    static constexpr int stretch = sectionStretch<numChannels>;
    static constexpr int numStages = 4;
    static constexpr int numTrackers = numStages * numChannels;

    static constexpr auto channelCount = static_cast<std::size_t>(numChannels);
    static constexpr auto trackerCount = static_cast<std::size_t>(numTrackers);

    SectionStretch first, second, third;
    alignas(64) StretchSamples<stretch> bias[channelCount], pair[channelCount], network[channelCount],
        viaB[channelCount], viaA[channelCount];
    alignas(64) float curves[trackerCount][static_cast<std::size_t>(stretch)] = {};

    SectionStretch stretchOf(int stage) const noexcept
    {
        return stage == 0 ? first : (stage == 1 ? second : third);
    }

    // The samples sine stage `stage`'s tracker on channel c blends into.
    double* blendTarget(int stage, int c) noexcept
    {
        return stage == 0 ? bias[c] : (stage == 1 ? pair[c] : (stage == 2 ? viaB[c] : viaA[c]));
    }

    // Every level that runs takes a whole stretch, so one tracker step serves all of them.
    bool isWhole() const noexcept
    {
        const auto whole = [](SectionStretch s) { return s.count == 0 || s.count == stretch; };
        return whole(first) && whole(second) && whole(third);
    }
};

// The curves of one step's levels that run: the cubic stages of the pair and the network (from the pair's
// and the network's stretches into the pair's and the network's two ways), then the sine stages of all
// levels (into each stage's curve values).
template <int numChannels> struct StepCurves
{
    static constexpr int stretch = sectionStretch<numChannels>;

    void gather(SectionStep<numChannels>& step, const SaturationKernels::Section& settings) noexcept
    {
        const auto addCubic = [&](const StretchSamples<stretch>& from, StretchSamples<stretch>& to, int stage)
        {
            for (int i = 0; i < stretch; i += lanes)
            {
                cubicOutputs[cubics.size + i / lanes] = to + i;
                cubicDryWeights[cubics.size + i / lanes] = settings.cubicDryWeights[stage];
            }
            cubics.add<stretch>(from, settings.cubicDrives[stage]);
        };
        for (int c = 0; c < numChannels; ++c)
        {
            if (step.second.count > 0)
                addCubic(step.pair[c], step.pair[c], 0);
            if (step.third.count > 0)
            {
                addCubic(step.network[c], step.viaB[c], 1);
                addCubic(step.network[c], step.viaA[c], 2);
            }
        }

        for (int stage = 0; stage < SectionStep<numChannels>::numStages; ++stage)
        {
            if (step.stretchOf(stage).count == 0)
                continue;
            for (int c = 0; c < numChannels; ++c)
            {
                for (int i = 0; i < stretch; i += lanes)
                    foldOutputs[folds.size + i / lanes] = step.curves[stage * numChannels + c] + i;
                folds.add<stretch>(step.blendTarget(stage, c), settings.sineDrives[stage]);
            }
        }
    }

    CurveBatch cubics;
    double* cubicOutputs[maxSectionGroups];
    double cubicDryWeights[maxSectionGroups];
    CurveBatch folds;
    float* foldOutputs[maxSectionGroups];
};

// The trackers of one step whose levels all take whole stretches, run one sample at a time while the next
// step's curves are worked out: lanes of trackers whose stage does not run in the step advance too, from
// finite values, but their states are not kept. The step's curve values are transposed in so that each
// tracker step sees one sample of every tracker. As in trackDcInGroups, a stretch whose states end up not
// all finite, or where the fused step parted from the exact one, is thrown away and runs the exact step.
template <int numChannels> class PendingTrackers
{
public:
    static constexpr int stretch = sectionStretch<numChannels>;
    static constexpr int numTrackers = SectionStep<numChannels>::numTrackers;
    static constexpr int numGroups = numTrackers / 4;
    static_assert(numTrackers % 4 == 0);
    static constexpr auto trackerCount = static_cast<std::size_t>(numTrackers);
    static constexpr auto groupCount = static_cast<std::size_t>(numGroups);
    static constexpr auto stretchCount = static_cast<std::size_t>(stretch);

    void start(SectionStep<numChannels>& step, const SaturationKernels::Section& settings) noexcept
    {
        pending = &step;
        nextSample = 0;
        trackers.load(settings.coefficients, settings.states);
        mismatch = _mm_setzero_ps();

        for (int block = 0; block < stretch; block += 4)
            for (int g = 0; g < numGroups; ++g)
            {
                __m128 rows[4];
                for (int k = 0; k < 4; ++k)
                    rows[k] = _mm_loadu_ps(step.curves[4 * g + k] + block);
                _MM_TRANSPOSE4_PS(rows[0], rows[1], rows[2], rows[3]);
                for (int k = 0; k < 4; ++k)
                    values[block + k][g] = rows[k];
            }
    }

    bool isPending() const noexcept { return pending != nullptr; }

    // One tracker step, if any remains.
    void advance() noexcept
    {
        if (pending == nullptr || nextSample == stretch)
            return;
#if defined(__FMA__)
        trackers.stepFused(values[nextSample++], mismatch);
#else
        trackers.step(values[nextSample++]);
#endif
    }

    // Runs what remains of the pending step's trackers and blends their results into its samples.
    template <typename Complete>
    void finish(SaturationKernels::Section& settings, Complete&& complete) noexcept
    {
        if (pending == nullptr)
            return;
        while (nextSample < stretch)
            advance();
        auto& step = *pending;
        pending = nullptr;

        if (needsExactSteps(trackers.finite(), mismatch))
        {
            alignas(64) float results[stretchCount];
            for (int t = 0; t < numTrackers; ++t)
            {
                const int stage = t / numChannels;
                auto state = settings.states[t];
                for (int i = 0; i < stretch; ++i)
                    results[i] = removeTrackedDcOnce(step.curves[t][i], settings.coefficients[t], state);
                if (step.stretchOf(stage).count > 0)
                {
                    settings.states[t] = state;
                    sineBlendArray(results, step.blendTarget(stage, t % numChannels), stretch,
                                   settings.plus4dB, settings.sineDryWeights[stage]);
                }
            }
        }
        else
        {
            alignas(16) float states[trackerCount];
            trackers.storeStates(states);
            for (int t = 0; t < numTrackers; ++t)
                if (step.stretchOf(t / numChannels).count > 0)
                    settings.states[t] = states[t];

            if constexpr (lanes == 4)
                blendTransposed(step, settings);
            else
                blendThroughArrays(step, settings);
        }
        complete(step);
    }

private:
    // Each tracker's results of four samples at a time (tracker, first sample, the four results), turned
    // from the groups' lanes back into the trackers' rows.
    template <typename Use> void forEachTransposedRow(Use&& use) const noexcept
    {
        for (int block = 0; block < stretch; block += 4)
            for (int g = 0; g < numGroups; ++g)
            {
                __m128 rows[4] = {values[block][g], values[block + 1][g], values[block + 2][g],
                                  values[block + 3][g]};
                _MM_TRANSPOSE4_PS(rows[0], rows[1], rows[2], rows[3]);
                for (int k = 0; k < 4; ++k)
                    use(4 * g + k, block, rows[k]);
            }
    }

    // The results of trackers whose stage runs, blended into its samples as sineBlend puts them there,
    // straight from each group of four samples as it is transposed back: where the section's groups have
    // four lanes, the blend takes as many instructions this way and saves the trip through memory.
    void blendTransposed(SectionStep<numChannels>& step, const SaturationKernels::Section& settings) noexcept
    {
        double* targets[trackerCount];
        TrackerDoubles dryWeights[trackerCount];
        for (int t = 0; t < numTrackers; ++t)
        {
            const int stage = t / numChannels;
            targets[t] = step.stretchOf(stage).count > 0 ? step.blendTarget(stage, t % numChannels) : nullptr;
            dryWeights[t] = splatTracked(settings.sineDryWeights[stage]);
        }

        const __m128 plus4dB = _mm_set1_ps(settings.plus4dB);
        forEachTransposedRow(
            [&](int t, int block, __m128 row)
            {
                if (targets[t] == nullptr)
                    return;
                double* const target = targets[t] + block;
                storeTracked(target,
                             widenTracked(_mm_mul_ps(plus4dB, row)) + loadTracked(target) * dryWeights[t]);
            });
    }

    // The same through each tracker's array of results, for sineBlend's wider registers.
    void blendThroughArrays(SectionStep<numChannels>& step,
                            const SaturationKernels::Section& settings) noexcept
    {
        alignas(64) float results[trackerCount][stretchCount];
        forEachTransposedRow([&](int t, int block, __m128 row) { _mm_store_ps(results[t] + block, row); });
        for (int t = 0; t < numTrackers; ++t)
        {
            const int stage = t / numChannels;
            if (step.stretchOf(stage).count > 0)
                sineBlendArray(results[t], step.blendTarget(stage, t % numChannels), stretch,
                               settings.plus4dB, settings.sineDryWeights[stage]);
        }
    }

    SectionStep<numChannels>* pending = nullptr;
    int nextSample = stretch;
    TrackerLanes<numGroups> trackers;
    __m128 mismatch;
    __m128 values[stretchCount][groupCount];
};

// One level over a span of up to two stretches at once, its trackers run straight after its curves: the
// bias stage's first two stretches before the pipeline fills, the network's last two after it drains.
// There the level runs on its own and leaves the processor little else to do, and one span of two waits
// out the curves' latency once instead of twice.
template <int numChannels, bool isNetwork>
void runLevelOverSpan(double* const* channels, SectionStretch span,
                      SaturationKernels::Section& settings) noexcept
{
    constexpr auto maxLength = static_cast<std::size_t>(2 * sectionStretch<numChannels>);
    constexpr int numSines = isNetwork ? 2 : 1;
    constexpr int firstSine = isNetwork ? 2 : 0;
    constexpr auto channelCount = static_cast<std::size_t>(numChannels);
    static_assert(numSines * numChannels * 2 * sectionStretch<numChannels> / lanes <= maxSectionGroups,
                  "a batch holds every curve of the span");
    const int length = (span.count + lanes - 1) / lanes * lanes;

    alignas(64) double samples[channelCount][maxLength];
    alignas(64) double via[2][channelCount][maxLength];
    alignas(64) float curves[2 * channelCount][maxLength];
    float* rows[2 * channelCount];
    float coefficients[2 * channelCount];
    float states[2 * channelCount];
    double* targets[2 * channelCount];
    double dryWeights[2 * channelCount];

    CurveBatch cubics, folds;
    double* cubicOutputs[maxSectionGroups];
    double cubicDryWeights[maxSectionGroups];
    float* foldOutputs[maxSectionGroups];
    for (int c = 0; c < numChannels; ++c)
    {
        int k = 0;
        for (; k + lanes <= span.count; k += lanes)
            store(samples[c] + k, load(channels[c] + span.start + k));
        for (; k < length; ++k)
            samples[c][k] = k < span.count ? channels[c][span.start + k] : 0.0;
        for (int sine = 0; sine < numSines; ++sine)
        {
            double* const curveInput = isNetwork ? via[sine][c] : samples[c];
            if (isNetwork)
            {
                for (int i = 0; i < length; i += lanes)
                {
                    cubicOutputs[cubics.size + i / lanes] = curveInput + i;
                    cubicDryWeights[cubics.size + i / lanes] = settings.cubicDryWeights[1 + sine];
                    foldOutputs[folds.size + i / lanes] = curves[sine * numChannels + c] + i;
                }
                cubics.add(samples[c], length, settings.cubicDrives[1 + sine]);
            }
            else
            {
                for (int i = 0; i < length; i += lanes)
                    foldOutputs[folds.size + i / lanes] = curves[c] + i;
            }
            folds.add(curveInput, length, settings.sineDrives[firstSine + sine]);

            const int row = sine * numChannels + c;
            const int tracker = (firstSine + sine) * numChannels + c;
            rows[row] = curves[row];
            coefficients[row] = settings.coefficients[tracker];
            states[row] = settings.states[tracker];
            targets[row] = curveInput;
            dryWeights[row] = settings.sineDryWeights[firstSine + sine];
        }
    }

    const auto nothingInBetween = [] {};
    cubicBatch(cubics, cubicOutputs, settings.minus4dB, cubicDryWeights, nothingInBetween);
    foldBatch(folds, foldOutputs, nothingInBetween);
    trackDc<true>(rows, coefficients, states, numSines * numChannels, span.count, targets, dryWeights,
                  settings.plus4dB);

    for (int sine = 0; sine < numSines; ++sine)
        for (int c = 0; c < numChannels; ++c)
            settings.states[(firstSine + sine) * numChannels + c] = states[sine * numChannels + c];
    for (int c = 0; c < numChannels; ++c)
    {
        double* const to = channels[c] + span.start;
        int i = 0;
        for (; i + lanes <= span.count; i += lanes)
            store(to + i, isNetwork ? ((load(via[0][c] + i) - load(via[1][c] + i)) + load(samples[c] + i)) *
                                          settings.networkGain
                                    : load(samples[c] + i));
        for (; i < span.count; ++i)
            to[i] = isNetwork ? ((via[0][c][i] - via[1][c][i]) + samples[c][i]) * settings.networkGain
                              : samples[c][i];
    }
}

template <int numChannels>
void runSection(double* const* channels, int numSamples, SaturationKernels::Section& settings) noexcept
{
    using Step = SectionStep<numChannels>;
    constexpr int stretch = Step::stretch;
    Step steps[2];
    PendingTrackers<numChannels> pending;

    // After a step's trackers: the pair's trim, the network's sum, and every level's stretch back in place.
    const auto complete = [&](Step& step)
    {
        for (int c = 0; c < numChannels; ++c)
        {
            if (step.first.count > 0)
                storeStretch<stretch>(step.bias[c], step.first.count, channels[c] + step.first.start);
            if (step.second.count > 0)
            {
                if (settings.trim != 1.0)
                    for (int i = 0; i < stretch; i += lanes)
                        store(step.pair[c] + i,
                              settings.trim == 0.0 ? splat(0.0) : load(step.pair[c] + i) * settings.trim);
                storeStretch<stretch>(step.pair[c], step.second.count, channels[c] + step.second.start);
            }
            if (step.third.count > 0)
            {
                for (int i = 0; i < stretch; i += lanes)
                    store(step.network[c] + i,
                          ((load(step.viaB[c] + i) - load(step.viaA[c] + i)) + load(step.network[c] + i)) *
                              settings.networkGain);
                storeStretch<stretch>(step.network[c], step.third.count, channels[c] + step.third.start);
            }
        }
    };
    const auto advancePending = [&pending]() { pending.advance(); };

    const int numStretches = (numSamples + stretch - 1) / stretch;
    // With two stretches or more, the bias stage's first two and the network's last two run as spans.
    const bool runsEnds = numStretches >= 2;
    if (runsEnds)
        runLevelOverSpan<numChannels, false>(
            channels, {0, numSamples < 2 * stretch ? numSamples : 2 * stretch}, settings);
    // Where every level runs, a step's curves are the same groups of the same buffers of steps[index & 1]:
    // gathered at the first such step of each, and only then, since a short block has none.
    StepCurves<numChannels> whole[2];
    bool gathered[2] = {false, false};

    const int lastIndex = numStretches + 2 * sectionLag - (runsEnds ? 2 : 0);
    for (int index = runsEnds ? 2 : 0; index < lastIndex; ++index)
    {
        Step& step = steps[index & 1];
        step.first = sectionStretchAt<stretch>(index, numSamples);
        step.second = sectionStretchAt<stretch>(index - sectionLag, numSamples);
        step.third = sectionStretchAt<stretch>(index - 2 * sectionLag, numSamples);

        for (int c = 0; c < numChannels; ++c)
        {
            if (step.first.count > 0)
                loadStretch<stretch>(channels[c] + step.first.start, step.first.count, step.bias[c]);
            if (step.second.count > 0)
                loadStretch<stretch>(channels[c] + step.second.start, step.second.count, step.pair[c]);
            if (step.third.count > 0)
                loadStretch<stretch>(channels[c] + step.third.start, step.third.count, step.network[c]);
        }

        StepCurves<numChannels> partial;
        const bool allLevels = step.first.count > 0 && step.second.count > 0 && step.third.count > 0;
        if (allLevels && !gathered[index & 1])
        {
            whole[index & 1].gather(step, settings);
            gathered[index & 1] = true;
        }
        if (!allLevels)
            partial.gather(step, settings);
        const auto& curves = allLevels ? whole[index & 1] : partial;
        cubicBatch(curves.cubics, curves.cubicOutputs, settings.minus4dB, curves.cubicDryWeights,
                   advancePending);
        foldBatch(curves.folds, curves.foldOutputs, advancePending);

        pending.finish(settings, complete);
        if (step.isWhole())
        {
            pending.start(step, settings);
            continue;
        }

        // Around a block's last, shorter stretch the levels take stretches of different lengths: their
        // trackers run now, those of equally long stretches together.
        const int counts[3] = {step.first.count, step.second.count, step.third.count};
        const int firstStage[3] = {0, 1, 2};
        const int numStagesOf[3] = {1, 1, 2};
        for (int level = 0; level < 3; ++level)
        {
            const int count = counts[level];
            if (count == 0 || (level > 0 && counts[0] == count) || (level > 1 && counts[1] == count))
                continue;

            float* rows[SaturationKernels::maxTrackers];
            float coefficients[SaturationKernels::maxTrackers];
            float states[SaturationKernels::maxTrackers];
            double* targets[SaturationKernels::maxTrackers];
            double dryWeights[SaturationKernels::maxTrackers];
            int trackerOf[SaturationKernels::maxTrackers];
            int numGrouped = 0;
            for (int other = level; other < 3; ++other)
            {
                if (counts[other] != count)
                    continue;
                for (int stage = firstStage[other]; stage < firstStage[other] + numStagesOf[other]; ++stage)
                    for (int c = 0; c < numChannels; ++c)
                    {
                        const int tracker = stage * numChannels + c;
                        rows[numGrouped] = step.curves[tracker];
                        coefficients[numGrouped] = settings.coefficients[tracker];
                        states[numGrouped] = settings.states[tracker];
                        targets[numGrouped] = step.blendTarget(stage, c);
                        dryWeights[numGrouped] = settings.sineDryWeights[stage];
                        trackerOf[numGrouped++] = tracker;
                    }
            }
            trackDc<true>(rows, coefficients, states, numGrouped, count, targets, dryWeights,
                          settings.plus4dB);
            for (int t = 0; t < numGrouped; ++t)
                settings.states[trackerOf[t]] = states[t];
        }
        complete(step);
    }
    pending.finish(settings, complete);
    if (runsEnds)
    {
        const int start = (numStretches - 2) * stretch;
        runLevelOverSpan<numChannels, true>(channels, {start, numSamples - start}, settings);
    }
}

void sectionArray(double* const* channels, int numChannels, int numSamples,
                  SaturationKernels::Section& settings) noexcept
{
    if (numChannels == 2)
        runSection<2>(channels, numSamples, settings);
    else if (numChannels == 1)
        runSection<1>(channels, numSamples, settings);
}

constexpr SaturationKernels kernelTable{&sineArray,       &sineFoldArray, &sineBlendArray,
                                        &cubicStageArray, &removeDcArray, &removeDcAndBlendArray,
                                        &sectionArray};
} // namespace

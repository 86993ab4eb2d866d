#include "processor/LevelDecibels.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define ZELK_LEVEL_DECIBELS_SSE2 1
#else
#define ZELK_LEVEL_DECIBELS_SSE2 0
#endif

double LevelDecibels::reference(double measure) noexcept
{
    // A measure that is no finite number (a NaN or Inf block from the host) reads as silence: a NaN level
    // would never be exceeded again and would leave a held meter stuck.
    if (!(measure > 0.0) || !std::isfinite(measure))
        return floorDb;

    return static_cast<double>(static_cast<float>(std::max(20.0 * std::log10(measure), floorDb)));
}

double LevelDecibels::lengthTerm(int numSamples) noexcept
{
    return 10.0 * std::log10(static_cast<double>(numSamples));
}

#if ZELK_LEVEL_DECIBELS_SSE2
namespace
{
constexpr double ln2 = 0x1.62e42fefa39efp-1;
constexpr double decibelsPerNeper = 0x1.15f2ced384f29p+3; // 20 / ln 10

// x = 2^k m with m in [sqrt(2)/2, sqrt(2)); m rounded to a multiple of 1/128 is c = j / 128, j from 90 to
// 181; m = c (1 + r) with |r| < 1/180, and ln x = k ln 2 + ln c + ln(1 + r).
struct Entry
{
    double reciprocal; // 1 / c
    double logarithm;  // ln c
};

constexpr int firstEntry = 64;
constexpr int numEntries = 128;

struct Table
{
    alignas(16) Entry entries[numEntries];

    Table() noexcept
    {
        for (int i = 0; i < numEntries; ++i)
        {
            const long double c = static_cast<long double>(firstEntry + i) / 128.0L;
            entries[i].reciprocal = static_cast<double>(1.0L / c);
            entries[i].logarithm = static_cast<double>(std::log(c));
        }
    }
};

const Table table;

// Adding it rounds a number in [0.5, 2) to a multiple of 1/128, and leaves 128 times the result in the low
// word of its bits.
constexpr double roundingShift = 0x1.8p45;

// ln x for two positive normal doubles.
__m128d lnPair(__m128d x) noexcept
{
    const __m128i bits = _mm_castpd_si128(x);
    // The high words of the two lanes in 32-bit lanes 0 and 1. Adding the distance from sqrt(2)/2's high
    // word to 1.0's moves mantissas from sqrt(2) on into the next exponent.
    __m128i high = _mm_shuffle_epi32(bits, _MM_SHUFFLE(3, 3, 3, 1));
    high = _mm_add_epi32(high, _mm_set1_epi32(0x3ff00000 - 0x3fe6a09e));
    const __m128i k = _mm_sub_epi32(_mm_srli_epi32(high, 20), _mm_set1_epi32(0x3ff));
    const __m128i mHigh =
        _mm_add_epi32(_mm_and_si128(high, _mm_set1_epi32(0x000fffff)), _mm_set1_epi32(0x3fe6a09e));
    const __m128d m = _mm_castsi128_pd(_mm_or_si128(_mm_and_si128(bits, _mm_set_epi32(0, -1, 0, -1)),
                                                    _mm_unpacklo_epi32(_mm_setzero_si128(), mHigh)));

    const __m128d shifted = _mm_add_pd(m, _mm_set1_pd(roundingShift));
    const __m128d c = _mm_sub_pd(shifted, _mm_set1_pd(roundingShift));
    const __m128i shiftedBits = _mm_castpd_si128(shifted);
    const int j0 = _mm_cvtsi128_si32(shiftedBits) - firstEntry;
    const int j1 = _mm_cvtsi128_si32(_mm_shuffle_epi32(shiftedBits, _MM_SHUFFLE(2, 2, 2, 2))) - firstEntry;
    const __m128d entry0 = _mm_load_pd(&table.entries[j0].reciprocal);
    const __m128d entry1 = _mm_load_pd(&table.entries[j1].reciprocal);

    // m - c is exact (c has 8 bits and lies within a factor of two of m); only the product rounds.
    const __m128d r = _mm_mul_pd(_mm_sub_pd(m, c), _mm_unpacklo_pd(entry0, entry1));
    const __m128d head =
        _mm_add_pd(_mm_mul_pd(_mm_cvtepi32_pd(k), _mm_set1_pd(ln2)), _mm_unpackhi_pd(entry0, entry1));

    // ln(1 + r) = r + r^2 (p1 + r^2 (p2 + r^2 p3)), p1 = -1/2 + r/3, p2 = -1/4 + r/5, p3 = -1/6 + r/7: the
    // series to r^7, whose first term left out is below 2^-60 |r|.
    const auto affine = [](__m128d a, __m128d b, double c0)
    { return _mm_add_pd(_mm_set1_pd(c0), _mm_mul_pd(a, b)); };
    const __m128d r2 = _mm_mul_pd(r, r);
    const __m128d p1 = affine(r, _mm_set1_pd(1.0 / 3.0), -0.5);
    const __m128d p2 = affine(r, _mm_set1_pd(0.2), -0.25);
    const __m128d p3 = affine(r, _mm_set1_pd(1.0 / 7.0), -1.0 / 6.0);
    const __m128d q = _mm_add_pd(p1, _mm_mul_pd(r2, _mm_add_pd(p2, _mm_mul_pd(r2, p3))));
    const __m128d log1p = _mm_add_pd(r, _mm_mul_pd(r2, q));
    return _mm_add_pd(head, log1p);
}

// Lanes of x at least `smallest` and at most the largest double; false for NaN too.
__m128d lanesAtLeast(__m128d x, double smallest) noexcept
{
    return _mm_and_pd(_mm_cmpge_pd(x, _mm_set1_pd(smallest)), _mm_cmple_pd(x, _mm_set1_pd(DBL_MAX)));
}

struct Levels
{
    std::array<double, 2> db;
    int undecided; // bit 0 and 1: the lanes the library must decide
};

// scale ln x - offset, floored and rounded to float; lanes not measured read the floor.
Levels levelsOf(__m128d x, __m128d measured, double scale, double offset) noexcept
{
    // Lanes that are not measured take 1, whose logarithm is harmless.
    const __m128d safe = _mm_or_pd(_mm_and_pd(measured, x), _mm_andnot_pd(measured, _mm_set1_pd(1.0)));
    const __m128d db = _mm_sub_pd(_mm_mul_pd(lnPair(safe), _mm_set1_pd(scale)), _mm_set1_pd(offset));

    // Rounding to float and the floor are monotonic: where both ends of the window give one float, every
    // value in between does.
    const __m128d magnitude = _mm_andnot_pd(_mm_set1_pd(-0.0), db);
    const __m128d reach =
        _mm_add_pd(_mm_mul_pd(magnitude, _mm_set1_pd(LevelDecibels::window)),
                   _mm_set1_pd(LevelDecibels::windowDb + LevelDecibels::window * std::abs(offset)));
    const __m128d floor = _mm_set1_pd(LevelDecibels::floorDb);
    const __m128 low = _mm_cvtpd_ps(_mm_max_pd(_mm_sub_pd(db, reach), floor));
    const __m128 high = _mm_cvtpd_ps(_mm_max_pd(_mm_add_pd(db, reach), floor));
    const int settled = _mm_movemask_ps(_mm_cmpeq_ps(low, high));

    Levels levels{};
    _mm_storeu_pd(levels.db.data(),
                  _mm_or_pd(_mm_and_pd(measured, _mm_cvtps_pd(low)), _mm_andnot_pd(measured, floor)));
    levels.undecided = _mm_movemask_pd(measured) & ~settled;
    return levels;
}
} // namespace

std::array<double, 2> LevelDecibels::approximate(double first, double second, double scale,
                                                 double offset) noexcept
{
    const __m128d db =
        _mm_sub_pd(_mm_mul_pd(lnPair(_mm_set_pd(second, first)), _mm_set1_pd(scale)), _mm_set1_pd(offset));
    std::array<double, 2> result{};
    _mm_storeu_pd(result.data(), db);
    return result;
}

std::array<double, 2> LevelDecibels::ofPeaks(double first, double second) noexcept
{
    const __m128d x = _mm_set_pd(second, first);
    auto levels = levelsOf(x, lanesAtLeast(x, smallestMeasured), decibelsPerNeper, 0.0);
    if ((levels.undecided & 1) != 0)
        levels.db[0] = reference(first);
    if ((levels.undecided & 2) != 0)
        levels.db[1] = reference(second);
    return levels.db;
}

std::array<double, 4> LevelDecibels::ofMeanSquares(const std::array<double, 4>& sums, int numSamples,
                                                   double lengthDb) noexcept
{
    if (numSamples <= 0)
        return {floorDb, floorDb, floorDb, floorDb};

    const double length = static_cast<double>(numSamples);
    // A mean square under smallestMeasured^2 is a level under -120 dB.
    const double smallestSum = smallestMeasured * smallestMeasured * length;
    const __m128d low = _mm_loadu_pd(sums.data());
    const __m128d high = _mm_loadu_pd(sums.data() + 2);
    const auto lowLevels = levelsOf(low, lanesAtLeast(low, smallestSum), 0.5 * decibelsPerNeper, lengthDb);
    const auto highLevels = levelsOf(high, lanesAtLeast(high, smallestSum), 0.5 * decibelsPerNeper, lengthDb);

    std::array<double, 4> levels{lowLevels.db[0], lowLevels.db[1], highLevels.db[0], highLevels.db[1]};
    const int undecided = lowLevels.undecided | (highLevels.undecided << 2);
    if (undecided != 0)
        for (size_t i = 0; i < 4; ++i)
            if ((undecided & (1 << i)) != 0)
                levels[i] = reference(std::sqrt(sums[i] / length));
    return levels;
}
#else
std::array<double, 2> LevelDecibels::approximate(double first, double second, double scale,
                                                 double offset) noexcept
{
    return {scale * std::log(first) - offset, scale * std::log(second) - offset};
}

std::array<double, 2> LevelDecibels::ofPeaks(double first, double second) noexcept
{
    return {reference(first), reference(second)};
}

std::array<double, 4> LevelDecibels::ofMeanSquares(const std::array<double, 4>& sums, int numSamples,
                                                   double) noexcept
{
    std::array<double, 4> levels{floorDb, floorDb, floorDb, floorDb};
    if (numSamples > 0)
        for (size_t i = 0; i < 4; ++i)
            levels[i] = reference(std::sqrt(sums[i] / static_cast<double>(numSamples)));
    return levels;
}
#endif

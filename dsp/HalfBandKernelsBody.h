// The body of the half-band oversampler's kernels, compiled once per instruction set
// (HalfBandKernelsBaseline.cpp, HalfBandKernelsAvx2.cpp, HalfBandKernelsAvx512.cpp); internal linkage
// only, so the builds never mix.

#include "dsp/HalfBandKernels.h"

#include <cstddef>
#include <cstring>
#include <immintrin.h>

namespace
{
// One register of doubles and the few operations the kernels need, for the build's widest registers.
#if defined(__AVX512F__)
using Vec = __m512d;
constexpr int width = 8;
inline Vec load(const double* p) noexcept
{
    return _mm512_loadu_pd(p);
}
inline void store(double* p, Vec v) noexcept
{
    _mm512_storeu_pd(p, v);
}
inline Vec splat(double x) noexcept
{
    return _mm512_set1_pd(x);
}
inline Vec zero() noexcept
{
    return _mm512_setzero_pd();
}
inline Vec add(Vec a, Vec b) noexcept
{
    return _mm512_add_pd(a, b);
}
inline Vec mul(Vec a, Vec b) noexcept
{
    return _mm512_mul_pd(a, b);
}
inline Vec mulAdd(Vec a, Vec b, Vec c) noexcept
{
    return _mm512_fmadd_pd(a, b, c);
}

// out[0 .. 16) = even[0], odd[0], even[1], odd[1], ...
inline void storeInterleaved(double* out, Vec even, Vec odd) noexcept
{
    const __m512i low = _mm512_set_epi64(11, 3, 10, 2, 9, 1, 8, 0);
    const __m512i high = _mm512_set_epi64(15, 7, 14, 6, 13, 5, 12, 4);
    store(out, _mm512_permutex2var_pd(even, low, odd));
    store(out + width, _mm512_permutex2var_pd(even, high, odd));
}

// The even and odd samples of in[0 .. 16).
inline void loadDeinterleaved(const double* in, Vec& even, Vec& odd) noexcept
{
    const __m512i evens = _mm512_set_epi64(14, 12, 10, 8, 6, 4, 2, 0);
    const __m512i odds = _mm512_set_epi64(15, 13, 11, 9, 7, 5, 3, 1);
    const Vec a = load(in);
    const Vec b = load(in + width);
    even = _mm512_permutex2var_pd(a, evens, b);
    odd = _mm512_permutex2var_pd(a, odds, b);
}
#elif defined(__AVX2__)
using Vec = __m256d;
constexpr int width = 4;
inline Vec load(const double* p) noexcept
{
    return _mm256_loadu_pd(p);
}
inline void store(double* p, Vec v) noexcept
{
    _mm256_storeu_pd(p, v);
}
inline Vec splat(double x) noexcept
{
    return _mm256_set1_pd(x);
}
inline Vec zero() noexcept
{
    return _mm256_setzero_pd();
}
inline Vec add(Vec a, Vec b) noexcept
{
    return _mm256_add_pd(a, b);
}
inline Vec mul(Vec a, Vec b) noexcept
{
    return _mm256_mul_pd(a, b);
}
inline Vec mulAdd(Vec a, Vec b, Vec c) noexcept
{
    return _mm256_fmadd_pd(a, b, c);
}

inline void storeInterleaved(double* out, Vec even, Vec odd) noexcept
{
    const Vec low = _mm256_unpacklo_pd(even, odd);  // e0 o0 e2 o2
    const Vec high = _mm256_unpackhi_pd(even, odd); // e1 o1 e3 o3
    store(out, _mm256_permute2f128_pd(low, high, 0x20));
    store(out + width, _mm256_permute2f128_pd(low, high, 0x31));
}

inline void loadDeinterleaved(const double* in, Vec& even, Vec& odd) noexcept
{
    const Vec a = load(in);
    const Vec b = load(in + width);
    const Vec front = _mm256_permute2f128_pd(a, b, 0x20); // u0 u1 u4 u5
    const Vec back = _mm256_permute2f128_pd(a, b, 0x31);  // u2 u3 u6 u7
    even = _mm256_unpacklo_pd(front, back);
    odd = _mm256_unpackhi_pd(front, back);
}
#else
using Vec = __m128d;
constexpr int width = 2;
inline Vec load(const double* p) noexcept
{
    return _mm_loadu_pd(p);
}
inline void store(double* p, Vec v) noexcept
{
    _mm_storeu_pd(p, v);
}
inline Vec splat(double x) noexcept
{
    return _mm_set1_pd(x);
}
inline Vec zero() noexcept
{
    return _mm_setzero_pd();
}
inline Vec add(Vec a, Vec b) noexcept
{
    return _mm_add_pd(a, b);
}
inline Vec mul(Vec a, Vec b) noexcept
{
    return _mm_mul_pd(a, b);
}
inline Vec mulAdd(Vec a, Vec b, Vec c) noexcept
{
    return _mm_add_pd(_mm_mul_pd(a, b), c);
}

inline void storeInterleaved(double* out, Vec even, Vec odd) noexcept
{
    store(out, _mm_unpacklo_pd(even, odd));
    store(out + width, _mm_unpackhi_pd(even, odd));
}

inline void loadDeinterleaved(const double* in, Vec& even, Vec& odd) noexcept
{
    const Vec a = load(in);
    const Vec b = load(in + width);
    even = _mm_unpacklo_pd(a, b);
    odd = _mm_unpackhi_pd(a, b);
}
#endif

inline size_t bytes(int count) noexcept
{
    return sizeof(double) * static_cast<size_t>(count);
}

#if defined(__FMA__)
// Registers of sums carried through all taps at once (a run), and taps held in registers at a time:
// together with the lane value in hand they fill the register file without spilling.
#if defined(__AVX512F__)
constexpr int runRegisters = 16;
constexpr int tapRegisters = 8;
#else
constexpr int runRegisters = 8;
constexpr int tapRegisters = 5;
#endif

// Keeps a value in a register: without it the compiler folds the load into every multiply-add that
// uses the value, loading each lane value once per tap instead of once.
inline void inRegister(Vec& v) noexcept
{
    asm("" : "+v"(v));
}

// One phase's share of the run's sums (see convolve): lane values lane[width * q] times taps
// phaseTaps[width * d], d < steps.
template <int count, int steps>
inline void addPhase(const double* phaseTaps, const double* lane, Vec* acc) noexcept
{
#pragma GCC unroll 32
    for (int first = 0; first < steps; first += tapRegisters)
    {
        const int end = first + tapRegisters < steps ? first + tapRegisters : steps;
        Vec tap[tapRegisters];
#pragma GCC unroll 32
        for (int t = 0; t < tapRegisters; ++t)
            if (first + t < end)
            {
                tap[t] = splat(phaseTaps[width * (first + t)]);
                inRegister(tap[t]);
            }

#pragma GCC unroll 64
        for (int q = first; q < count - 1 + end; ++q)
        {
            Vec value = load(lane + width * q);
            inRegister(value);
#pragma GCC unroll 32
            for (int r = 0; r < count; ++r)
            {
                const int d = q - r;
                if (d >= first && d < end)
                    acc[r] = mulAdd(value, tap[d - first], acc[r]);
            }
        }
    }
}

// The even-lane convolution of `count` registers of samples from window[0], in fused multiply-adds:
// acc[r][k] = sum over m < 2 * pairs of window[r * width + k + m] * taps[m].
// With m = width * d + phase, the lane value loaded at window[phase + width * q] meets tap
// (width * (q - r) + phase) in every register r of the run: one load serves up to `count` multiply-adds
// while the phase's taps wait in registers.
template <int pairs, int count>
inline void convolve(const double* taps, const double* window, Vec* acc) noexcept
{
    // A short run sums odd phases apart from even ones, so that enough chains of multiply-adds run
    // side by side; the width is even, and so are the numbers of long and of short phases.
    constexpr bool twoSums = count <= 4;
    Vec odd[twoSums ? static_cast<std::size_t>(count) : 1];
    Vec* oddAcc = twoSums ? odd : acc;
#pragma GCC unroll 32
    for (int r = 0; r < count; ++r)
    {
        acc[r] = zero();
        if (twoSums)
            odd[r] = zero();
    }

    // Where 2 * pairs is no multiple of the width, the later phases take one step fewer.
    constexpr int steps = (2 * pairs + width - 1) / width;
    constexpr int longPhases = 2 * pairs - width * (steps - 1);
    static_assert(width % 2 == 0 && longPhases % 2 == 0);
#pragma GCC unroll 1
    for (int phase = 0; phase < longPhases; phase += 2)
    {
        addPhase<count, steps>(taps + phase, window + phase, acc);
        addPhase<count, steps>(taps + phase + 1, window + phase + 1, oddAcc);
    }
    if constexpr (longPhases < width)
    {
#pragma GCC unroll 1
        for (int phase = longPhases; phase < width; phase += 2)
        {
            addPhase<count, steps - 1>(taps + phase, window + phase, acc);
            addPhase<count, steps - 1>(taps + phase + 1, window + phase + 1, oddAcc);
        }
    }

    if constexpr (twoSums)
        for (int r = 0; r < count; ++r)
            acc[r] = add(acc[r], odd[r]);
}
#else
// Without fused multiply-adds the symmetric pairs pay: one product for two lane values.
constexpr int runRegisters = 4;

// acc[r][k] = sum over taps j < pairs of
//   (window[r * width + k + j] + window[r * width + k + 2 * pairs - 1 - j]) * taps[j].
template <int pairs, int count>
inline void convolve(const double* taps, const double* window, Vec* acc) noexcept
{
    for (int r = 0; r < count; ++r)
        acc[r] = zero();

    const double* far = window + HalfBandKernels::historyOf(pairs);
    for (int j = 0; j < pairs; ++j)
    {
        const Vec tap = splat(taps[j]);
        for (int r = 0; r < count; ++r)
            acc[r] = mulAdd(add(load(window + j + r * width), load(far - j + r * width)), tap, acc[r]);
    }
}
#endif

// Runs of runRegisters registers, then (AVX-512) of 8, then of 4 registers; the last run may reach past
// the block's end, into the window's padding, rather than fall back to lone registers, whose one
// chain of sums would leave the multiply-adds waiting on one another. The long runs are for the usual
// block sizes; short blocks and the rest of odd ones still get four chains at least.
constexpr int middleRegisters = runRegisters > 8 ? 8 : runRegisters;
constexpr int lastRegisters = runRegisters > 4 ? 4 : runRegisters;

// Hands emit(at, sum, valid) the sums of the `count` registers from sample i on that start before n;
// `valid` samples of each are in the block. Only the last run of a block can reach past its end.
template <int pairs, int count, bool last, typename Emit>
inline void runAt(const double* taps, const double* window, int i, int n, Emit& emit) noexcept
{
    Vec acc[static_cast<std::size_t>(count)];
    convolve<pairs, count>(taps, window + i, acc);
    for (int r = 0; r < count; ++r)
    {
        const int at = i + r * width;
        if (!last)
            emit(at, acc[r], width);
        else if (at < n)
            emit(at, acc[r], n - at < width ? n - at : width);
    }
}

template <int pairs, typename Emit>
inline void convolveBlock(const double* taps, const double* window, int n, Emit emit) noexcept
{
    int i = 0;
    for (; i + runRegisters * width <= n; i += runRegisters * width)
        runAt<pairs, runRegisters, false>(taps, window, i, n, emit);
    if constexpr (middleRegisters < runRegisters)
        for (; i + middleRegisters * width <= n; i += middleRegisters * width)
            runAt<pairs, middleRegisters, false>(taps, window, i, n, emit);
    for (; i < n; i += lastRegisters * width)
        runAt<pairs, lastRegisters, true>(taps, window, i, n, emit);
}

template <int pairs>
void up(const double* taps, double middleTap, double* window, const double* in, double* out, int n) noexcept
{
    constexpr int history = HalfBandKernels::historyOf(pairs);
    std::memcpy(window + history, in, bytes(n));

    const Vec middle = splat(middleTap);
    convolveBlock<pairs>(taps, window, n,
                         [&](int at, Vec sum, int valid) noexcept
                         {
                             const Vec odd = mul(load(window + at + pairs), middle);
                             if (valid == width)
                             {
                                 storeInterleaved(out + 2 * at, sum, odd);
                             }
                             else
                             {
                                 double both[2 * width];
                                 storeInterleaved(both, sum, odd);
                                 std::memcpy(out + 2 * at, both, bytes(2 * valid));
                             }
                         });

    std::memmove(window, window + n, bytes(history));
}

template <int pairs>
void down(const double* taps, double middleTap, double* window, double* odd, const double* in, double* out,
          int n) noexcept
{
    constexpr int history = HalfBandKernels::historyOf(pairs);
    double* evenLane = window + history;
    double* oddLane = odd + pairs;
    int i = 0;
    for (; i + width <= n; i += width)
    {
        Vec even, oddSamples;
        loadDeinterleaved(in + 2 * i, even, oddSamples);
        store(evenLane + i, even);
        store(oddLane + i, oddSamples);
    }
    for (; i < n; ++i)
    {
        evenLane[i] = in[2 * i];
        oddLane[i] = in[2 * i + 1];
    }

    const Vec middle = splat(middleTap);
    convolveBlock<pairs>(taps, window, n,
                         [&](int at, Vec sum, int valid) noexcept
                         {
                             const Vec total = mulAdd(load(odd + at), middle, sum);
                             if (valid == width)
                             {
                                 store(out + at, total);
                             }
                             else
                             {
                                 double last[width];
                                 store(last, total);
                                 std::memcpy(out + at, last, bytes(valid));
                             }
                         });

    std::memmove(window, window + n, bytes(history));
    std::memmove(odd, odd + n, bytes(pairs));
}

const HalfBandKernels halfBandKernelTable{up<HalfBandKernels::upPairs>, down<HalfBandKernels::downPairs>};
} // namespace

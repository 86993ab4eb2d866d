// The body of the band kernels, compiled once per instruction set (BandKernelsBaseline.cpp,
// BandKernelsAvx2.cpp, BandKernelsAvx512.cpp); internal linkage only, as in SaturationKernelsBody.h.
//
// The baseline build runs every sample through the models in turn, both channels in one register. The
// AVX2 and AVX-512 builds run each model over the whole block in turn, a few samples at a time: over
// `blockLength` samples a model's outputs and its two new states are weighted sums of those samples'
// inputs and the two states it starts from, so one short row of multiply-adds per input sample (the
// input broadcast across the lanes) advances a whole stretch at once, and only the two states carry from
// stretch to stretch. The samples at a block's end that do not fill a stretch run as one more, shorter
// stretch with weights of their own, so a short block costs no set-up of a second way of running.

#include "dsp/BandKernels.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <immintrin.h>

namespace
{
#if !(defined(__AVX2__) && defined(__FMA__))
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

LaneStep laneStepOf(const BandKernels::Step& s) noexcept
{
    return {_mm_set1_pd(s.outX), _mm_set1_pd(s.outZ1), _mm_set1_pd(s.outZ2),
            _mm_set1_pd(s.z1X),  _mm_set1_pd(s.z1Z1),  _mm_set1_pd(s.z1Z2),
            _mm_set1_pd(s.z2X),  _mm_set1_pd(s.z2Z1),  _mm_set1_pd(s.z2Z2)};
}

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
#endif

#if defined(__AVX2__) && defined(__FMA__)
// Samples a stretch; with the two new states that makes eight rows, one AVX-512 register or two AVX2
// registers. Longer stretches cost more multiply-adds a sample (the rows grow with the inputs), shorter
// ones more of the chain from stretch to stretch, which the wider builds wait on.
constexpr int blockLength = 6;
constexpr int blockRows = blockLength + 2;

// A model over one stretch, column after column of `blockRows` weights: column j holds the weights of
// input j in outputs 0 .. blockLength-1 and in the two new states (the last two rows); the two columns
// after the inputs' hold the two states' weights.
constexpr int stateColumn1 = blockLength * blockRows;
constexpr int stateColumn2 = stateColumn1 + blockRows;
constexpr int numWeights = stateColumn2 + blockRows;
static_assert(numWeights <= static_cast<int>(sizeof(BandKernels::Weights::values) / sizeof(double)),
              "the weights fit the caller's store");

// The per-sample step run on a unit impulse and on each unit state, the three runs side by side in one
// register, for a stretch's worth of samples.
struct UnitRuns
{
    alignas(32) double out[blockLength][4], state1[blockLength][4], state2[blockLength][4];

    explicit UnitRuns(const BandKernels::Step& s) noexcept
    {
        const __m256d outX = _mm256_set1_pd(s.outX), outZ1 = _mm256_set1_pd(s.outZ1),
                      outZ2 = _mm256_set1_pd(s.outZ2);
        const __m256d z1X = _mm256_set1_pd(s.z1X), z1Z1 = _mm256_set1_pd(s.z1Z1),
                      z1Z2 = _mm256_set1_pd(s.z1Z2);
        const __m256d z2X = _mm256_set1_pd(s.z2X), z2Z1 = _mm256_set1_pd(s.z2Z1),
                      z2Z2 = _mm256_set1_pd(s.z2Z2);

        // Lane 0: the impulse; lane 1: the first state at one; lane 2: the second state at one.
        __m256d x = _mm256_set_pd(0.0, 0.0, 0.0, 1.0);
        __m256d z1 = _mm256_set_pd(0.0, 0.0, 1.0, 0.0);
        __m256d z2 = _mm256_set_pd(0.0, 1.0, 0.0, 0.0);
        for (int k = 0; k < blockLength; ++k)
        {
            const __m256d y = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(outX, x), _mm256_mul_pd(outZ1, z1)),
                                            _mm256_mul_pd(outZ2, z2));
            const __m256d next1 = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(z1X, x), _mm256_mul_pd(z1Z1, z1)),
                                                _mm256_mul_pd(z1Z2, z2));
            z2 = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(z2X, x), _mm256_mul_pd(z2Z1, z1)),
                               _mm256_mul_pd(z2Z2, z2));
            z1 = next1;
            x = _mm256_setzero_pd();
            _mm256_store_pd(out[k], y);
            _mm256_store_pd(state1[k], z1);
            _mm256_store_pd(state2[k], z2);
        }
    }
};

// The weights of a run of `length` samples (1 .. blockLength) in the stretch layout: input j's column is
// the impulse's response shifted by j rows. The rows and columns of samples past the run stay zero, so a
// short run is a stretch whose later inputs are silence and whose later outputs are not read.
void fillWeights(const UnitRuns& runs, int length, double* weights) noexcept
{
    for (int i = 0; i < numWeights; ++i)
        weights[i] = 0.0;
    for (int j = 0; j < length; ++j)
    {
        double* const column = weights + j * blockRows;
        for (int k = j; k < length; ++k)
            column[k] = runs.out[k - j][0];
        column[blockLength] = runs.state1[length - 1 - j][0];
        column[blockLength + 1] = runs.state2[length - 1 - j][0];
    }
    for (int k = 0; k < length; ++k)
    {
        weights[stateColumn1 + k] = runs.out[k][1];
        weights[stateColumn2 + k] = runs.out[k][2];
    }
    weights[stateColumn1 + blockLength] = runs.state1[length - 1][1];
    weights[stateColumn1 + blockLength + 1] = runs.state2[length - 1][1];
    weights[stateColumn2 + blockLength] = runs.state1[length - 1][2];
    weights[stateColumn2 + blockLength + 1] = runs.state2[length - 1][2];
}

void workOutWeights(const BandKernels::Step& s, double* weights) noexcept
{
    fillWeights(UnitRuns(s), blockLength, weights);
}

// Which build worked a caller's weights out: this one's own address.
const char thisBuild = 0;

// Bit for bit, so a step is never taken for another one (nor -0 for +0), without a call to memcmp. Word
// by word: the caller has usually just copied the step, and a wider load of what narrower stores wrote
// would wait for them to reach the cache.
inline bool sameStep(const BandKernels::Step& a, const BandKernels::Step& b) noexcept
{
    constexpr std::size_t numWords = sizeof(BandKernels::Step) / sizeof(std::uint64_t);
    static_assert(sizeof(BandKernels::Step) == numWords * sizeof(std::uint64_t), "whole words");
    const auto* p = reinterpret_cast<const char*>(&a);
    const auto* q = reinterpret_cast<const char*>(&b);
    for (std::size_t i = 0; i < numWords; ++i)
    {
        std::uint64_t x = 0, y = 0;
        std::memcpy(&x, p + i * sizeof(x), sizeof(x));
        std::memcpy(&y, q + i * sizeof(y), sizeof(y));
        if (x != y)
            return false;
    }
    return true;
}

// The model's weights from the caller's store, worked out again if its step or the build changed.
const double* keptWeights(const BandKernels::Step& s, BandKernels::Weights& kept) noexcept
{
    if (kept.build != &thisBuild || !sameStep(kept.step, s))
    {
        workOutWeights(s, kept.values);
        kept.tails = 0;
        kept.step = s;
        kept.build = &thisBuild;
    }
    return kept.values;
}

// The weights of a block's last `length` samples (shorter than a stretch), after keptWeights has
// checked the step.
const double* keptTailWeights(const BandKernels::Step& s, BandKernels::Weights& kept, int length) noexcept
{
    static_assert(blockLength - 1 <= BandKernels::Weights::maxTailLength, "a table for every tail");
    double* const values = kept.tailValues[length - 1];
    const unsigned bit = 1u << length;
    if ((kept.tails & bit) == 0)
    {
        fillWeights(UnitRuns(s), length, values);
        kept.tails |= bit;
    }
    return values;
}

#if defined(__AVX512F__)
struct Wide
{
    using V = __m512d;
    static constexpr int width = 8;
    static V load(const double* p) noexcept { return _mm512_load_pd(p); }
    static V broadcast(double v) noexcept { return _mm512_set1_pd(v); }
    static V mul(V a, V b) noexcept { return _mm512_mul_pd(a, b); }
    static V fma(V a, V b, V c) noexcept { return _mm512_fmadd_pd(a, b, c); }
    template <int lane> static V broadcastLane(V v) noexcept
    {
        return _mm512_permutexvar_pd(_mm512_set1_epi64(lane), v);
    }
    static double first(V v) noexcept { return _mm512_cvtsd_f64(v); }
    // Plain stores, not a masked one: a later read of the lanes a masked store leaves alone would wait
    // for the store to reach the cache instead of taking the value on the way.
    template <int n> static void storeFirst(double* p, V v) noexcept
    {
        static_assert(n == 6 || n == 8, "six or eight lanes");
        if (n == width)
        {
            _mm512_storeu_pd(p, v);
        }
        else
        {
            _mm256_storeu_pd(p, _mm512_castpd512_pd256(v));
            _mm_storeu_pd(p + 4, _mm512_extractf64x2_pd(v, 2));
        }
    }
};
#else
struct Wide
{
    using V = __m256d;
    static constexpr int width = 4;
    static V load(const double* p) noexcept { return _mm256_load_pd(p); }
    static V broadcast(double v) noexcept { return _mm256_set1_pd(v); }
    static V mul(V a, V b) noexcept { return _mm256_mul_pd(a, b); }
    static V fma(V a, V b, V c) noexcept { return _mm256_fmadd_pd(a, b, c); }
    template <int lane> static V broadcastLane(V v) noexcept { return _mm256_permute4x64_pd(v, lane * 0x55); }
    static double first(V v) noexcept { return _mm256_cvtsd_f64(v); }
    template <int n> static void storeFirst(double* p, V v) noexcept
    {
        static_assert(n == 2 || n == 4, "a whole or half register");
        if (n == width)
            _mm256_storeu_pd(p, v);
        else
            _mm_storeu_pd(p, _mm256_castpd256_pd128(v));
    }
};
#endif

constexpr int registersPerStretch = blockRows / Wide::width;
static_assert(blockRows % Wide::width == 0, "the rows fill whole registers");
static_assert(blockLength >= (registersPerStretch - 1) * Wide::width, "the states sit in the last register");

// Register r holds rows r * width ...; a register of outputs only needs the inputs up to its last row
// (later inputs weigh nothing in earlier outputs), the last one (with the states) needs them all.
constexpr int inputsOf(int r) noexcept
{
    return r + 1 < registersPerStretch ? (r + 1) * Wide::width : blockLength;
}

constexpr int lastRegister = registersPerStretch - 1;
constexpr int firstStateLane = blockLength - lastRegister * Wide::width;

// A model's weights in registers (as far as they go) for the whole block.
struct Columns
{
    explicit Columns(const double* weights) noexcept
    {
        for (int k = 0; k < registersPerStretch; ++k)
        {
            for (int j = 0; j < blockLength; ++j)
                x[j][k] = Wide::load(weights + j * blockRows + k * Wide::width);
            z1[k] = Wide::load(weights + stateColumn1 + k * Wide::width);
            z2[k] = Wide::load(weights + stateColumn2 + k * Wide::width);
        }
    }

    Wide::V x[blockLength][registersPerStretch];
    Wide::V z1[registersPerStretch];
    Wide::V z2[registersPerStretch];
};

// One stretch of one model on one channel, in place; s1 and s2 hold the states broadcast across the
// lanes, and take the new ones.
inline void runStretch(const Columns& w, double* samples, Wide::V& s1, Wide::V& s2) noexcept
{
    Wide::V rows[registersPerStretch];
    for (int k = 0; k < registersPerStretch; ++k)
    {
        // The inputs' part does not wait for the states, so it runs ahead of the chain from stretch to
        // stretch, which is only the states' two multiply-adds and the broadcasts below.
        auto acc = Wide::mul(w.x[0][k], Wide::broadcast(samples[0]));
        for (int j = 1; j < inputsOf(k); ++j)
            acc = Wide::fma(w.x[j][k], Wide::broadcast(samples[j]), acc);
        rows[k] = Wide::fma(w.z1[k], s1, Wide::fma(w.z2[k], s2, acc));
    }

    // Plain stores that end where the next stretch begins (see Wide::storeFirst).
    for (int k = 0; k < lastRegister; ++k)
        Wide::storeFirst<Wide::width>(samples + k * Wide::width, rows[k]);
    Wide::storeFirst<firstStateLane>(samples + lastRegister * Wide::width, rows[lastRegister]);

    s1 = Wide::broadcastLane<firstStateLane>(rows[lastRegister]);
    s2 = Wide::broadcastLane<firstStateLane + 1>(rows[lastRegister]);
}

// One model over the whole block, stretch after stretch (the block stays in the first-level cache for
// the next model); the two channels' chains from stretch to stretch are independent and overlap. The
// block's last samples that do not fill a stretch wait in `tail`, a copy padded with silence, and run as
// one more stretch through tailWeights (when tailWeights is not null).
template <bool stereo>
void runModel(const double* weights, const double* tailWeights, BandKernels::States& state, double* left,
              double* right, int numStretches, double (*tail)[blockRows]) noexcept
{
    auto l1 = Wide::broadcast(state.z1[0]), l2 = Wide::broadcast(state.z2[0]);
    auto r1 = Wide::broadcast(state.z1[1]), r2 = Wide::broadcast(state.z2[1]);
    {
        const Columns w(weights);
        for (int n = 0; n < numStretches; ++n)
        {
            runStretch(w, left + n * blockLength, l1, l2);
            if (stereo)
                runStretch(w, right + n * blockLength, r1, r2);
        }
    }

    if (tailWeights != nullptr)
    {
        const Columns w(tailWeights);
        runStretch(w, tail[0], l1, l2);
        if (stereo)
            runStretch(w, tail[1], r1, r2);
    }

    state.z1[0] = Wide::first(l1);
    state.z2[0] = Wide::first(l2);
    if (stereo)
    {
        state.z1[1] = Wide::first(r1);
        state.z2[1] = Wide::first(r2);
    }
}

// Two models over a mono block, the second a stretch behind the first: a lone channel's chain from
// stretch to stretch leaves the processor waiting, and the two models' chains are independent, so they
// overlap. Each model's arithmetic is the same as on its own. A stereo block is not paired: its two
// channels' chains already overlap, and pairing models there made the four bands about 8 % slower over
// short and long blocks alike.
inline void runModelPair(const double* weightsA, const double* tailWeightsA, BandKernels::States& stateA,
                         const double* weightsB, const double* tailWeightsB, BandKernels::States& stateB,
                         double* samples, int numStretches, double (*tail)[blockRows]) noexcept
{
    auto a1 = Wide::broadcast(stateA.z1[0]), a2 = Wide::broadcast(stateA.z2[0]);
    auto b1 = Wide::broadcast(stateB.z1[0]), b2 = Wide::broadcast(stateB.z2[0]);
    if (numStretches > 0)
    {
        const Columns wa(weightsA);
        const Columns wb(weightsB);
        runStretch(wa, samples, a1, a2);
        for (int n = 1; n < numStretches; ++n)
        {
            runStretch(wa, samples + n * blockLength, a1, a2);
            runStretch(wb, samples + (n - 1) * blockLength, b1, b2);
        }
        runStretch(wb, samples + (numStretches - 1) * blockLength, b1, b2);
    }

    if (tailWeightsA != nullptr)
    {
        const Columns ta(tailWeightsA);
        const Columns tb(tailWeightsB);
        runStretch(ta, tail[0], a1, a2);
        runStretch(tb, tail[0], b1, b2);
    }

    stateA.z1[0] = Wide::first(a1);
    stateA.z2[0] = Wide::first(a2);
    stateB.z1[0] = Wide::first(b1);
    stateB.z2[0] = Wide::first(b2);
}

template <bool stereo>
void runBlocked(const BandKernels::Step* steps, BandKernels::States* states,
                BandKernels::Weights* const* kept, int numModels, double* left, double* right,
                int count) noexcept
{
    const int numStretches = count / blockLength;
    const int done = numStretches * blockLength;
    const int tailLength = count - done;

    // Each model's weights: kept by the caller, or worked out here.
    const double* weights[BandKernels::maxModels];
    const double* tailWeights[BandKernels::maxModels];
    alignas(64) double workedOut[BandKernels::maxModels][2][numWeights]; // left alone when kept
    for (int m = 0; m < numModels; ++m)
    {
        if (kept != nullptr)
        {
            weights[m] = keptWeights(steps[m], *kept[m]);
            tailWeights[m] = tailLength > 0 ? keptTailWeights(steps[m], *kept[m], tailLength) : nullptr;
        }
        else
        {
            const UnitRuns runs(steps[m]);
            fillWeights(runs, blockLength, workedOut[m][0]);
            if (tailLength > 0)
                fillWeights(runs, tailLength, workedOut[m][1]);
            weights[m] = workedOut[m][0];
            tailWeights[m] = tailLength > 0 ? workedOut[m][1] : nullptr;
        }
    }

    // The tail goes through every model in the padded copy, which nothing reads or writes past, and
    // comes back once at the end. Copied sample by sample up to the stretch's length: a loop over the
    // tail's own count would become calls to memcpy, which cost more than the few samples.
    alignas(64) double tail[2][blockRows] = {};
#pragma GCC unroll 8
    for (int i = 0; i < blockLength; ++i)
        if (i < tailLength)
        {
            tail[0][i] = left[done + i];
            if (stereo)
                tail[1][i] = right[done + i];
        }

    int m = 0;
    if (!stereo)
        for (; m + 1 < numModels; m += 2)
            runModelPair(weights[m], tailWeights[m], states[m], weights[m + 1], tailWeights[m + 1],
                         states[m + 1], left, numStretches, tail);
    for (; m < numModels; ++m)
        runModel<stereo>(weights[m], tailWeights[m], states[m], left, right, numStretches, tail);

#pragma GCC unroll 8
    for (int i = 0; i < blockLength; ++i)
        if (i < tailLength)
        {
            left[done + i] = tail[0][i];
            if (stereo)
                right[done + i] = tail[1][i];
        }
}
#endif

void runSeriesWithWeights(const BandKernels::Step* steps, BandKernels::States* states,
                          BandKernels::Weights* const* kept, int numModels, double* left, double* right,
                          int count) noexcept
{
    if (numModels < 1 || numModels > BandKernels::maxModels)
        return;

#if defined(__AVX2__) && defined(__FMA__)
    if (right != nullptr)
        runBlocked<true>(steps, states, kept, numModels, left, right, count);
    else
        runBlocked<false>(steps, states, kept, numModels, left, nullptr, count);
#else
    (void)kept; // the per-sample step needs nothing worked out
    LaneStep lanes[BandKernels::maxModels];
    __m128d z1[BandKernels::maxModels], z2[BandKernels::maxModels];
    for (int m = 0; m < numModels; ++m)
    {
        lanes[m] = laneStepOf(steps[m]);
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
#endif
}

void runSeries(const BandKernels::Step* steps, BandKernels::States* states, int numModels, double* left,
               double* right, int count) noexcept
{
    runSeriesWithWeights(steps, states, nullptr, numModels, left, right, count);
}

constexpr BandKernels bandKernelTable{&runSeries, &runSeriesWithWeights};
} // namespace

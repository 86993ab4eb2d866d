#include "dsp/BandKernels.h"
#include "dsp/InstructionSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace
{
struct Build
{
    const char* name;
    const BandKernels* kernels;
};

std::vector<Build> builds()
{
    std::vector<Build> all{{"baseline", &BandKernels::baseline()}};
    if (const auto* avx2 = BandKernels::avx2Fma())
        all.push_back({"avx2Fma", avx2});
    if (const auto* avx512 = BandKernels::avx512())
        all.push_back({"avx512", avx512});
    return all;
}

// One band as the plug-in sets it: the bilinear state-variable filter (g = tan(pi f / fs)) and how its
// high-, band- or low-pass part is mixed with the dry signal.
struct Filter
{
    int mode; // 1 high-pass, 2 low shelf, 3 high shelf, else peak
    double frequency;
    double q;
    double amount;
    double dryGain;
};

// The filter's sample step, written out plainly, in any precision.
template <typename T> struct Svf
{
    Svf(const Filter& f, double rate)
        : filter(f), g(static_cast<T>(std::tan(3.141592653589793238L * f.frequency / rate))),
          k(1 / static_cast<T>(f.q)), h(1 / (1 + k * g + g * g))
    {
    }

    T step(T x, T& z1, T& z2) const
    {
        const T hp = (x - (g + k) * z1 - z2) * h;
        const T bp = g * hp + z1;
        const T lp = g * bp + z2;
        z1 = g * hp + bp;
        z2 = g * bp + lp;
        const T a = static_cast<T>(filter.amount), q = static_cast<T>(filter.q);
        const T d = static_cast<T>(filter.dryGain) * x;
        switch (filter.mode)
        {
        case 1:
            return a * hp;
        case 2:
            return a * lp / q + d;
        case 3:
            return a * hp / q + d;
        default:
            return d + a * bp / (a >= 0 ? q : 3 * q);
        }
    }

    Filter filter;
    T g, k, h;
};

// The kernels' weights: the step is linear, so each weight is the step's answer to one unit input or
// state with the others at zero.
BandKernels::Step weightsOf(const Filter& f, double rate)
{
    const Svf<double> svf(f, rate);
    double out[3], next1[3], next2[3];
    for (int unit = 0; unit < 3; ++unit)
    {
        double z1 = unit == 1 ? 1.0 : 0.0, z2 = unit == 2 ? 1.0 : 0.0;
        out[unit] = svf.step(unit == 0 ? 1.0 : 0.0, z1, z2);
        next1[unit] = z1;
        next2[unit] = z2;
    }
    return {out[0], out[1], out[2], next1[0], next1[1], next1[2], next2[0], next2[1], next2[2]};
}

struct SeriesCase
{
    const char* name;
    double rate;
    std::vector<Filter> filters;
    int numChannels;
    std::vector<int> blockLengths; // consecutive calls, states carried from one to the next
};

std::vector<SeriesCase> seriesCases()
{
    const Filter peakBoost{5, 1000.0, 0.354, 1.471, 1.0};
    const Filter lowShelf{2, 150.0, 0.0731, 0.197, 0.52};
    const Filter highShelf{3, 10000.0, 0.0652, -0.3, 1.0};
    const Filter peakCut{5, 3300.0, 1.2, -1.2, 1.0};
    return {
        {"fourBandsOversampled48k",
         96000.0,
         {peakBoost, lowShelf, highShelf, peakCut},
         2,
         {1024, 1024, 1000, 17}},
        {"fourBandsMono", 88200.0, {peakCut, peakBoost, highShelf, lowShelf}, 1, {1024, 999, 1024}},
        // Slow, narrow filters at the highest rate: the states carry most of the signal from stretch to
        // stretch, where rounding would build up first.
        {"lowAndNarrowAt192k",
         192000.0,
         {{5, 20.0, 8.0, 1.8, 1.0},
          {2, 22.99, 0.575, 1.0, 0.0},
          {3, 30.0, 0.5, -1.0, 1.0},
          {1, 20.0, 0.7, 1.0, 0.0}},
         2,
         {2048, 1500, 2048}},
        {"nearHalfTheRate",
         44100.0,
         {{1, 0.49 * 44100.0, 0.5, 1.0, 0.0}, {5, 21000.0, 4.0, 1.5, 1.0}},
         2,
         {512, 511}},
        // Every remainder of the kernels' stretches, and blocks shorter than one.
        {"shortBlocksSixModelsStereo",
         48000.0,
         {peakBoost, lowShelf, highShelf, peakCut, {1, 80.0, 0.7, 1.0, 0.0}, {2, 400.0, 0.3, -0.5, 0.8}},
         2,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 0, 17, 18, 19, 47, 48, 49}},
        {"shortBlocksSixModelsMono",
         48000.0,
         {peakBoost, lowShelf, highShelf, peakCut, {1, 80.0, 0.7, 1.0, 0.0}, {2, 400.0, 0.3, -0.5, 0.8}},
         1,
         {1, 5, 6, 7, 12, 13, 0, 25, 96}},
        {"oneModelAtTheBaseRate", 44100.0, {{5, 120.0, 0.9, 0.6, 1.0}}, 2, {512, 3, 6, 255}},
        {"twoModels", 48000.0, {lowShelf, highShelf}, 2, {64, 100, 7}},
    };
}

struct KernelCase
{
    Build build;
    SeriesCase series;
};

std::vector<KernelCase> kernelCases()
{
    std::vector<KernelCase> all;
    for (const auto& build : builds())
        for (const auto& series : seriesCases())
            all.push_back({build, series});
    return all;
}

void PrintTo(const Build& build, std::ostream* os)
{
    *os << build.name;
}

void PrintTo(const KernelCase& c, std::ostream* os)
{
    *os << c.build.name << " " << c.series.name;
}

std::string kernelCaseName(const testing::TestParamInfo<KernelCase>& info)
{
    return std::string(info.param.build.name) + "_" + info.param.series.name;
}

class BandKernelSeries : public testing::TestWithParam<KernelCase>
{
};

// Against the filters run one after the other, sample by sample, in long double: the kernels regroup the
// sums, so they agree to the rounding of double arithmetic, a millionth of a millionth of the level,
// where a wrong weight, a lost state or a sample out of place shows by many orders of magnitude more.
TEST_P(BandKernelSeries, MatchesTheFiltersInSeriesSampleBySample)
{
    const auto& kernels = *GetParam().build.kernels;
    const auto& c = GetParam().series;
    const int numModels = static_cast<int>(c.filters.size());
    const auto numChannels = static_cast<size_t>(c.numChannels);

    std::vector<Svf<long double>> reference;
    std::vector<BandKernels::Step> steps;
    for (const auto& f : c.filters)
    {
        reference.emplace_back(f, c.rate);
        steps.push_back(weightsOf(f, c.rate));
    }
    std::vector<std::array<long double, 4>> referenceStates(c.filters.size(),
                                                            {0, 0, 0, 0}); // z1, z2 a channel
    std::vector<BandKernels::States> states(c.filters.size(), BandKernels::States{{0.0, 0.0}, {0.0, 0.0}});

    // Weights kept from block to block, as BandModel keeps them.
    std::vector<BandKernels::Weights> kept(c.filters.size());
    std::vector<BandKernels::Weights*> keptPointers;
    for (auto& k : kept)
        keptPointers.push_back(&k);

    std::mt19937 random(17);
    std::uniform_real_distribution<double> noise(-1.0, 1.0);
    for (size_t b = 0; b < c.blockLengths.size(); ++b)
    {
        const int length = c.blockLengths[b];
        if (b % 3 == 2)
        {
            // The first band retuned between blocks: the kept weights must follow.
            auto retuned = c.filters[0];
            retuned.amount *= b % 2 == 0 ? 0.5 : 1.5;
            retuned.frequency *= 1.1;
            reference[0] = Svf<long double>(retuned, c.rate);
            steps[0] = weightsOf(retuned, c.rate);
        }
        std::vector<double> channels[2];
        for (size_t ch = 0; ch < numChannels; ++ch)
        {
            channels[ch].resize(static_cast<size_t>(length) + 1);
            for (auto& x : channels[ch])
                x = noise(random);
        }
        double guards[2] = {}; // one past the block
        for (size_t ch = 0; ch < numChannels; ++ch)
            guards[ch] = channels[ch][static_cast<size_t>(length)];

        std::vector<long double> expected[2];
        for (size_t ch = 0; ch < numChannels; ++ch)
        {
            expected[ch].assign(channels[ch].begin(), channels[ch].begin() + length);
            for (size_t m = 0; m < reference.size(); ++m)
                for (auto& x : expected[ch])
                    x = reference[m].step(x, referenceStates[m][2 * ch], referenceStates[m][2 * ch + 1]);
        }

        double* const right = c.numChannels == 2 ? channels[1].data() : nullptr;
        if (b % 4 == 3)
            kernels.runSeries(steps.data(), states.data(), numModels, channels[0].data(), right, length);
        else
            kernels.runSeriesWithWeights(steps.data(), states.data(), keptPointers.data(), numModels,
                                         channels[0].data(), right, length);

        long double level = 1.0L;
        for (size_t ch = 0; ch < numChannels; ++ch)
            for (const auto x : expected[ch])
                level = std::max(level, std::fabs(x));
        const double tolerance = static_cast<double>(1e-12L * level);
        for (size_t ch = 0; ch < numChannels; ++ch)
            for (int i = 0; i < length; ++i)
                ASSERT_NEAR(channels[ch][static_cast<size_t>(i)],
                            static_cast<double>(expected[ch][static_cast<size_t>(i)]), tolerance)
                    << "block " << b << ", channel " << ch << ", sample " << i;
        for (size_t ch = 0; ch < numChannels; ++ch)
            EXPECT_EQ(channels[ch][static_cast<size_t>(length)], guards[ch]) << "wrote past block " << b;

        for (size_t m = 0; m < reference.size(); ++m)
        {
            const auto& want = referenceStates[m];
            const auto& got = states[m];
            for (size_t ch = 0; ch < numChannels; ++ch)
            {
                const long double stateLevel =
                    std::max({1.0L, std::fabs(want[2 * ch]), std::fabs(want[2 * ch + 1])});
                const double stateTolerance = static_cast<double>(1e-12L * stateLevel);
                EXPECT_NEAR(got.z1[ch], static_cast<double>(want[2 * ch]), stateTolerance)
                    << "block " << b << ", model " << m << ", channel " << ch;
                EXPECT_NEAR(got.z2[ch], static_cast<double>(want[2 * ch + 1]), stateTolerance)
                    << "block " << b << ", model " << m << ", channel " << ch;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Builds, BandKernelSeries, testing::ValuesIn(kernelCases()), kernelCaseName);

class BandKernelSilence : public testing::TestWithParam<Build>
{
};

// Silence into settled filters is silence out, exactly, with the states left at zero: no rounding may
// leave a residue that the next block would carry.
TEST_P(BandKernelSilence, SilenceInGivesExactSilenceOut)
{
    const auto& kernels = *GetParam().kernels;
    const Filter filters[4] = {{5, 1000.0, 0.354, 1.471, 1.0},
                               {2, 150.0, 0.0731, 0.197, 0.52},
                               {3, 10000.0, 0.0652, -0.3, 1.0},
                               {1, 20.0, 0.7, 1.0, 0.0}};
    BandKernels::Step steps[4];
    BandKernels::States states[4];
    for (int m = 0; m < 4; ++m)
    {
        steps[m] = weightsOf(filters[m], 96000.0);
        states[m] = {{0.0, 0.0}, {0.0, 0.0}};
    }

    for (const int length : {1024, 1027})
    {
        std::vector<double> left(static_cast<size_t>(length), 0.0), right(static_cast<size_t>(length), 0.0);
        kernels.runSeries(steps, states, 4, left.data(), right.data(), length);
        for (int i = 0; i < length; ++i)
        {
            ASSERT_EQ(left[static_cast<size_t>(i)], 0.0) << "sample " << i;
            ASSERT_EQ(right[static_cast<size_t>(i)], 0.0) << "sample " << i;
        }
        for (const auto& s : states)
            EXPECT_TRUE(s.z1[0] == 0.0 && s.z1[1] == 0.0 && s.z2[0] == 0.0 && s.z2[1] == 0.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Builds, BandKernelSilence, testing::ValuesIn(builds()),
                         [](const testing::TestParamInfo<Build>& build)
                         { return std::string(build.param.name); });

class BandKernelDispatch : public testing::TestWithParam<InstructionSet::Level>
{
};

// Limited to a level, the band models run that level's build, or the highest one below it that is
// compiled in: never a build above the limit, which a test of a lower build would then not test.
TEST_P(BandKernelDispatch, RunsTheBuildOfTheActiveLevel)
{
    using Level = InstructionSet::Level;
    const auto level = GetParam();
    if (level > InstructionSet::highest())
        GTEST_SKIP() << "this processor has no " << InstructionSet::nameOf(level);

    const BandKernels* expected = &BandKernels::baseline();
    if (level >= Level::avx2Fma && BandKernels::avx2Fma() != nullptr)
        expected = BandKernels::avx2Fma();
    if (level >= Level::avx512 && BandKernels::avx512() != nullptr)
        expected = BandKernels::avx512();

    InstructionSet::limitTo(level);
    const BandKernels* const active = &BandKernels::active();
    InstructionSet::removeLimit();
    EXPECT_EQ(active, expected);
}

INSTANTIATE_TEST_SUITE_P(Levels, BandKernelDispatch,
                         testing::Values(InstructionSet::Level::baseline, InstructionSet::Level::avx2Fma,
                                         InstructionSet::Level::avx512),
                         [](const testing::TestParamInfo<InstructionSet::Level>& level)
                         { return std::string(InstructionSet::nameOf(level.param)); });
} // namespace

#include "dsp/Ferrox.h"
#include "dsp/SaturationKernels.h"
#include "tests/support/CubicAccuracy.h"
#include "tests/support/SineAccuracy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{
using namespace sine_accuracy;

std::uint32_t bitsOf(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

struct Build
{
    const char* name;
    const SaturationKernels* kernels;
    bool matchesLibrary;
};

std::vector<Build> builds()
{
    // The fused builds match the C library's FMA build; the baseline matches its SSE2 build, which the
    // library runs only where the processor has no FMA.
    const auto* avx2 = SaturationKernels::avx2Fma();
    std::vector<Build> all{{"baseline", &SaturationKernels::baseline(), avx2 == nullptr}};
    if (avx2 != nullptr)
        all.push_back({"avx2Fma", avx2, true});
    if (const auto* avx512 = SaturationKernels::avx512())
        all.push_back({"avx512", avx512, true});
    return all;
}

class KernelSine : public testing::TestWithParam<Build>
{
};

// Every float that the kernels' own polynomial handles, of both signs: the whole range that the
// saturation stages' second and third sines see ([-1.1, 1.9]) and any first-sine input below 120.
TEST_P(KernelSine, IsWithinOneUlpOfTheCorrectlyRoundedSineForEveryFloatItEvaluates)
{
    const auto& kernels = *GetParam().kernels;
    const std::uint64_t low = bitsOf(SaturationKernels::identityLimit);
    const std::uint64_t high = bitsOf(SaturationKernels::vectorLimit) - 1;
    const unsigned threads = std::max(2u, std::min(4u, std::thread::hardware_concurrency()));

    for (const std::uint64_t sign : {0x00000000ull, 0x80000000ull})
    {
        const auto result = checkPatternsInParallel(kernels, sign | low, sign | high, threads);
        EXPECT_EQ(result.checked, high - low + 1);
        EXPECT_EQ(result.beyondOneUlp, 0u)
            << "worst input " << result.worstInput << ": " << result.worstUlps << " ulps";

        // The build that matches the C library's own (its FMA build where the processor has FMA) gives
        // the library's sinf bit for bit, which keeps the stages' sound exactly.
        if (GetParam().matchesLibrary)
            EXPECT_EQ(result.differsFromLibrary, 0u);
        else
            std::printf("%s build: %llu of %llu sines differ from the C library's\n", GetParam().name,
                        static_cast<unsigned long long>(result.differsFromLibrary),
                        static_cast<unsigned long long>(result.checked));
    }
}

// Runs count(sign, begin, end) over magnitudes [0, end) of both signs, in four slices a sign, each on
// its own thread; the counts of every slice.
template <typename Count> std::vector<std::uint64_t> countOverBothSigns(std::uint32_t end, Count count)
{
    constexpr std::uint32_t parts = 4;
    std::vector<std::uint64_t> counts(2 * parts, 0);
    std::vector<std::thread> threads;
    for (std::uint32_t part = 0; part < 2 * parts; ++part)
        threads.emplace_back(
            [&, part]
            {
                const std::uint32_t sign = part < parts ? 0u : 0x80000000u;
                const std::uint32_t slice = part % parts;
                counts[part] =
                    count(sign, end / parts * slice, slice + 1 == parts ? end : end / parts * (slice + 1));
            });
    for (auto& thread : threads)
        thread.join();
    return counts;
}

// Below 2^-12 the sine of a float rounds to the float itself; every such input comes back unchanged,
// signed zeros and subnormals included.
std::uint64_t tinyInputsChanged(const SaturationKernels& kernels, std::uint32_t sign, std::uint32_t begin,
                                std::uint32_t end)
{
    constexpr std::uint32_t batch = 4096;
    std::vector<float> in(batch), out(batch);
    std::uint64_t changed = 0;
    for (std::uint32_t start = begin; start < end; start += batch)
    {
        const auto count = std::min(batch, end - start);
        for (std::uint32_t i = 0; i < count; ++i)
            in[i] = fromBits(sign | (start + i));
        kernels.sine(in.data(), out.data(), static_cast<int>(count));
        for (std::uint32_t i = 0; i < count; ++i)
            changed += bitsOf(out[i]) == bitsOf(in[i]) ? 0u : 1u;
    }
    return changed;
}

TEST_P(KernelSine, ReturnsTinyInputsUnchanged)
{
    const auto& kernels = *GetParam().kernels;
    const std::uint32_t end = bitsOf(SaturationKernels::identityLimit);
    const auto changed =
        countOverBothSigns(end, [&kernels](std::uint32_t sign, std::uint32_t begin, std::uint32_t stop)
                           { return tinyInputsChanged(kernels, sign, begin, stop); });
    for (const auto count : changed)
        EXPECT_EQ(count, 0u);

    // The identity is the correctly rounded sine there: checked against the reference on a spread.
    const auto spread = checkPatterns(kernels, 1u, end - 1u, 4099u);
    EXPECT_EQ(spread.worstUlps, 0);
}

// Inputs beyond the polynomial's range are the C library's sinf bit for bit; NaN and infinities
// give NaN. Odd-length arrays run their tails through the same lanes.
TEST_P(KernelSine, HandsLargeAndNonFiniteInputsToTheLibrary)
{
    const auto& kernels = *GetParam().kernels;
    std::vector<float> in{300.0f,
                          -256.5f,
                          1.0e6f,
                          -3.0e9f,
                          std::numeric_limits<float>::max(),
                          1.0f,
                          std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(),
                          std::numeric_limits<float>::quiet_NaN(),
                          0.5f,
                          257.0f};
    std::vector<float> out(in.size());
    kernels.sine(in.data(), out.data(), static_cast<int>(in.size()));

    for (size_t i = 0; i < in.size(); ++i)
    {
        if (!std::isfinite(in[i]))
            EXPECT_TRUE(std::isnan(out[i])) << in[i];
        else if (std::abs(in[i]) >= SaturationKernels::vectorLimit)
            EXPECT_EQ(bitsOf(out[i]), bitsOf(::sinf(in[i]))) << in[i];
        else
            EXPECT_LE(std::abs(orderOf(out[i]) - orderOf(correctlyRoundedSine(in[i]))), 1) << in[i];
    }
}

class KernelCubic : public testing::TestWithParam<Build>
{
};

// Floats all over [-1, 1] at full drive (each soft clip's argument is a float in [-1, 1], so the whole
// range holds every square the curve can ever divide; every 37th float keeps the test short, and every
// float once passed too): each comes out exactly as the formula gives it.
TEST_P(KernelCubic, GivesTheCurveOfEveryFloatInTheUnitRangeExactly)
{
    const auto& kernels = *GetParam().kernels;
    const std::uint32_t one = bitsOf(1.0f);
    const auto mismatches = countOverBothSigns(
        one + 1, [&kernels](std::uint32_t sign, std::uint32_t begin, std::uint32_t stop)
        { return cubic_accuracy::countMismatches(kernels, sign | begin, sign | (stop - 1), kMinus4dB, 37); });
    for (const auto count : mismatches)
        EXPECT_EQ(count, 0u);
}

// Beyond the unit range the clamp holds the curve at its ends, where every soft clip gives 1.5 - 0.5 = 1
// again: full scale -4 dB, up or down, out to the largest floats.
TEST_P(KernelCubic, HoldsInputsBeyondTheUnitRangeAtTheEnds)
{
    const auto& kernels = *GetParam().kernels;
    constexpr float largest = std::numeric_limits<float>::max();
    const std::vector<std::pair<float, float>> cases{
        {std::nextafter(1.0f, 2.0f), 1.0f},    {1.5f, 1.0f},   {largest, 1.0f},
        {std::nextafter(-1.0f, -2.0f), -1.0f}, {-7.0f, -1.0f}, {-largest, -1.0f},
    };
    // The cases three times over, 18 samples: the last two run through every build's tail.
    std::vector<double> samples;
    for (int copy = 0; copy < 3; ++copy)
        for (const auto& c : cases)
            samples.push_back(static_cast<double>(c.first));
    kernels.cubicStage(samples.data(), static_cast<int>(samples.size()), 1.0, kMinus4dB, 0.0);
    for (size_t i = 0; i < samples.size(); ++i)
    {
        const auto& c = cases[i % cases.size()];
        EXPECT_EQ(samples[i], static_cast<double>(c.second * kMinus4dB)) << c.first;
    }
}

INSTANTIATE_TEST_SUITE_P(Builds, KernelCubic, testing::ValuesIn(builds()),
                         [](const testing::TestParamInfo<Build>& build)
                         { return std::string(build.param.name); });

class KernelTrackers : public testing::TestWithParam<Build>
{
};

struct TrackerCase
{
    const char* what;
    int numTrackers;
    int count;
    int badTracker; // -1: every value finite
    int badSample;
    float badValue;
    // Instead of badValue, badTracker starts (badSample 0) from a coefficient, state and curve value whose
    // sum, rounded to double, lands exactly between two floats where the exact sum lies just below: the
    // double's tie goes up to the even float, a single rounding of the exact sum stays below.
    bool roundingTie = false;
};

// Such a start, found by factoring 2^35 - 1 = 2201 * 15610967: (1 - c) e = 2^-25 - 2^-60 exactly, and
// c * 0.75 rounds to a float in [0.5, 1) with an odd last bit, whose midpoint above lies 2^-25 up.
struct RoundingTie
{
    float coefficient = 1.0f - std::ldexp(2201.0f, -24);
    float state = 0.75f;
    float value = std::ldexp(15610967.0f, -36);
};

// The DC trackers side by side against the one-pole recursion written out one tracker and one sample at
// a time (the product in float, the sum in double, a restart from 0 after a non-finite result): the
// same bits for every number of trackers, for lengths around the lane widths, where a non-finite value in
// one tracker sends the kernel to its exact path mid-block, in the tail, or at the very end, and where a
// sum that the double rounding carries to a float midpoint tells the kernel's single-rounding step apart.
TEST_P(KernelTrackers, GiveTheBitsOfTheRecursionTakenOneStepAtATime)
{
    const auto& kernels = *GetParam().kernels;
    constexpr float inf = std::numeric_limits<float>::infinity();
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    const TrackerCase cases[] = {
        {"eight trackers, whole blocks", 8, 64, -1, 0, 0.0f},
        {"eight trackers with a tail", 8, 67, -1, 0, 0.0f},
        {"one tracker", 1, 64, -1, 0, 0.0f},
        {"three trackers, odd length", 3, 13, -1, 0, 0.0f},
        {"six trackers, shorter than a block", 6, 5, -1, 0, 0.0f},
        {"no samples", 8, 0, -1, 0, 0.0f},
        {"infinity mid-block", 8, 64, 5, 20, inf},
        {"NaN in the first tracker's first block", 8, 64, 0, 3, nan},
        {"NaN in the last sample", 8, 64, 7, 63, nan},
        {"minus infinity in the tail", 4, 30, 3, 29, -inf},
        {"infinity in a tracker of an odd set", 5, 40, 4, 9, inf},
        {"a double-rounding tie in the first of eight", 8, 64, 0, 0, 0.0f, true},
        {"a double-rounding tie in a group of three", 3, 13, 2, 0, 0.0f, true},
    };

    // The tie is what it claims: rounding the exact sum once gives another float than rounding it twice.
    const RoundingTie tie;
    const float product = tie.coefficient * tie.state;
    const auto twice =
        static_cast<float>((1.0 - static_cast<double>(tie.coefficient)) * static_cast<double>(tie.value) +
                           static_cast<double>(product));
    ASSERT_NE(twice, std::fma(1.0f - tie.coefficient, tie.value, product));

    std::mt19937 random(29);
    std::uniform_real_distribution<float> curve(-1.1f, 1.9f);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<std::vector<float>> values(static_cast<size_t>(c.numTrackers));
        std::vector<float*> pointers;
        std::vector<float> coefficients, states;
        for (int k = 0; k < c.numTrackers; ++k)
        {
            auto& lane = values[static_cast<size_t>(k)];
            for (int i = 0; i < c.count; ++i)
                lane.push_back(curve(random));
            pointers.push_back(lane.data());
            // Cut-offs from 3 Hz at 48 kHz to 40 Hz at 44.1 kHz, and states anywhere in the curve's range.
            coefficients.push_back(
                static_cast<float>(std::exp(-6.283185307179586 * (3.0 + 5.0 * k) / 48000.0)));
            states.push_back(curve(random));
        }
        if (c.badTracker >= 0 && c.roundingTie)
        {
            const auto k = static_cast<size_t>(c.badTracker);
            coefficients[k] = tie.coefficient;
            states[k] = tie.state;
            values[k][static_cast<size_t>(c.badSample)] = tie.value;
        }
        else if (c.badTracker >= 0)
        {
            values[static_cast<size_t>(c.badTracker)][static_cast<size_t>(c.badSample)] = c.badValue;
        }

        auto expected = values;
        auto expectedStates = states;
        for (size_t k = 0; k < expected.size(); ++k)
        {
            const float coefficient = coefficients[k];
            float& z = expectedStates[k];
            for (auto& e : expected[k])
            {
                const auto next =
                    static_cast<float>((1.0 - static_cast<double>(coefficient)) * static_cast<double>(e) +
                                       static_cast<double>(coefficient * z));
                z = std::isfinite(next) ? next : 0.0f;
                e = e - z;
            }
        }

        // The blending form takes the same trackers from the same states into samples of its own:
        // double(+4 dB * result) + dry weight * sample, the curve values left as they were.
        const auto original = values;
        auto given = values;
        std::vector<float*> givenPointers;
        for (auto& lane : given)
            givenPointers.push_back(lane.data());
        auto blendStates = states;
        std::vector<std::vector<double>> samples, expectedSamples;
        std::vector<double*> samplePointers;
        std::vector<double> dryWeights;
        for (size_t k = 0; k < expected.size(); ++k)
        {
            dryWeights.push_back(0.9 - 0.1 * static_cast<double>(k));
            samples.emplace_back();
            expectedSamples.emplace_back();
            for (size_t i = 0; i < expected[k].size(); ++i)
            {
                samples[k].push_back(static_cast<double>(curve(random)) * 0.7);
                expectedSamples[k].push_back(static_cast<double>(kPlus4dB * expected[k][i]) +
                                             dryWeights[k] * samples[k][i]);
            }
        }
        for (auto& lane : samples)
            samplePointers.push_back(lane.data());

        kernels.removeDc(pointers.data(), coefficients.data(), states.data(), c.numTrackers, c.count);
        kernels.removeDcAndBlend(givenPointers.data(), coefficients.data(), blendStates.data(), c.numTrackers,
                                 c.count, samplePointers.data(), dryWeights.data(), kPlus4dB);

        const auto same = [](auto a, auto b) { return a == b || (std::isnan(a) && std::isnan(b)); };
        for (size_t k = 0; k < expected.size(); ++k)
        {
            EXPECT_EQ(bitsOf(states[k]), bitsOf(expectedStates[k])) << "tracker " << k;
            EXPECT_EQ(bitsOf(blendStates[k]), bitsOf(expectedStates[k])) << "blending tracker " << k;
            for (size_t i = 0; i < expected[k].size(); ++i)
            {
                ASSERT_TRUE(bitsOf(values[k][i]) == bitsOf(expected[k][i]) ||
                            (std::isnan(values[k][i]) && std::isnan(expected[k][i])))
                    << "tracker " << k << ", sample " << i << ": " << values[k][i] << " for "
                    << expected[k][i];
                ASSERT_TRUE(same(given[k][i], original[k][i]))
                    << "blending tracker " << k << ", sample " << i;
                ASSERT_TRUE(same(samples[k][i], expectedSamples[k][i]))
                    << "blending tracker " << k << ", sample " << i << ": " << samples[k][i] << " for "
                    << expectedSamples[k][i];
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Builds, KernelTrackers, testing::ValuesIn(builds()),
                         [](const testing::TestParamInfo<Build>& build)
                         { return std::string(build.param.name); });

INSTANTIATE_TEST_SUITE_P(Builds, KernelSine, testing::ValuesIn(builds()),
                         [](const testing::TestParamInfo<Build>& build)
                         { return std::string(build.param.name); });
} // namespace

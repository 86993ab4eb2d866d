#include "dsp/SaturationKernels.h"
#include "tests/support/SineAccuracy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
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
    constexpr std::uint32_t parts = 4;
    std::vector<std::uint64_t> changed(2 * parts, 0);
    std::vector<std::thread> threads;
    for (std::uint32_t part = 0; part < 2 * parts; ++part)
        threads.emplace_back(
            [&, part]
            {
                const std::uint32_t sign = part < parts ? 0u : 0x80000000u;
                const std::uint32_t slice = part % parts;
                changed[part] = tinyInputsChanged(kernels, sign, end / parts * slice,
                                                  slice + 1 == parts ? end : end / parts * (slice + 1));
            });
    for (auto& thread : threads)
        thread.join();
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

INSTANTIATE_TEST_SUITE_P(Builds, KernelSine, testing::ValuesIn(builds()),
                         [](const testing::TestParamInfo<Build>& build)
                         { return std::string(build.param.name); });
} // namespace

#pragma once

#include "dsp/SaturationKernels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

// Checks the kernels' cubic stage against its curve written out one float at a time.
namespace cubic_accuracy
{
inline float fromBits(std::uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

// The cubic curve of the per-sample stage: the clamp (NaN going to -1), three soft clips 1.5b - 0.5b^3
// each rounded to float (the square in float, the rest in double), then -4 dB in float.
inline float cubicCurve(float u, float minus4dB)
{
    float b = u > 1.0f ? 1.0f : (u > -1.0f ? u : -1.0f);
    for (int pass = 0; pass < 3; ++pass)
        b = static_cast<float>((1.0 - static_cast<double>(b * b) / 3.0) * (static_cast<double>(b) * 1.5));
    return b * minus4dB;
}

// The floats whose bit patterns lie in [first, last], in steps of `stride` patterns, through the cubic stage
// at drive 1 (the curve's argument is the float itself) with the dry sample weighted by 0: how many give
// another result than the curve (NaN counting as equal to NaN).
inline std::uint64_t countMismatches(const SaturationKernels& kernels, std::uint64_t first,
                                     std::uint64_t last, float minus4dB, std::uint64_t stride = 1)
{
    constexpr int batch = 4096;
    std::vector<double> samples(batch);
    std::vector<float> inputs(batch);
    std::uint64_t mismatches = 0;
    for (std::uint64_t next = first; next <= last;)
    {
        int count = 0;
        for (; count < batch && next <= last; ++count, next += stride)
        {
            inputs[static_cast<size_t>(count)] = fromBits(static_cast<std::uint32_t>(next));
            samples[static_cast<size_t>(count)] = static_cast<double>(inputs[static_cast<size_t>(count)]);
        }
        kernels.cubicStage(samples.data(), count, 1.0, minus4dB, 0.0);
        for (size_t i = 0; i < static_cast<size_t>(count); ++i)
        {
            const double expected =
                static_cast<double>(cubicCurve(inputs[i], minus4dB)) + 0.0 * static_cast<double>(inputs[i]);
            const bool same = std::isnan(expected) ? std::isnan(samples[i])
                                                   : std::memcmp(&expected, &samples[i], sizeof(double)) == 0;
            mismatches += same ? 0u : 1u;
        }
    }
    return mismatches;
}

// The same spread over threads.
inline std::uint64_t countMismatchesInParallel(const SaturationKernels& kernels, std::uint64_t first,
                                               std::uint64_t last, float minus4dB, unsigned numThreads)
{
    numThreads = std::max(1u, numThreads);
    const std::uint64_t total = last - first + 1;
    std::vector<std::uint64_t> counts(numThreads, 0);
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < numThreads; ++t)
    {
        const std::uint64_t begin = first + total * t / numThreads;
        const std::uint64_t end = first + total * (t + 1) / numThreads;
        if (end > begin)
            threads.emplace_back([&kernels, &counts, t, begin, end, minus4dB]
                                 { counts[t] = countMismatches(kernels, begin, end - 1, minus4dB); });
    }
    for (auto& thread : threads)
        thread.join();

    std::uint64_t all = 0;
    for (const auto count : counts)
        all += count;
    return all;
}
} // namespace cubic_accuracy

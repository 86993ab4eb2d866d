#pragma once

#include "dsp/SaturationKernels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <math.h>
#include <thread>
#include <vector>

// Checks the kernels' sine against the double-precision sine rounded once to float, which is the
// correctly rounded single-precision sine (a double result would have to lie within 2^-29 ulp of a
// midpoint between two floats to round otherwise).
namespace sine_accuracy
{
inline float fromBits(std::uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

// Position of a float on the line of all floats, so that neighbours differ by 1.
inline std::int64_t orderOf(float value)
{
    std::int32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits < 0 ? -static_cast<std::int64_t>(bits & 0x7fffffff) : static_cast<std::int64_t>(bits);
}

inline float correctlyRoundedSine(float x)
{
    return static_cast<float>(std::sin(static_cast<double>(x)));
}

struct Result
{
    std::uint64_t checked = 0;
    std::uint64_t beyondOneUlp = 0;
    std::int64_t worstUlps = 0;
    float worstInput = 0.0f;
    std::uint64_t nonNaNForNaN = 0;       // NaN or infinite inputs whose sine came out as a number
    std::uint64_t differsFromLibrary = 0; // finite inputs whose sine is not the C library's sinf bit for bit

    void add(const Result& other)
    {
        checked += other.checked;
        beyondOneUlp += other.beyondOneUlp;
        nonNaNForNaN += other.nonNaNForNaN;
        differsFromLibrary += other.differsFromLibrary;
        if (other.worstUlps > worstUlps)
        {
            worstUlps = other.worstUlps;
            worstInput = other.worstInput;
        }
    }
};

// Every float whose bit pattern lies in [first, last], in steps of `stride` patterns.
inline Result checkPatterns(const SaturationKernels& kernels, std::uint64_t first, std::uint64_t last,
                            std::uint64_t stride = 1)
{
    constexpr int batch = 1024;
    Result result;
    float inputs[batch];
    float outputs[batch];

    for (std::uint64_t start = first; start <= last;)
    {
        int count = 0;
        for (; count < batch && start <= last; ++count, start += stride)
            inputs[count] = fromBits(static_cast<std::uint32_t>(start));
        kernels.sine(inputs, outputs, count);

        for (int i = 0; i < count; ++i)
        {
            const float x = inputs[i];
            ++result.checked;
            if (!std::isfinite(x))
            {
                result.nonNaNForNaN += std::isnan(outputs[i]) ? 0u : 1u;
                continue;
            }
            if (orderOf(outputs[i]) != orderOf(::sinf(x)))
                ++result.differsFromLibrary;
            const auto ulps = std::abs(orderOf(outputs[i]) - orderOf(correctlyRoundedSine(x)));
            if (ulps > 1)
                ++result.beyondOneUlp;
            if (ulps > result.worstUlps)
            {
                result.worstUlps = ulps;
                result.worstInput = x;
            }
        }
    }
    return result;
}

// The same spread over threads.
inline Result checkPatternsInParallel(const SaturationKernels& kernels, std::uint64_t first,
                                      std::uint64_t last, unsigned numThreads)
{
    numThreads = std::max(1u, numThreads);
    const std::uint64_t total = last - first + 1;
    std::vector<Result> results(numThreads);
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < numThreads; ++t)
    {
        const std::uint64_t begin = first + total * t / numThreads;
        const std::uint64_t end = first + total * (t + 1) / numThreads;
        if (end > begin)
            threads.emplace_back([&kernels, &results, t, begin, end]
                                 { results[t] = checkPatterns(kernels, begin, end - 1); });
    }
    for (auto& thread : threads)
        thread.join();

    Result all;
    for (const auto& r : results)
        all.add(r);
    return all;
}
} // namespace sine_accuracy

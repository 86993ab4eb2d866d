#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <random>
#include <string>

// Generated bad-input cases that replay exactly. Every case draws from its own generator,
// seeded from a fixed base seed and the case's index, so one failing case can be rerun alone.
//
// Settings (environment variables):
//   ZELK_FUZZ_CASES  number of cases each fuzz test runs (each test has a small default)
//   ZELK_FUZZ_SEED   base seed (default fixed), to explore other cases
//   ZELK_FUZZ_CASE   run only this case index (replaying a failure; ZELK_FUZZ_CASES must
//                    exceed it)
//   ZELK_FUZZ_TRACE  print each case as it starts, to find the one that hangs
namespace fuzz
{
constexpr std::uint64_t defaultSeed = std::uint64_t{0x5a656c6b51697230};

inline std::optional<std::uint64_t> environmentNumber(const char* name)
{
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0')
        return std::nullopt;

    char* end = nullptr;
    const auto value = std::strtoull(text, &end, 0);
    if (end == nullptr || *end != '\0')
        return std::nullopt;
    return value;
}

inline int caseCount(int defaultCount)
{
    if (const auto value = environmentNumber("ZELK_FUZZ_CASES"); value.has_value() && *value > 0)
        return static_cast<int>(std::min(*value, std::uint64_t{100000000}));
    return defaultCount;
}

inline std::uint64_t baseSeed()
{
    return environmentNumber("ZELK_FUZZ_SEED").value_or(defaultSeed);
}

// The draws are spelled out instead of using the standard distributions, whose results
// differ between standard libraries: a seed must give the same cases everywhere.
class Random
{
public:
    explicit Random(std::uint64_t seed) : generator(seed) {}

    std::uint64_t next() { return generator(); }

    // 0 <= result < limit (limit > 0).
    template <typename Integer> Integer below(Integer limit)
    {
        return static_cast<Integer>(next() % static_cast<std::uint64_t>(limit));
    }

    int between(int low, int high) { return low + below(high - low + 1); }
    bool oneIn(int n) { return below(n) == 0; }
    std::uint8_t byte() { return static_cast<std::uint8_t>(next() >> 56); }

    template <typename Container> const auto& pick(const Container& items)
    {
        return items[below(static_cast<size_t>(std::size(items)))];
    }

private:
    std::mt19937_64 generator;
};

inline std::string replayHint(std::uint64_t seed, int index)
{
    return "fuzz case " + std::to_string(index) + " (replay: ZELK_FUZZ_SEED=" + std::to_string(seed) +
           " ZELK_FUZZ_CASE=" + std::to_string(index) + ")";
}

// Runs body(random, index) for every case, or for the one case ZELK_FUZZ_CASE names; stops at
// the first failing case, whose index and seed the failure message carries.
template <typename Body> void forEachCase(int defaultCount, Body&& body)
{
    const auto seed = baseSeed();
    const auto only = environmentNumber("ZELK_FUZZ_CASE");
    const int count = caseCount(defaultCount);
    const bool trace = std::getenv("ZELK_FUZZ_TRACE") != nullptr;

    for (int index = 0; index < count; ++index)
    {
        if (only.has_value() && static_cast<std::uint64_t>(index) != *only)
            continue;

        SCOPED_TRACE(replayHint(seed, index));
        if (trace)
            std::fprintf(stderr, "%s\n", replayHint(seed, index).c_str());
        Random random(seed ^ (std::uint64_t{0x9e3779b97f4a7c15} * static_cast<std::uint64_t>(index + 1)));
        body(random, index);

        if (::testing::Test::HasFailure())
            return;
    }
}
} // namespace fuzz

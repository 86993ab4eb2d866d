#include "dsp/InstructionSet.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace
{
using Level = InstructionSet::Level;

Level detectHighest() noexcept
{
#if defined(__x86_64__) && defined(__GNUC__)
    __builtin_cpu_init();
    if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("fma"))
        return Level::baseline;
    // The AVX-512 kernels use the foundation with the 256-bit forms (VL) and the doubleword and
    // quadword conversions (DQ); BW comes with them on every processor that has both.
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
        __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512bw"))
        return Level::avx512;
    return Level::avx2Fma;
#else
    return Level::baseline;
#endif
}

bool environmentSays(const char* name, const char* value) noexcept
{
    const char* set = std::getenv(name);
    return set != nullptr && std::strcmp(set, value) == 0;
}

Level limitFromEnvironment() noexcept
{
    const char* forced = std::getenv("ZELK_FORCE_BASELINE");
    if (forced != nullptr && std::strcmp(forced, "") != 0 && std::strcmp(forced, "0") != 0)
        return Level::baseline;
    if (environmentSays("ZELK_INSTRUCTION_SET", "baseline"))
        return Level::baseline;
    if (environmentSays("ZELK_INSTRUCTION_SET", "avx2"))
        return Level::avx2Fma;
    return Level::avx512;
}

std::atomic<Level>& limit() noexcept
{
    static std::atomic<Level> value{limitFromEnvironment()};
    return value;
}
} // namespace

Level InstructionSet::workOutHighest() noexcept
{
    static const Level available = detectHighest();
    highestLevel.store(static_cast<int>(available), std::memory_order_relaxed);
    return available;
}

// Looks at the limit again after storing: a limit changed meanwhile by another thread is not
// overwritten with the level of the one before.
Level InstructionSet::workOutActive() noexcept
{
    const auto available = highest();
    for (;;)
    {
        const auto cap = limit().load(std::memory_order_acquire);
        const auto level = cap < available ? cap : available;
        activeLevel.store(static_cast<int>(level), std::memory_order_seq_cst);
        if (limit().load(std::memory_order_seq_cst) == cap)
            return level;
    }
}

void InstructionSet::limitTo(Level level) noexcept
{
    limit().store(level);
    workOutActive();
}

void InstructionSet::removeLimit() noexcept
{
    limit().store(Level::avx512);
    workOutActive();
}

void InstructionSet::forceBaseline(bool shouldForce) noexcept
{
    if (shouldForce)
        limitTo(Level::baseline);
    else
        removeLimit();
}

const char* InstructionSet::nameOf(Level level) noexcept
{
    switch (level)
    {
    case Level::baseline:
        return "baseline";
    case Level::avx2Fma:
        return "avx2Fma";
    case Level::avx512:
        return "avx512";
    }
    return "unknown";
}

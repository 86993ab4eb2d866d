#include "dsp/InstructionSet.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace
{
bool detectAvx2Fma() noexcept
{
#if defined(__x86_64__) && defined(__GNUC__)
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#else
    return false;
#endif
}

bool baselineRequestedByEnvironment() noexcept
{
    const char* value = std::getenv("ZELK_FORCE_BASELINE");
    return value != nullptr && std::strcmp(value, "") != 0 && std::strcmp(value, "0") != 0;
}

std::atomic<bool>& forcedBaseline() noexcept
{
    static std::atomic<bool> forced{baselineRequestedByEnvironment()};
    return forced;
}
} // namespace

bool InstructionSet::processorHasAvx2Fma() noexcept
{
    static const bool available = detectAvx2Fma();
    return available;
}

bool InstructionSet::useAvx2Fma() noexcept
{
    return processorHasAvx2Fma() && !forcedBaseline().load(std::memory_order_relaxed);
}

void InstructionSet::forceBaseline(bool shouldForce) noexcept
{
    forcedBaseline().store(shouldForce, std::memory_order_relaxed);
}

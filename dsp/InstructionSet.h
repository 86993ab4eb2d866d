#pragma once

#include <atomic>

// Which build of the vectorised DSP kernels runs: AVX-512 where the processor has it (eight doubles an
// instruction), else AVX2 + FMA (four), else the baseline x86-64 build (SSE2, two). All of them give the
// same sound within far less than anything audible; tests run every build the processor has.
//
// A limit keeps every kernel at or below a level, for testing the lower builds on a machine that has the
// higher ones, or to rule a build out when chasing a fault. From the environment:
//   ZELK_INSTRUCTION_SET=baseline | avx2 | avx512
//   ZELK_FORCE_BASELINE=1 (the same as ZELK_INSTRUCTION_SET=baseline)
class InstructionSet
{
public:
    enum class Level
    {
        baseline = 0,
        avx2Fma = 1,
        avx512 = 2,
    };

    // The level every kernel uses now: the highest the processor has, within the limit. Any thread.
    // Every kernel table asks for it once a block or more, so after the first call it is one load.
    static Level active() noexcept
    {
        const int level = activeLevel.load(std::memory_order_relaxed);
        return level >= 0 ? static_cast<Level>(level) : workOutActive();
    }

    // The highest level this processor can run at all.
    static Level highest() noexcept
    {
        const int level = highestLevel.load(std::memory_order_relaxed);
        return level >= 0 ? static_cast<Level>(level) : workOutHighest();
    }

    // Tests only: change the limit between blocks, never while one runs.
    static void limitTo(Level level) noexcept;
    static void removeLimit() noexcept;

    static bool useAvx2Fma() noexcept { return active() >= Level::avx2Fma; }
    static bool useAvx512() noexcept { return active() >= Level::avx512; }
    static bool processorHasAvx2Fma() noexcept { return highest() >= Level::avx2Fma; }
    static bool processorHasAvx512() noexcept { return highest() >= Level::avx512; }

    // Tests only: limitTo(baseline), or no limit.
    static void forceBaseline(bool shouldForce) noexcept;

    static const char* nameOf(Level level) noexcept;

    // Of a kernel table's builds (null where one is not compiled in or the processor lacks it), the one
    // that runs now: the highest at or below the active level.
    template <typename Kernels>
    static const Kernels& pick(const Kernels& baseline, const Kernels* avx2Fma,
                               const Kernels* avx512) noexcept
    {
        const auto level = active();
        if (avx512 != nullptr && level >= Level::avx512)
            return *avx512;
        if (avx2Fma != nullptr && level >= Level::avx2Fma)
            return *avx2Fma;
        return baseline;
    }

    InstructionSet() = delete;

private:
    static Level workOutActive() noexcept;
    static Level workOutHighest() noexcept;

    // -1 until worked out; constant-initialised, so a kernel table asked for during static
    // initialisation finds them in a known state.
    inline static std::atomic<int> activeLevel{-1};
    inline static std::atomic<int> highestLevel{-1};
};

// Checks the saturation kernels' sine on all 2^32 float inputs, in every build this machine can run:
// within 1 ulp of the correctly rounded sine for every finite input, NaN for NaN and infinities. It
// also counts the inputs whose sine differs from the C library's sinf (none, for the build that
// matches the library's own). Then the cubic stage's curve of every float, against the curve written
// out one float at a time: the same bits for all 2^32.
// About a minute a build on 8 cores.
//
//   build/tools/ZelkSineCheck            all builds, every core
//   build/tools/ZelkSineCheck 4          on 4 threads

#include "dsp/SaturationKernels.h"
#include "tests/support/CubicAccuracy.h"
#include "tests/support/SineAccuracy.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <utility>
#include <vector>

int main(int argc, char** argv)
{
    unsigned threads = std::thread::hardware_concurrency();
    if (argc > 1)
        threads = static_cast<unsigned>(std::strtoul(argv[1], nullptr, 10));

    // The fused builds must give the C library's FMA build bit for bit, which is the one the library runs
    // on a processor with FMA; the baseline matches its SSE2 build, which runs only where there is no FMA.
    struct Build
    {
        const char* name;
        const SaturationKernels* kernels;
        bool matchesLibrary;
    };
    const auto* avx2 = SaturationKernels::avx2Fma();
    std::vector<Build> builds{{"baseline", &SaturationKernels::baseline(), avx2 == nullptr}};
    if (avx2 != nullptr)
        builds.push_back({"avx2Fma", avx2, true});
    else
        std::printf("This processor has no AVX2 + FMA: checking the baseline build only.\n");
    if (const auto* avx512 = SaturationKernels::avx512())
        builds.push_back({"avx512", avx512, true});

    // The processor's -4 dB (kMinus4dB), formed the same way.
    const float minus4dB = std::pow(10.0f, -0.2f);
    bool allGood = true;
    for (const auto& [name, kernels, matchesLibrary] : builds)
    {
        const auto result = sine_accuracy::checkPatternsInParallel(*kernels, 0, 0xffffffffull, threads);
        const bool good = result.checked == (1ull << 32) && result.beyondOneUlp == 0 &&
                          result.nonNaNForNaN == 0 && (!matchesLibrary || result.differsFromLibrary == 0);
        std::printf("%s: %llu inputs, %llu beyond 1 ulp (worst %lld ulps at %.9g), %llu non-NaN results for "
                    "NaN or infinite inputs, %llu different from the C library's sinf: %s\n",
                    name, static_cast<unsigned long long>(result.checked),
                    static_cast<unsigned long long>(result.beyondOneUlp),
                    static_cast<long long>(result.worstUlps), static_cast<double>(result.worstInput),
                    static_cast<unsigned long long>(result.nonNaNForNaN),
                    static_cast<unsigned long long>(result.differsFromLibrary), good ? "pass" : "FAIL");
        allGood = allGood && good;

        const auto cubicMismatches =
            cubic_accuracy::countMismatchesInParallel(*kernels, 0, 0xffffffffull, minus4dB, threads);
        std::printf("%s: cubic stage, %llu of 2^32 inputs different from the curve: %s\n", name,
                    static_cast<unsigned long long>(cubicMismatches), cubicMismatches == 0 ? "pass" : "FAIL");
        allGood = allGood && cubicMismatches == 0;
    }
    return allGood ? 0 : 1;
}

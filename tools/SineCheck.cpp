// Checks the saturation kernels' sine on all 2^32 float inputs, in every build this machine can run:
// within 1 ulp of the correctly rounded sine for every finite input, NaN for NaN and infinities. It
// also counts the inputs whose sine differs from the C library's sinf (none, for the build that
// matches the library's own).
// About a minute a build on 8 cores.
//
//   build/tools/ZelkSineCheck            all builds, every core
//   build/tools/ZelkSineCheck 4          on 4 threads

#include "dsp/SaturationKernels.h"
#include "tests/support/SineAccuracy.h"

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

    std::vector<std::pair<const char*, const SaturationKernels*>> builds{
        {"baseline", &SaturationKernels::baseline()}};
    if (const auto* avx2 = SaturationKernels::avx2Fma())
        builds.emplace_back("avx2Fma", avx2);
    else
        std::printf("This processor has no AVX2 + FMA: checking the baseline build only.\n");
    if (const auto* avx512 = SaturationKernels::avx512())
        builds.emplace_back("avx512", avx512);

    bool allGood = true;
    for (const auto& [name, kernels] : builds)
    {
        const auto result = sine_accuracy::checkPatternsInParallel(*kernels, 0, 0xffffffffull, threads);
        const bool good =
            result.checked == (1ull << 32) && result.beyondOneUlp == 0 && result.nonNaNForNaN == 0;
        std::printf("%s: %llu inputs, %llu beyond 1 ulp (worst %lld ulps at %.9g), %llu non-NaN results for "
                    "NaN or infinite inputs, %llu different from the C library's sinf: %s\n",
                    name, static_cast<unsigned long long>(result.checked),
                    static_cast<unsigned long long>(result.beyondOneUlp),
                    static_cast<long long>(result.worstUlps), static_cast<double>(result.worstInput),
                    static_cast<unsigned long long>(result.nonNaNForNaN),
                    static_cast<unsigned long long>(result.differsFromLibrary), good ? "pass" : "FAIL");
        allGood = allGood && good;
    }
    return allGood ? 0 : 1;
}

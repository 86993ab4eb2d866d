#pragma once

// Which build of the vectorised DSP kernels runs: the AVX2 + FMA one where the processor has both,
// else the baseline x86-64 (SSE2) one. Both give the same sound within far less than anything audible;
// tests run both.
//
// ZELK_FORCE_BASELINE=1 in the environment, or forceBaseline(true), keeps every kernel on the baseline
// build (for testing it on a machine with AVX2, or to rule the AVX2 build out when chasing a fault).
class InstructionSet
{
public:
    // Any thread; the answer changes only through forceBaseline.
    static bool useAvx2Fma() noexcept;

    // Whether this processor could run the AVX2 + FMA build at all.
    static bool processorHasAvx2Fma() noexcept;

    // Tests only: switch between the builds between blocks, not while one runs.
    static void forceBaseline(bool shouldForce) noexcept;

    InstructionSet() = delete;
};

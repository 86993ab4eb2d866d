#pragma once

// The band models' filters in series over a block, for models whose amount stays put for the block
// (the usual case), in three builds of the same source: baseline x86-64 (SSE2), AVX2 + FMA and AVX-512,
// picked at run time like SaturationKernels. Each model is a state-space step: its output and two new
// integrator states are weighted sums of the input and the two states (BandModel works the weights out
// once a block). The baseline build runs the two channels side by side in one register, sample by
// sample; the wider builds run a model over several samples of a channel at once (BandKernelsBody.h).
struct BandKernels
{
    struct Step
    {
        double outX, outZ1, outZ2; // output
        double z1X, z1Z1, z1Z2;    // first integrator
        double z2X, z2Z1, z2Z2;    // second integrator
    };

    // Integrator states of both channels (index 0 and 1), carried from block to block.
    struct States
    {
        double z1[2];
        double z2[2];
    };

    // What the wider builds work out from a model's step for a run of samples, kept by the caller from
    // block to block (one per model, touched only by the thread that processes) so that it is worked out
    // again only when the step changes, or another build runs.
    struct Weights
    {
        alignas(64) double values[64];
        // The same for the shorter run that ends a block, one table for each length (1 .. maxTailLength),
        // each worked out the first time a block ends with it; bit n of tails stands for length n.
        static constexpr int maxTailLength = 7;
        alignas(64) double tailValues[maxTailLength][64];
        unsigned tails = 0;
        Step step{};
        const void* build = nullptr; // the build that worked the values out, null before the first run
    };

    // Every sample through models 0 .. numModels-1 in turn, channels side by side; right may be null
    // for a mono block (its lane then carries silence and is not written).
    void (*runSeries)(const Step* steps, States* states, int numModels, double* left, double* right,
                      int count) noexcept;

    // runSeries with each model's kept weights (weights[m] for model m).
    void (*runSeriesWithWeights)(const Step* steps, States* states, Weights* const* weights, int numModels,
                                 double* left, double* right, int count) noexcept;

    static const BandKernels& active() noexcept;
    static const BandKernels& baseline() noexcept;
    // Null on a processor without AVX2 and FMA.
    static const BandKernels* avx2Fma() noexcept;
    // Null on a processor without AVX-512 or where that build is not compiled in.
    static const BandKernels* avx512() noexcept;

    static constexpr int maxModels = 6;
};

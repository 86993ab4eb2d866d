#pragma once

// The saturation stages' curves and DC trackers over whole arrays, in three builds of the same source:
// baseline x86-64 (SSE2), AVX2 + FMA, and AVX-512 (eight lanes at once, with the same results as AVX2 +
// FMA). Every single-precision step is the very operation of the per-sample stage (Ferrox), lane by lane.
// The sine is our own vectorised form of the C library's sinf (glibc's algorithm and constants, fused
// where glibc's FMA build fuses), so it gives the library's results bit for bit and stays within 1 ulp
// of the correctly rounded sine.
//
// All functions take arrays of `count` samples (and removeDc its trackers' states) and touch nothing
// else, so any thread may call them.
struct SaturationKernels
{
    // out[i] = sine of in[i]; in and out may be the same array.
    void (*sine)(const float* in, float* out, int count) noexcept;

    // The sine curve up to its DC step: e[i] = the nested sine fold of float(drive * dry[i]).
    void (*sineFold)(const double* dry, float* e, int count, double drive) noexcept;

    // samples[i] = double(float(kPlus4dB * e[i])) + dryWeight * samples[i].
    void (*sineBlend)(const float* e, double* samples, int count, float plus4dB, double dryWeight) noexcept;

    // The whole cubic stage in place: clamp, three soft clips, -4 dB, plus dryWeight * the sample.
    void (*cubicStage)(double* samples, int count, double drive, float minus4dB, double dryWeight) noexcept;

    // Up to maxTrackers DC trackers of sine stages side by side, each over its own array of `count`
    // folded curve values, in place: values[k][i] minus tracker k's one-pole recursion of them, exactly
    // as the per-sample stage steps it (including its restart after a non-finite value). coefficients[k]
    // is tracker k's coefficient; states[k] holds its state before and after.
    void (*removeDc)(float* const* values, const float* coefficients, float* states, int numTrackers,
                     int count) noexcept;
    static constexpr int maxTrackers = 8;

    // removeDc, then sineBlend of tracker k's results into samples[k] with dryWeights[k], without storing
    // the results in values[k], which keep the curve values given.
    void (*removeDcAndBlend)(float* const* values, const float* coefficients, float* states, int numTrackers,
                             int count, double* const* samples, const double* dryWeights,
                             float plus4dB) noexcept;

    // The bias stage, the saturator pair and the harmonic network over one block of one or two
    // channels, every stage active, in place: the same samples and tracker states as the stages run one
    // after the other. The sine stages are, in order, bias, pair A, network B2 and network A2; the cubic
    // stages pair B, network B1 and network A1. Sine stage s's tracker on channel c sits at
    // s * numChannels + c; states hold them before and after.
    struct Section
    {
        double sineDrives[4], sineDryWeights[4];
        double cubicDrives[3], cubicDryWeights[3];
        double trim, networkGain;
        float plus4dB, minus4dB;
        float coefficients[maxTrackers], states[maxTrackers];
    };
    void (*section)(double* const* channels, int numChannels, int numSamples, Section& section) noexcept;

    // The build that runs here (InstructionSet).
    static const SaturationKernels& active() noexcept;
    static const SaturationKernels& baseline() noexcept;
    // Null on a processor without AVX2 and FMA.
    static const SaturationKernels* avx2Fma() noexcept;
    // Null on a processor without AVX-512 (InstructionSet), or where the build leaves it out.
    static const SaturationKernels* avx512() noexcept;

    // Inputs of this magnitude and above (and NaN, infinities) go to the C library's sinf; below
    // identityLimit the correctly rounded sine of a float is the float itself.
    static constexpr float vectorLimit = 120.0f;
    static constexpr float identityLimit = 0x1p-12f;
};

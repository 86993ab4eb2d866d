// The saturation kernels' curves alone, in the build that runs here (ZELK_INSTRUCTION_SET picks a lower
// one), over 1024 samples of uniform noise: the nested sine fold and the cubic stage at the drives the
// section runs them at, and the sine by itself over the range the second and third sines see. With the
// section's and the bands' own cases, these split what a block costs.
//
//   build/tools/ZelkBenchmark --benchmark_filter=kernel
//   ZELK_INSTRUCTION_SET=avx2 build/tools/ZelkBenchmark --benchmark_filter=kernel

#include "dsp/Ferrox.h"
#include "dsp/SaturationKernels.h"

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace
{
constexpr int numSamples = 1024;

void perSample(benchmark::State& state)
{
    state.counters["ns/sample"] =
        benchmark::Counter(static_cast<double>(numSamples) * 1e-9,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

std::vector<double> noise(double low, double high)
{
    std::vector<double> samples(numSamples);
    juce::Random random(1);
    for (auto& sample : samples)
        sample = low + (high - low) * random.nextDouble();
    return samples;
}

// range(0): the noise's peak in thousandths; range(1): the drive in thousandths. The bias stage at BIAS
// 0 sees about a quarter of full scale at drive 0.025; at BIAS +36 full scale comes in 63 times louder
// at drive 0.1.
void kernelSineFold(benchmark::State& state)
{
    const double peak = static_cast<double>(state.range(0)) / 1000.0;
    const double drive = static_cast<double>(state.range(1)) / 1000.0;
    const auto dry = noise(-peak, peak);
    std::vector<float> curves(numSamples);
    const auto& kernels = SaturationKernels::active();
    const juce::ScopedNoDenormals noDenormals;
    for (auto _ : state)
    {
        kernels.sineFold(dry.data(), curves.data(), numSamples, drive);
        benchmark::DoNotOptimize(curves.data());
    }
    perSample(state);
}

// The same arguments as kernelSineFold.
void kernelCubicStage(benchmark::State& state)
{
    const double peak = static_cast<double>(state.range(0)) / 1000.0;
    const double drive = static_cast<double>(state.range(1)) / 1000.0;
    const auto dry = noise(-peak, peak);
    auto samples = dry;
    const auto& kernels = SaturationKernels::active();
    const juce::ScopedNoDenormals noDenormals;
    for (auto _ : state)
    {
        samples = dry;
        kernels.cubicStage(samples.data(), numSamples, drive, kMinus4dB, 1.0 - drive);
        benchmark::DoNotOptimize(samples.data());
    }
    perSample(state);
}

// The sine alone over [-1.1, 1.9], where the fold's second and third sines take their arguments.
void kernelSine(benchmark::State& state)
{
    const auto wide = noise(-1.1, 1.9);
    std::vector<float> in(wide.begin(), wide.end()), out(numSamples);
    const auto& kernels = SaturationKernels::active();
    for (auto _ : state)
    {
        kernels.sine(in.data(), out.data(), numSamples);
        benchmark::DoNotOptimize(out.data());
    }
    perSample(state);
}
} // namespace

BENCHMARK(kernelSineFold)->ArgNames({"peak", "drive"})->Args({250, 25})->Args({63000, 100});
BENCHMARK(kernelCubicStage)->ArgNames({"peak", "drive"})->Args({250, 23})->Args({1000, 1000});
BENCHMARK(kernelSine);

// The saturation section alone (bias stage, saturator pair, harmonic network, voiced as the processor
// voices them), over blocks as long as the chain hands it: a host block's length, or twice that where
// oversampling runs (from 88.2 kHz). Most of what a short block costs more per sample comes from
// here and from the per-block set-up elsewhere; this separates the two.
#include "dsp/SaturationSection.h"
#include "dsp/SaturationStages.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
void saturationSection(benchmark::State& state)
{
    const auto numChannels = static_cast<int>(state.range(0));
    const auto numSamples = static_cast<int>(state.range(1));
    constexpr double rate = 48000.0;

    DSPContext context;
    context.setSampleRate(rate);
    SaturatorPair pair(&context);
    HarmonicNetwork network(&context);
    auto bias = std::make_unique<Ferrox>(&context);
    prepareSaturationStages(
        {rate, static_cast<juce::uint32>(numSamples), static_cast<juce::uint32>(numChannels)}, pair, network,
        *bias);
    bias->setDrive(0.025f);

    juce::AudioBuffer<double> signal(numChannels, numSamples), buffer(numChannels, numSamples);
    juce::Random random(1);
    for (int channel = 0; channel < numChannels; ++channel)
        for (int i = 0; i < numSamples; ++i)
            signal.setSample(channel, i, random.nextDouble() * 0.5 - 0.25);

    // As the processor runs it: tiny powers in the sine fold would otherwise cost denormal assists.
    const juce::ScopedNoDenormals noDenormals;
    for (auto _ : state)
    {
        buffer.makeCopyOf(signal, true);
        SaturationSection::process(*bias, pair, network, buffer);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
    state.counters["ns/sample"] =
        benchmark::Counter(static_cast<double>(numSamples) * 1e-9,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK(saturationSection)
    ->ArgNames({"channels", "samples"})
    ->ArgsProduct({{1, 2}, {8, 16, 32, 64, 128, 512, 1024}});

namespace
{
// How long one sample takes to come through, with nothing to overlap it: each block is one sample, and
// its input waits on the output of the block before (times zero, which keeps the value and the wait).
// A block of any length waits out at least the part of this that follows the bias stage, the pair and
// the network on its last sample, after everything else in the block is done.
template <typename Process> void timeOneSampleThrough(benchmark::State& state, Process&& process)
{
    juce::AudioBuffer<double> buffer(1, 1);
    juce::Random random(1);
    double previous = 0.0;

    const juce::ScopedNoDenormals noDenormals;
    for (auto _ : state)
    {
        buffer.setSample(0, 0, random.nextDouble() * 0.5 - 0.25 + previous * 0.0);
        process(buffer);
        previous = buffer.getSample(0, 0);
    }
    benchmark::DoNotOptimize(previous);
}

struct VoicedSection
{
    VoicedSection()
    {
        context.setSampleRate(48000.0);
        prepareSaturationStages({48000.0, 1, 1}, pair, network, *bias);
        bias->setDrive(0.025f);
    }

    DSPContext context;
    SaturatorPair pair{&context};
    HarmonicNetwork network{&context};
    std::unique_ptr<Ferrox> bias = std::make_unique<Ferrox>(&context);
};

void saturationSectionLatency(benchmark::State& state)
{
    VoicedSection section;
    timeOneSampleThrough(state,
                         [&](juce::AudioBuffer<double>& buffer) {
                             SaturationSection::process(*section.bias, section.pair, section.network, buffer);
                         });
}

void biasStageLatency(benchmark::State& state)
{
    VoicedSection section;
    timeOneSampleThrough(state, [&](juce::AudioBuffer<double>& buffer) { section.bias->process(buffer); });
}
} // namespace

BENCHMARK(saturationSectionLatency);
BENCHMARK(biasStageLatency);

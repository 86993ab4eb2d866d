// Real-time factor of the whole processor: seconds of audio processed per second of CPU on one
// core, reported as the "realtime" counter. All four bands boost (+9 dB at x1.0), the rest is at
// its defaults.
//
//   build/tools/ZelkBenchmark                      every case
//   build/tools/ZelkBenchmark --benchmark_filter='channels:2/rate:48000/os:1/block:512'
//   build/tools/ZelkBenchmark --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
//   build/tools/ZelkBenchmark --benchmark_filter=processFullScale   full-scale noise at BIAS 0 and +36

#include "processor/GlobalKeys.h"
#include "processor/PluginProcessor.h"
#include "tests/support/TemporaryHome.h"
#include "tools/benchmark/BlockTiming.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <memory>

namespace
{
void setParameter(PluginProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = processor.valueTreeState.getParameter(id);
    parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
}

std::unique_ptr<PluginProcessor> makeProcessor(int numChannels, double rate, bool oversampling, int blockSize)
{
    auto processor = std::make_unique<PluginProcessor>();
    const auto set = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(set);
    layout.outputBuses.add(set);
    processor->setBusesLayout(layout);
    processor->setRateAndBufferSizeDetails(rate, blockSize);
    processor->prepareToPlay(rate, blockSize);

    setParameter(*processor, kOversamplingId, oversampling ? 1.0f : 0.0f);
    for (const auto* id : {&kLowGainId, &kLowMidGainId, &kMidHighGainId, &kHighGainId})
        setParameter(*processor, *id, 4.0f);
    return processor;
}

// Blocks of uniform noise of the given peak through the processor, the real-time factor as the counter.
void timeBlocks(benchmark::State& state, PluginProcessor& processor, int numChannels, double rate,
                int blockSize, float peak)
{
    timeProcessBlocks(state, processor, noiseBlock(numChannels, numChannels, blockSize, peak), rate);
}

void processBlocks(benchmark::State& state)
{
    const int numChannels = static_cast<int>(state.range(0));
    const double rate = static_cast<double>(state.range(1));
    const bool oversampling = state.range(2) != 0;
    const int blockSize = static_cast<int>(state.range(3));
    auto processor = makeProcessor(numChannels, rate, oversampling, blockSize);
    timeBlocks(state, *processor, numChannels, rate, blockSize, 0.25f);
}

// Stereo at 48 kHz, OS on, blocks of 512, with noise at full scale and BIAS at 0 or +36 dB: at +36 the
// curves see their widest inputs, most of them beyond the sine's shortest path.
void processFullScale(benchmark::State& state)
{
    auto processor = makeProcessor(2, 48000.0, true, 512);
    setParameter(*processor, kBiasId, static_cast<float>(state.range(0)));
    timeBlocks(state, *processor, 2, 48000.0, 512, 1.0f);
}
} // namespace

BENCHMARK(processBlocks)
    ->ArgNames({"channels", "rate", "os", "block"})
    ->ArgsProduct({{1, 2}, {44100, 48000, 96000}, {1, 0}, {64, 512}})
    ->Unit(benchmark::kMicrosecond);

BENCHMARK(processFullScale)->ArgNames({"bias"})->Args({0})->Args({36})->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    const TemporaryHome home("zelk-benchmark-home");
    const juce::ScopedJuceInitialiser_GUI juce;

    return runRegisteredBenchmarks(argc, argv);
}

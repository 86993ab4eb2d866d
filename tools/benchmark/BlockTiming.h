#pragma once

#include <benchmark/benchmark.h>
#include <juce_audio_processors/juce_audio_processors.h>

// Shared by the benchmark programs that time a whole processor, our own or a hosted plug-in.

// The same uniform noise of the given peak (seed 1) in the first numChannels channels, silence in
// any others.
inline juce::AudioBuffer<float> noiseBlock(int totalChannels, int numChannels, int numSamples, float peak)
{
    juce::AudioBuffer<float> block(totalChannels, numSamples);
    block.clear();
    juce::Random random(1);
    for (int channel = 0; channel < numChannels; ++channel)
        for (int i = 0; i < numSamples; ++i)
            block.setSample(channel, i, (random.nextFloat() * 2.0f - 1.0f) * peak);
    return block;
}

// Times processBlock on a fresh copy of the same input each time; the "realtime" counter is seconds of
// audio processed per second of CPU time.
inline void timeProcessBlocks(benchmark::State& state, juce::AudioProcessor& processor,
                              const juce::AudioBuffer<float>& input, double rate)
{
    juce::AudioBuffer<float> buffer(input.getNumChannels(), input.getNumSamples());
    juce::MidiBuffer midi;
    for (auto _ : state)
    {
        buffer.makeCopyOf(input, true);
        processor.processBlock(buffer, midi);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }

    state.counters["realtime"] = benchmark::Counter(static_cast<double>(input.getNumSamples()) / rate *
                                                        static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate);
}

// What each program's main does once its cases are registered: Google Benchmark's own command line,
// run and report.
inline int runRegisteredBenchmarks(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The band models and the band oversampler alone, as the chain runs them with oversampling on at 48 kHz:
// the four bands in series over an up-sampled block (twice a host block's length), the same four through
// the band kernels alone (what the bands cost more is BandModel's own work around the kernels), the two
// transformer stages over a host block, the oversampler's two steps, and the three together. Short and
// long blocks side by side: with T(n) = F + n p, a short block's time less an eighth of the long one's
// is what a block pays whatever its length.
//
//   build/tools/ZelkBenchmark --benchmark_filter='^(bandsInSeries|bandKernels|transformers|oversampl)'

#include "dsp/BandKernels.h"
#include "dsp/BandModel.h"
#include "dsp/HalfBandOversampler.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
struct BandSetting
{
    int mode;
    double frequency, q, amount;
};

// Four boosts across the range, as the processor's bands run at +9 dB: peaks and the two shelves.
constexpr std::array<BandSetting, 4> bandSettings{
    {{2, 100.0, 0.7, 1.2}, {4, 700.0, 1.0, 1.5}, {4, 3000.0, 1.4, 1.1}, {3, 9000.0, 0.7, 0.9}}};

std::unique_ptr<BandModel<double>> makeModel(const BandSetting& setting, double rate, int numChannels,
                                             int blockSize)
{
    auto model = std::make_unique<BandModel<double>>("band");
    model->stopTimer(model->getTimerId()); // no draws while measuring: the amounts stay put
    model->setMode(setting.mode);
    model->setFrequency(setting.frequency);
    model->setQ(setting.q);
    model->setDriftScale(setting.amount);
    model->prepare({rate, static_cast<juce::uint32>(blockSize), static_cast<juce::uint32>(numChannels)});
    return model;
}

// The four bands at 96 kHz, owned here, with the pointers processInSeries takes.
struct FourBands
{
    FourBands(int numChannels, int blockSize)
    {
        for (size_t b = 0; b < owned.size(); ++b)
        {
            owned[b] = makeModel(bandSettings[b], 96000.0, numChannels, blockSize);
            models[b] = owned[b].get();
        }
    }

    void process(juce::dsp::AudioBlock<double>& block)
    {
        BandModel<double>::processInSeries(models.data(), static_cast<int>(models.size()), block);
    }

    std::array<std::unique_ptr<BandModel<double>>, 4> owned;
    std::array<BandModel<double>*, 4> models{};
};

juce::AudioBuffer<double> noise(int numChannels, int numSamples)
{
    juce::AudioBuffer<double> signal(numChannels, numSamples);
    juce::Random random(1);
    for (int channel = 0; channel < numChannels; ++channel)
        for (int i = 0; i < numSamples; ++i)
            signal.setSample(channel, i, random.nextDouble() * 0.5 - 0.25);
    return signal;
}

void perSample(benchmark::State& state, int numSamples)
{
    state.counters["ns/sample"] =
        benchmark::Counter(static_cast<double>(numSamples) * 1e-9,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Runs `process` on a fresh copy of the same noise every iteration and reports the time per sample.
template <typename Process>
void timeBlocks(benchmark::State& state, int numChannels, int numSamples, Process&& process)
{
    const auto signal = noise(numChannels, numSamples);
    juce::AudioBuffer<double> buffer(numChannels, numSamples);
    const juce::ScopedNoDenormals noDenormals;
    for (auto _ : state)
    {
        buffer.makeCopyOf(signal, true);
        process(buffer);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
    perSample(state, numSamples);
}

// The four bands through processInSeries, at 96 kHz (48 kHz up-sampled); `samples` is the up-sampled
// block's length.
void bandsInSeries(benchmark::State& state)
{
    const auto numChannels = static_cast<int>(state.range(0));
    const auto numSamples = static_cast<int>(state.range(1));
    FourBands bands(numChannels, numSamples);

    timeBlocks(state, numChannels, numSamples,
               [&](juce::AudioBuffer<double>& buffer)
               {
                   juce::dsp::AudioBlock<double> block(buffer);
                   bands.process(block);
               });
}

// A band's kernel step: the filter's sample step answered to a unit input and to each unit state, here
// as a peak (every mode costs the kernels the same).
BandKernels::Step stepOf(const BandSetting& band, double rate)
{
    const double g = std::tan(juce::MathConstants<double>::pi * band.frequency / rate);
    const double k = 1.0 / band.q;
    const double h = 1.0 / (1.0 + k * g + g * g);
    double out[3], next1[3], next2[3];
    for (int unit = 0; unit < 3; ++unit)
    {
        const double x = unit == 0 ? 1.0 : 0.0, z1 = unit == 1 ? 1.0 : 0.0, z2 = unit == 2 ? 1.0 : 0.0;
        const double hp = (x - (g + k) * z1 - z2) * h;
        const double bp = g * hp + z1;
        const double lp = g * bp + z2;
        next1[unit] = g * hp + bp;
        next2[unit] = g * bp + lp;
        out[unit] = x + band.amount * bp / band.q;
    }
    return {out[0], out[1], out[2], next1[0], next1[1], next1[2], next2[0], next2[1], next2[2]};
}

// The band kernels alone over the same four bands, with weights kept from block to block as BandModel
// keeps them: what bandsInSeries costs more is BandModel's own per-block work around them.
void bandKernels(benchmark::State& state)
{
    const auto numChannels = static_cast<int>(state.range(0));
    const auto numSamples = static_cast<int>(state.range(1));
    std::array<BandKernels::Step, 4> steps{};
    std::array<BandKernels::States, 4> states{};
    std::vector<BandKernels::Weights> kept(steps.size());
    std::array<BandKernels::Weights*, 4> keptPointers{};
    for (size_t b = 0; b < steps.size(); ++b)
    {
        steps[b] = stepOf(bandSettings[b], 96000.0);
        keptPointers[b] = &kept[b];
    }

    timeBlocks(state, numChannels, numSamples,
               [&](juce::AudioBuffer<double>& buffer)
               {
                   BandKernels::active().runSeriesWithWeights(
                       steps.data(), states.data(), keptPointers.data(), static_cast<int>(steps.size()),
                       buffer.getWritePointer(0), numChannels > 1 ? buffer.getWritePointer(1) : nullptr,
                       numSamples);
               });
}

// The two transformer stages through processEach at 48 kHz, as the chain runs them after the bands.
void transformers(benchmark::State& state)
{
    const auto numChannels = static_cast<int>(state.range(0));
    const auto numSamples = static_cast<int>(state.range(1));
    auto texture = makeModel({4, 60.0, 0.8, 0.3}, 48000.0, numChannels, numSamples);
    auto highPass = makeModel({1, 20.0, 0.7, 1.0}, 48000.0, numChannels, numSamples);
    std::array<BandModel<double>*, 2> models{texture.get(), highPass.get()};

    timeBlocks(state, numChannels, numSamples,
               [&](juce::AudioBuffer<double>& buffer)
               { BandModel<double>::processEach(models.data(), static_cast<int>(models.size()), buffer); });
}

// Up, the four bands, down: what the chain's oversampled band stage does with a host block.
void oversampledBands(benchmark::State& state)
{
    const auto numChannels = static_cast<int>(state.range(0));
    const auto numSamples = static_cast<int>(state.range(1));
    FourBands bands(numChannels, 2 * numSamples);
    HalfBandOversampler oversampler;
    oversampler.prepare(2, numSamples);

    timeBlocks(state, numChannels, numSamples,
               [&](juce::AudioBuffer<double>& buffer)
               {
                   juce::dsp::AudioBlock<double> block(buffer);
                   auto upsampled = oversampler.processSamplesUp(block);
                   bands.process(upsampled);
                   oversampler.processSamplesDown(block);
               });
}

// The oversampler alone, up and down.
void oversampler(benchmark::State& state)
{
    const auto numChannels = static_cast<int>(state.range(0));
    const auto numSamples = static_cast<int>(state.range(1));
    HalfBandOversampler halfBand;
    halfBand.prepare(2, numSamples);

    timeBlocks(state, numChannels, numSamples,
               [&](juce::AudioBuffer<double>& buffer)
               {
                   juce::dsp::AudioBlock<double> block(buffer);
                   halfBand.processSamplesUp(block);
                   halfBand.processSamplesDown(block);
               });
}
} // namespace

BENCHMARK(bandsInSeries)->ArgNames({"channels", "samples"})->ArgsProduct({{1, 2}, {128, 1024}});
BENCHMARK(bandKernels)->ArgNames({"channels", "samples"})->ArgsProduct({{1, 2}, {128, 1024}});
BENCHMARK(transformers)->ArgNames({"channels", "samples"})->ArgsProduct({{1, 2}, {64, 512}});
BENCHMARK(oversampledBands)->ArgNames({"channels", "samples"})->ArgsProduct({{1, 2}, {64, 512}});
BENCHMARK(oversampler)->ArgNames({"channels", "samples"})->ArgsProduct({{1, 2}, {64, 512}});

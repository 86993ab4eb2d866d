#include "dsp/HalfBandOversampler.h"

#include <algorithm>

namespace
{
// On x86-64 Linux the convolution also comes as an AVX build, picked at load time where the processor
// has it: four samples per instruction instead of two. AVX brings no fused multiply-add, so both builds
// round every product and sum as the plain C++ says.
// The clone's resolver runs while the program is being loaded, before a sanitizer's runtime is up, so
// sanitizer builds (which only test) keep the one default version.
#if defined(__x86_64__) && defined(__linux__) && defined(__GNUC__) && !defined(__SANITIZE_THREAD__) &&       \
    !defined(__SANITIZE_ADDRESS__)
#define ZELK_WITH_AVX_CLONE __attribute__((target_clones("avx", "default")))
#else
#define ZELK_WITH_AVX_CLONE
#endif

// The even-lane convolution for a run of samples: sum[i] = sum over taps j, in order, of
// (window[i + j] + window[i + history - j]) * taps[j], starting from 0 as the framework does. 32
// samples at a time keep their sums in registers across all taps: enough independent sums that the
// additions never wait for one another.
ZELK_WITH_AVX_CLONE
void convolveEvenLane(double* __restrict sum, const double* __restrict window, const double* __restrict taps,
                      int numTaps, int history, int numSamples) noexcept
{
    constexpr int width = 32;
    int start = 0;
    for (; start + width <= numSamples; start += width)
    {
        double acc[width] = {};
        for (int j = 0; j < numTaps; ++j)
        {
            const double tap = taps[j];
            const double* near = window + start + j;
            const double* far = window + start + history - j;
            for (int k = 0; k < width; ++k)
                acc[k] += (near[k] + far[k]) * tap;
        }
        for (int k = 0; k < width; ++k)
            sum[start + k] = acc[k];
    }

    for (int i = start; i < numSamples; ++i)
    {
        double acc = 0.0;
        for (int j = 0; j < numTaps; ++j)
            acc += (window[i + j] + window[i + history - j]) * taps[j];
        sum[i] = acc;
    }
}

// The framework's settings for one 2x stage at maximum quality, float values as it passes them.
constexpr float upTransitionWidth = 0.10f * 0.5f;
constexpr float upStopbandDecibels = -90.0f;
constexpr float downTransitionWidth = 0.12f * 0.5f;
constexpr float downStopbandDecibels = -75.0f;
} // namespace

HalfBandOversampler::HalfBandFilter HalfBandOversampler::design(float transitionWidth, float stopbandDecibels)
{
    const auto coefficients = juce::dsp::FilterDesign<double>::designFIRLowpassHalfBandEquirippleMethod(
        static_cast<double>(transitionWidth), static_cast<double>(stopbandDecibels));

    HalfBandFilter filter;
    filter.order = static_cast<int>(coefficients->getFilterOrder());
    const int numTaps = filter.order + 1;
    const int half = numTaps / 2;
    const auto* taps = coefficients->getRawCoefficients();
    for (int k = 0; k < half; k += 2)
        filter.evenTaps.push_back(taps[k]);
    filter.middleTap = taps[half];
    filter.laneLength = (numTaps - 1) / 2 + 1;
    return filter;
}

HalfBandOversampler::HalfBandOversampler()
    : upFilter(design(upTransitionWidth, upStopbandDecibels)),
      downFilter(design(downTransitionWidth, downStopbandDecibels))
{
    oddLaneDelay = ((downFilter.order + 1) / 2) / 2 + 1;
}

double HalfBandOversampler::getLatencyInSamples() const noexcept
{
    // As the framework computes it: the stage's latency at the doubled rate, halved.
    const auto stageLatency = static_cast<double>(upFilter.order + downFilter.order) * 0.5f;
    return stageLatency / 2.0;
}

void HalfBandOversampler::prepare(int numChannels, int maximumBlock)
{
    maximumBlockSize = std::max(1, maximumBlock);
    const auto channels = static_cast<size_t>(std::max(1, numChannels));
    const auto block = static_cast<size_t>(maximumBlockSize);

    upWindows.assign(channels, std::vector<double>(static_cast<size_t>(upFilter.laneLength - 1) + block));
    downWindows.assign(channels, std::vector<double>(static_cast<size_t>(downFilter.laneLength - 1) + block));
    oddWindows.assign(channels, std::vector<double>(static_cast<size_t>(oddLaneDelay) + block));
    sums.assign(block, 0.0);
    upsampled.setSize(static_cast<int>(channels), 2 * maximumBlockSize, false, true, false);
    reset();
}

void HalfBandOversampler::reset() noexcept
{
    for (auto* windows : {&upWindows, &downWindows, &oddWindows})
        for (auto& window : *windows)
            std::fill(window.begin(), window.end(), 0.0);
    upsampled.clear();
}

juce::dsp::AudioBlock<double>
HalfBandOversampler::processSamplesUp(const juce::dsp::AudioBlock<const double>& input) noexcept
{
    const int numSamples = std::min(static_cast<int>(input.getNumSamples()), maximumBlockSize);
    const int numChannels =
        std::min(static_cast<int>(input.getNumChannels()), static_cast<int>(upWindows.size()));
    const int history = upFilter.laneLength - 1;
    const int numTaps = static_cast<int>(upFilter.evenTaps.size());

    for (int channel = 0; channel < numChannels; ++channel)
    {
        auto* window = upWindows[static_cast<size_t>(channel)].data();
        const auto* in = input.getChannelPointer(static_cast<size_t>(channel));
        for (int i = 0; i < numSamples; ++i)
            window[history + i] = 2 * in[i];

        // Sample i sees lane value j at window[i + j]; taps in order, as the framework sums them.
        double* sum = sums.data();
        convolveEvenLane(sum, window, upFilter.evenTaps.data(), numTaps, history, numSamples);

        auto* out = upsampled.getWritePointer(channel);
        const double middle = upFilter.middleTap;
        const int middleLane = (upFilter.laneLength - 1) / 2 + 1;
        for (int i = 0; i < numSamples; ++i)
        {
            out[2 * i] = sum[i];
            out[2 * i + 1] = window[i + middleLane] * middle;
        }

        std::copy(window + numSamples, window + numSamples + history, window);
    }

    return juce::dsp::AudioBlock<double>(upsampled)
        .getSubsetChannelBlock(0, static_cast<size_t>(numChannels))
        .getSubBlock(0, static_cast<size_t>(2 * numSamples));
}

void HalfBandOversampler::processSamplesDown(juce::dsp::AudioBlock<double>& output) noexcept
{
    const int numSamples = std::min(static_cast<int>(output.getNumSamples()), maximumBlockSize);
    const int numChannels =
        std::min(static_cast<int>(output.getNumChannels()), static_cast<int>(downWindows.size()));
    const int history = downFilter.laneLength - 1;
    const int numTaps = static_cast<int>(downFilter.evenTaps.size());

    for (int channel = 0; channel < numChannels; ++channel)
    {
        auto* window = downWindows[static_cast<size_t>(channel)].data();
        auto* odd = oddWindows[static_cast<size_t>(channel)].data();
        const auto* up = upsampled.getReadPointer(channel);
        for (int i = 0; i < numSamples; ++i)
        {
            window[history + i] = up[2 * i];
            odd[oddLaneDelay + i] = up[2 * i + 1];
        }

        double* sum = sums.data();
        convolveEvenLane(sum, window, downFilter.evenTaps.data(), numTaps, history, numSamples);

        // The odd samples reach the output through the middle tap, delayed along their own lane.
        auto* out = output.getChannelPointer(static_cast<size_t>(channel));
        const double middle = downFilter.middleTap;
        for (int i = 0; i < numSamples; ++i)
            out[i] = sum[i] + odd[i] * middle;

        std::copy(window + numSamples, window + numSamples + history, window);
        std::copy(odd + numSamples, odd + numSamples + oddLaneDelay, odd);
    }
}

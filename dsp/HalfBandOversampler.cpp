#include "dsp/HalfBandOversampler.h"

#include <algorithm>

namespace
{
// The framework's settings for one 2x stage at maximum quality, float values as it passes them.
constexpr float upTransitionWidth = 0.10f * 0.5f;
constexpr float upStopbandDecibels = -90.0f;
constexpr float downTransitionWidth = 0.12f * 0.5f;
constexpr float downStopbandDecibels = -75.0f;

// The framework doubles the samples going up, making up for the zeros stuffed between them. Doubling
// the taps instead is the same arithmetic: a factor of two scales without rounding.
constexpr double upGain = 2.0;
} // namespace

HalfBandOversampler::HalfBandFilter HalfBandOversampler::design(float transitionWidth, float stopbandDecibels,
                                                                int pairs, double gain)
{
    const auto coefficients = juce::dsp::FilterDesign<double>::designFIRLowpassHalfBandEquirippleMethod(
        static_cast<double>(transitionWidth), static_cast<double>(stopbandDecibels));

    HalfBandFilter filter;
    filter.order = static_cast<int>(coefficients->getFilterOrder());
    const int numTaps = filter.order + 1;
    // The kernels are built for these settings' filter lengths.
    jassert(numTaps == 4 * pairs - 1);

    const auto* taps = coefficients->getRawCoefficients();
    filter.evenTaps.assign(static_cast<size_t>(2 * pairs), 0.0);
    for (int m = 0; m < 2 * pairs && 2 * m < numTaps; ++m)
        filter.evenTaps[static_cast<size_t>(m)] = gain * taps[2 * m];
    filter.middleTap = gain * taps[std::min(2 * pairs - 1, numTaps - 1)];
    return filter;
}

HalfBandOversampler::HalfBandOversampler()
    : upFilter(design(upTransitionWidth, upStopbandDecibels, HalfBandKernels::upPairs, upGain)),
      downFilter(design(downTransitionWidth, downStopbandDecibels, HalfBandKernels::downPairs, 1.0))
{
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
    const auto block = static_cast<size_t>(maximumBlockSize + HalfBandKernels::windowPadding);
    const auto upHistory = static_cast<size_t>(HalfBandKernels::historyOf(HalfBandKernels::upPairs));
    const auto downHistory = static_cast<size_t>(HalfBandKernels::historyOf(HalfBandKernels::downPairs));

    upWindows.assign(channels, std::vector<double>(upHistory + block));
    downWindows.assign(channels, std::vector<double>(downHistory + block));
    oddWindows.assign(channels, std::vector<double>(static_cast<size_t>(HalfBandKernels::downPairs) + block));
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
    const auto& kernels = HalfBandKernels::active();
    for (int channel = 0; channel < numChannels; ++channel)
        kernels.up(upFilter.evenTaps.data(), upFilter.middleTap,
                   upWindows[static_cast<size_t>(channel)].data(),
                   input.getChannelPointer(static_cast<size_t>(channel)), upsampled.getWritePointer(channel),
                   numSamples);

    return juce::dsp::AudioBlock<double>(upsampled)
        .getSubsetChannelBlock(0, static_cast<size_t>(numChannels))
        .getSubBlock(0, static_cast<size_t>(2 * numSamples));
}

void HalfBandOversampler::processSamplesDown(juce::dsp::AudioBlock<double>& output) noexcept
{
    const int numSamples = std::min(static_cast<int>(output.getNumSamples()), maximumBlockSize);
    const int numChannels =
        std::min(static_cast<int>(output.getNumChannels()), static_cast<int>(downWindows.size()));
    const auto& kernels = HalfBandKernels::active();
    for (int channel = 0; channel < numChannels; ++channel)
        kernels.down(downFilter.evenTaps.data(), downFilter.middleTap,
                     downWindows[static_cast<size_t>(channel)].data(),
                     oddWindows[static_cast<size_t>(channel)].data(), upsampled.getReadPointer(channel),
                     output.getChannelPointer(static_cast<size_t>(channel)), numSamples);
}

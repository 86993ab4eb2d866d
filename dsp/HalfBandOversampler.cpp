/*
 * Designs the 2x up and down half-band filters once in the constructor, then lays out every
 * channel's sliding windows and up-sampled block inside one zeroed buffer in prepare.
 * processSamplesUp runs HalfBandKernels' up kernel for each channel and writes 2N samples into
 * that channel's up-sampled block, which it hands back. processSamplesDown reads that same block
 * and writes N samples to the output. Down therefore follows up on the same block, and both are
 * limited to the channel count and block size given to prepare.
 */
#include "dsp/HalfBandOversampler.h"

#include <algorithm>
#include <cstdint>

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
    // A half-band design of 4 * pairs - 1 taps has order 4 * pairs - 2; for example, 3 pairs give
    // 11 taps and order 10.
    const int numTaps = filter.order + 1;
    // The kernels are built for these settings' filter lengths.
    jassert(numTaps == 4 * pairs - 1);

    const auto* taps = coefficients->getRawCoefficients();
    // Slots past the designed taps stay zero if the length check is compiled out.
    filter.evenTaps.assign(static_cast<size_t>(2 * pairs), 0.0);
    // Keeps every even-indexed tap, both halves: with 11 taps and 3 pairs this is taps 0, 2, 4, 6,
    // 8 and 10, the last one being the design's final tap.
    for (int m = 0; m < 2 * pairs && 2 * m < numTaps; ++m)
        filter.evenTaps[static_cast<size_t>(m)] = gain * taps[2 * m];
    // Index 2 * pairs - 1 is the centre of 4 * pairs - 1 taps (5 of 11), the one nonzero odd tap;
    // the min keeps it inside the design if the length check is compiled out.
    filter.middleTap = gain * taps[std::min(2 * pairs - 1, numTaps - 1)];
    return filter;
}

// Only the up filter carries the gain of two; the down filter's taps are used as designed.
HalfBandOversampler::HalfBandOversampler()
    : upFilter(design(upTransitionWidth, upStopbandDecibels, HalfBandKernels::upPairs, upGain)),
      downFilter(design(downTransitionWidth, downStopbandDecibels, HalfBandKernels::downPairs, 1.0))
{
}

double HalfBandOversampler::getLatencyInSamples() const noexcept
{
    // As the framework computes it: the stage's latency at the doubled rate, halved.
    const auto stageLatency = static_cast<double>(upFilter.order + downFilter.order) * 0.5f;
    // For example, orders summing to 196 give 98 samples at the doubled rate and 49 at the base
    // rate.
    return stageLatency / 2.0;
}

void HalfBandOversampler::prepare(int numChannels, int maximumBlock)
{
    // A block size of zero or less still gets one sample of room.
    maximumBlockSize = std::max(1, maximumBlock);
    const auto channels = static_cast<size_t>(std::max(1, numChannels));
    // The kernels read and write past the block by windowPadding, so every window has that much
    // extra room.
    const auto block = static_cast<size_t>(maximumBlockSize + HalfBandKernels::windowPadding);
    const auto upHistory = static_cast<size_t>(HalfBandKernels::historyOf(HalfBandKernels::upPairs));
    const auto downHistory = static_cast<size_t>(HalfBandKernels::historyOf(HalfBandKernels::downPairs));
    const auto oddHistory = static_cast<size_t>(HalfBandKernels::downPairs);
    const auto upsampledLength = static_cast<size_t>(2 * maximumBlockSize);

    constexpr size_t line = 64 / sizeof(double);
    // Each of the four placements per channel may skip up to line - 1 doubles to reach a 64-byte
    // boundary; the 4 * line extra covers that.
    const size_t perChannel = upHistory + downHistory + oddHistory + 3 * block + upsampledLength + 4 * line;
    // Reassigning can move the storage, so every window pointer is rebuilt below; it also clears
    // all history.
    memory.assign(channels * perChannel, 0.0);

    // Places `history + length` values so that the value after the history starts a line.
    double* next = memory.data();
    const auto place = [&next](size_t history, size_t length)
    {
        // Offset of the first block value from a line start, in doubles; for example, 16 bytes
        // past a boundary gives 2, so start moves 6 doubles on.
        const auto misaligned = reinterpret_cast<std::uintptr_t>(next + history) % 64 / sizeof(double);
        double* start = next + (line - misaligned) % line;
        next = start + history + length;
        return start;
    };

    // Cleared so that preparing again replaces the pointers instead of adding to them.
    upWindows.clear();
    downWindows.clear();
    oddWindows.clear();
    upsampled.clear();
    for (size_t channel = 0; channel < channels; ++channel)
    {
        upWindows.push_back(place(upHistory, block));
        downWindows.push_back(place(downHistory, block));
        oddWindows.push_back(place(oddHistory, block));
        upsampled.push_back(place(0, upsampledLength));
    }
    jassert(next <= memory.data() + memory.size());
}

void HalfBandOversampler::reset() noexcept
{
    // Keeps the layout and clears every channel's history and block.
    std::fill(memory.begin(), memory.end(), 0.0);
}

juce::dsp::AudioBlock<double>
HalfBandOversampler::processSamplesUp(const juce::dsp::AudioBlock<const double>& input) noexcept
{
    // Samples and channels past the prepared sizes are ignored, not processed.
    const int numSamples = std::min(static_cast<int>(input.getNumSamples()), maximumBlockSize);
    const int numChannels =
        std::min(static_cast<int>(input.getNumChannels()), static_cast<int>(upWindows.size()));
    const auto& kernels = HalfBandKernels::active();
    for (int channel = 0; channel < numChannels; ++channel)
        kernels.up(upFilter.evenTaps.data(), upFilter.middleTap, upWindows[static_cast<size_t>(channel)],
                   input.getChannelPointer(static_cast<size_t>(channel)),
                   upsampled[static_cast<size_t>(channel)], numSamples);

    // Points straight into the up-sampled blocks of the first numChannels channels, so nothing is
    // copied.
    return juce::dsp::AudioBlock<double>(upsampled.data(), static_cast<size_t>(numChannels),
                                         static_cast<size_t>(2 * numSamples));
}

void HalfBandOversampler::processSamplesDown(juce::dsp::AudioBlock<double>& output) noexcept
{
    // The output's length is at the base rate; the kernel reads 2 * numSamples up-sampled values
    // left by the last up call.
    const int numSamples = std::min(static_cast<int>(output.getNumSamples()), maximumBlockSize);
    const int numChannels =
        std::min(static_cast<int>(output.getNumChannels()), static_cast<int>(downWindows.size()));
    const auto& kernels = HalfBandKernels::active();
    for (int channel = 0; channel < numChannels; ++channel)
        kernels.down(downFilter.evenTaps.data(), downFilter.middleTap,
                     downWindows[static_cast<size_t>(channel)], oddWindows[static_cast<size_t>(channel)],
                     upsampled[static_cast<size_t>(channel)],
                     output.getChannelPointer(static_cast<size_t>(channel)), numSamples);
}

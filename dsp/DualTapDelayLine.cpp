#include "dsp/DualTapDelayLine.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
// to[n - 1 - k] = from[k], two samples a register.
void reverseCopy(const double* from, int n, double* to) noexcept
{
    int k = 0;
#if defined(__SSE2__)
    for (; k + 2 <= n; k += 2)
    {
        const __m128d pair = _mm_loadu_pd(from + k);
        _mm_storeu_pd(to + n - 2 - k, _mm_shuffle_pd(pair, pair, 1));
    }
#endif
    for (; k < n; ++k)
        to[n - 1 - k] = from[k];
}
} // namespace

DualTapDelayLine::DualTapDelayLine(int maximumDelay) : length(std::max(4, maximumDelay + 1))
{
    delays[0].store(0.0);
    delays[1].store(0.0);
}

void DualTapDelayLine::prepare(const juce::dsp::ProcessSpec& spec)
{
    // One second of audio whatever maximum the line was built with. A rate below 1 Hz would give an
    // empty ring and a modulo by zero, so the ring keeps at least one sample.
    const int newLength = std::max(1, static_cast<int>(spec.sampleRate));
    const int numChannels = static_cast<int>(spec.numChannels);

    ring.setSize(numChannels, newLength, false, true, false);
    writePositions.resize(static_cast<size_t>(numChannels));
    readPositions.resize(static_cast<size_t>(numChannels));
    sampleRate = spec.sampleRate;
    length.store(newLength);
    reset();
}

void DualTapDelayLine::reset() noexcept
{
    std::fill(writePositions.begin(), writePositions.end(), 0);
    std::fill(readPositions.begin(), readPositions.end(), 0);
    ring.clear();
}

void DualTapDelayLine::setDelay(double delayInSamples, int channel) noexcept
{
    // A value that is not a number counts as no delay, like a negative one.
    const double maximum = static_cast<double>(length.load() - 1);
    const double stored = delayInSamples >= 0.0 ? std::min(maximum, delayInSamples) : 0.0;

    if (channel == -1 || channel == 0)
        delays[0].store(stored);
    if (channel == -1 || channel == 1)
        delays[1].store(stored);
}

double DualTapDelayLine::getDelay(int channel) const noexcept
{
    return (channel == 0 || channel == 1) ? delays[static_cast<size_t>(channel)].load() : 0.0;
}

void DualTapDelayLine::pushSample(int channel, double sample) noexcept
{
    const int ringLength = length.load(std::memory_order_relaxed);
    auto& position = writePositions[static_cast<size_t>(channel)];
    ring.setSample(channel, position, sample);
    position = (position - 1 + ringLength) % ringLength;
}

double DualTapDelayLine::popSample(int channel) noexcept
{
    const int ringLength = length.load(std::memory_order_relaxed);
    const int delay = static_cast<int>(delays[static_cast<size_t>(channel)].load(std::memory_order_relaxed));
    auto& position = readPositions[static_cast<size_t>(channel)];
    const double sample = ring.getSample(channel, (delay + position) % ringLength);
    position = (position - 1 + ringLength) % ringLength;
    return sample;
}

void DualTapDelayLine::process(juce::AudioBuffer<double>& buffer) noexcept
{
    // Only channels 0 and 1 are delayed; further channels pass untouched.
    const int numChannels = std::min({2, buffer.getNumChannels(), ring.getNumChannels()});
    const int numSamples = buffer.getNumSamples();

    for (int channel = 0; channel < numChannels; ++channel)
    {
        auto* samples = buffer.getWritePointer(channel);
        for (int i = 0; i < numSamples; ++i)
        {
            pushSample(channel, samples[i]);
            samples[i] = popSample(channel);
        }
    }
}

void DualTapDelayLine::write(const juce::AudioBuffer<double>& buffer) noexcept
{
    const int numChannels = std::min({2, buffer.getNumChannels(), ring.getNumChannels()});
    const int numSamples = buffer.getNumSamples();
    const int ringLength = length.load(std::memory_order_relaxed);

    // The same ring writes as pushSample: the ring runs backwards, so each run down to the start of the
    // ring is one reversed copy, then the position wraps to the end. Reading follows writing step for
    // step, so both positions end where the writes end.
    for (int channel = 0; channel < numChannels; ++channel)
    {
        const auto* samples = buffer.getReadPointer(channel);
        auto* ringSamples = ring.getWritePointer(channel);
        const auto c = static_cast<size_t>(channel);
        int position = writePositions[c];
        for (int i = 0; i < numSamples;)
        {
            const int run = std::min(numSamples - i, position + 1);
            reverseCopy(samples + i, run, ringSamples + (position - run + 1));
            i += run;
            position -= run;
            if (position < 0)
                position = ringLength - 1;
        }
        writePositions[c] = position;
        readPositions[c] = position;
    }
}

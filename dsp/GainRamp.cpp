#include "dsp/GainRamp.h"

void GainRamp::setTargetGain(float gain) noexcept
{
    targetGain.store(static_cast<double>(gain));
}

void GainRamp::setGainImmediately(float gain) noexcept
{
    currentGain.store(static_cast<double>(gain));
    targetGain.store(static_cast<double>(gain));
}

void GainRamp::process(juce::AudioBuffer<double>& buffer) noexcept
{
    const float start = static_cast<float>(currentGain.load()) * gainScale;
    const float end = static_cast<float>(targetGain.load()) * gainScale;

    // The framework's ramp skips channels flagged clear, leaves a steady gain of exactly 1 untouched and
    // steps by (end - start) / float(N) from sample to sample.
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        buffer.applyGainRamp(channel, 0, buffer.getNumSamples(), static_cast<double>(start),
                             static_cast<double>(end));

    // Read again: a target stored while this block ran becomes the next block's start without a ramp.
    currentGain.store(targetGain.load());
}

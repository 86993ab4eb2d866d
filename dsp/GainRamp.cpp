#include "dsp/GainRamp.h"

#include <cmath>

void GainRamp::setTargetGain(float gain) noexcept
{
    targetGain.store(static_cast<double>(gain));
}

void GainRamp::setGainImmediately(float gain) noexcept
{
    currentGain.store(static_cast<double>(gain));
    targetGain.store(static_cast<double>(gain));
}

void GainRamp::glide(juce::AudioBuffer<double>& buffer, double current, double target) noexcept
{
    const float start = static_cast<float>(current) * gainScale;
    const float end = static_cast<float>(target) * gainScale;

    if (glideShape == Glide::geometric && start != end && start > 0.0f && end > 0.0f)
    {
        applyGeometricRamp(buffer, static_cast<double>(start), static_cast<double>(end));
    }
    else
    {
        // The framework's ramp skips channels flagged clear, leaves a steady gain of exactly 1
        // untouched and steps by (end - start) / float(N) from sample to sample.
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            buffer.applyGainRamp(channel, 0, buffer.getNumSamples(), static_cast<double>(start),
                                 static_cast<double>(end));
    }

    // The target this block glided to, not one stored while it ran: that one gets its own glide in
    // the next block instead of a step at its start. A release store: readers need only this value,
    // and a full fence every block would cost more than the rest of a steady gain.
    currentGain.store(target, std::memory_order_release);
}

void GainRamp::applyGeometricRamp(juce::AudioBuffer<double>& buffer, double start, double end) noexcept
{
    const int numSamples = buffer.getNumSamples();
    if (numSamples <= 0 || buffer.hasBeenCleared())
        return;

    const double stepFactor = std::pow(end / start, 1.0 / static_cast<double>(numSamples));
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        auto* samples = buffer.getWritePointer(channel);
        double gain = start;
        for (int i = 0; i < numSamples; ++i)
        {
            samples[i] *= gain;
            gain *= stepFactor;
        }
    }
}

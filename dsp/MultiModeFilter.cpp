/*
 * Filters up to two channels with a second-order low-pass whose cut-off and Q glide through four
 * ramps, one per value and channel. Setters give a ramp a new target and recompute the
 * coefficients at once. Each process call moves every ramp by a fixed number of steps, filters the
 * block, and then recomputes the coefficients while any value is still short of its target. The
 * new coefficients therefore apply from the next block onward.
 */
#include "dsp/MultiModeFilter.h"

#include <cmath>

MultiModeFilter::MultiModeFilter()
{
    resetRamps();
}

void MultiModeFilter::prepare(const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;
    // Snaps every ramp to the last cut-off and Q used, dropping any glide in progress.
    resetRamps();
    for (auto& filter : filters)
        filter.check();
    updateCoefficients();
    for (auto& filter : filters)
        filter.check(); // sets up the second order and clears the state
}

void MultiModeFilter::glideTo(ParameterRamp& ramp, float newValue) noexcept
{
    // A repeated target leaves a glide running at its current pace.
    if (newValue == ramp.target)
        return;

    ramp.target = newValue;
    if (ramp.length > 0)
    {
        ramp.stepsLeft = ramp.length;
        // For example, a length of 480 steps from 1000 Hz to 2000 Hz moves about 2.08 Hz a step.
        ramp.increment = (newValue - ramp.value) / static_cast<float>(ramp.length);
    }
    else
    {
        ramp.value = newValue;
        ramp.stepsLeft = 0;
    }
}

void MultiModeFilter::setQ(float newQ)
{
    glideTo(ramps[q0], newQ);
    glideTo(ramps[q1], newQ);
    updateCoefficients();
}

void MultiModeFilter::setFrequency(float newFrequency)
{
    glideTo(ramps[cutoff0], newFrequency);
    glideTo(ramps[cutoff1], newFrequency);
    updateCoefficients();
}

void MultiModeFilter::resetRamps()
{
    // The glide length in samples at this rate, so it is worked out again whenever the rate
    // changes.
    const int length = static_cast<int>(std::floor(sampleRate * rampTime));
    const float stored[] = {cutoff[0], cutoff[1], q[0], q[1]};
    for (size_t i = 0; i < ramps.size(); ++i)
    {
        ramps[i].length = length;
        ramps[i].stepsLeft = 0;
        ramps[i].value = stored[i];
        ramps[i].target = stored[i];
    }
}

void MultiModeFilter::updateCoefficients()
{
    constexpr double pi = 3.141592653589793;
    // Kept below half the rate (at 64 kHz the section sits at 30464 Hz instead of 40 kHz).
    const double limit = sampleRate * 0.476;

    for (size_t c = 0; c < 2; ++c)
    {
        cutoff[c] = ramps[cutoff0 + c].value;
        q[c] = ramps[q0 + c].value;
        if (static_cast<double>(cutoff[c]) >= limit)
            cutoff[c] = static_cast<float>(limit);

        // Prewarped bilinear transform: k is 1 / tan(pi * cut-off / rate).
        const double w = std::tan(static_cast<double>(cutoff[c]) * pi / sampleRate);
        const double k = 1.0 / w;
        const double kq = (1.0 / static_cast<double>(q[c])) * k;
        const double k2 = k * k;
        const double d = 1.0 / ((kq + 1.0) + k2);
        // Numerator and denominator both sum to 4d, so the gain at DC is exactly one.
        filters[c].assignCoefficients(d, d + d, d, 1.0, (1.0 - k2) * (d + d), ((1.0 - kq) + k2) * d);
    }
}

void MultiModeFilter::advanceRamps() noexcept
{
    // The step count depends only on the rate, not on how many samples the buffer holds.
    const int steps = static_cast<int>(rampRate * sampleRate);
    for (auto& ramp : ramps)
    {
        // A ramp that has fewer steps left than one block's worth lands on its target exactly
        // instead of overshooting.
        if (steps < ramp.stepsLeft)
        {
            ramp.value = ramp.value + static_cast<float>(steps) * ramp.increment;
            ramp.stepsLeft -= steps;
        }
        else
        {
            ramp.value = ramp.target;
            ramp.stepsLeft = 0;
        }
    }
}

void MultiModeFilter::process(juce::AudioBuffer<double>& buffer) noexcept
{
    advanceRamps();

    // Channels past the second pass through unfiltered.
    const int numChannels = std::min(2, buffer.getNumChannels());
    if (numChannels == 2)
        IIRFilterStage::processSideBySide(filters[0], buffer.getWritePointer(0), filters[1],
                                          buffer.getWritePointer(1), buffer.getNumSamples());
    else if (numChannels == 1)
        filters[0].process(buffer.getWritePointer(0), buffer.getNumSamples());

    updateCoefficientsWhileGliding();
}

void MultiModeFilter::updateCoefficientsWhileGliding() noexcept
{
    for (size_t c = 0; c < 2; ++c)
    {
        // Once both values of every channel reach their targets, nothing is recomputed.
        if (cutoff[c] != ramps[cutoff0 + c].target || q[c] != ramps[q0 + c].target)
        {
            updateCoefficients();
            break;
        }
    }
}

// Ends every glide at its target and applies the final coefficients at once.
void MultiModeFilter::finishRamps()
{
    for (auto& ramp : ramps)
    {
        ramp.value = ramp.target;
        ramp.stepsLeft = 0;
    }
    updateCoefficients();
}

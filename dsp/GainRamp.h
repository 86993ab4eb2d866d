#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

// A linear gain for every channel of a block that glides from the previous gain to the new one across
// one block, so that level changes from parameters do not click.
//
// Threads: setTargetGain and setGainImmediately may be called from any thread (each is an atomic store);
// process runs on the audio thread.
class GainRamp
{
public:
    GainRamp() = default;

    void setTargetGain(float gain) noexcept;
    void setGainImmediately(float gain) noexcept;

    void process(juce::AudioBuffer<double>& buffer) noexcept;

    double getTargetGain() const noexcept { return targetGain.load(); }
    double getCurrentGain() const noexcept { return currentGain.load(); }

private:
    // The gains hold float values and are applied in single precision: that rounding is part of the
    // sound, so they are rounded again where they are used.
    float gainScale = 1.0f;
    std::atomic<double> targetGain{1.0};
    std::atomic<double> currentGain{1.0};

    JUCE_DECLARE_NON_COPYABLE(GainRamp)
};

#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

// A gain for every channel of a block that glides from the previous gain to the new one across one
// block, so that level changes from parameters do not click.
//
// The glide is linear, except for gains that work in opposite pairs around a non-linear stage (the
// bias gains raise the level into the saturators and lower it by as much after them): those glide
// geometrically, so that the pair's product stays at unity through the block instead of swelling by
// up to 60 dB in its middle.
//
// Threads: setTargetGain and setGainImmediately may be called from any thread (each is an atomic store);
// process runs on the audio thread.
class GainRamp
{
public:
    enum class Glide
    {
        linear,
        geometric
    };

    explicit GainRamp(Glide shape = Glide::linear) : glideShape(shape) {}

    void setTargetGain(float gain) noexcept;
    void setGainImmediately(float gain) noexcept;

    // Inline for the usual block, a steady unity gain, which leaves every sample as it is (as the
    // framework's ramp does): it costs two loads and a store, not a call.
    void process(juce::AudioBuffer<double>& buffer) noexcept
    {
        const double target = targetGain.load();
        const double current = currentGain.load();
        if (static_cast<float>(current) * gainScale == 1.0f && static_cast<float>(target) * gainScale == 1.0f)
            currentGain.store(target, std::memory_order_release);
        else
            glide(buffer, current, target);
    }

    double getTargetGain() const noexcept { return targetGain.load(); }
    double getCurrentGain() const noexcept { return currentGain.load(); }

private:
    void glide(juce::AudioBuffer<double>& buffer, double current, double target) noexcept;
    void applyGeometricRamp(juce::AudioBuffer<double>& buffer, double start, double end) noexcept;

    const Glide glideShape;

    // The gains hold float values and are applied in single precision: that rounding is part of the
    // sound, so they are rounded again where they are used.
    float gainScale = 1.0f;
    std::atomic<double> targetGain{1.0};
    std::atomic<double> currentGain{1.0};

    JUCE_DECLARE_NON_COPYABLE(GainRamp)
};

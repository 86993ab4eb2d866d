#pragma once

#include "dsp/IIRFilterStage.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>

// The 40 kHz section: a second-order low-pass on channels 0 and 1 whose cut-off and Q glide linearly to
// new targets, a fixed number of steps per block, with the coefficients recomputed from the glided values.
// The filter runs one block behind its glide: each block uses the coefficients computed after the last.
//
// Threads: prepare, setQ and setFrequency run on the thread that prepares the processor and must not
// overlap process (the processor calls them only from prepareToPlay); process runs on the audio thread.
class MultiModeFilter
{
public:
    struct ParameterRamp
    {
        float value = 0.0f;
        float target = 0.0f;
        int stepsLeft = 0;
        float increment = 0.0f;
        int length = 0;
    };

    MultiModeFilter();

    void prepare(const juce::dsp::ProcessSpec& spec);
    void setQ(float newQ);
    void setFrequency(float newFrequency);
    void resetRamps();
    // Ends every glide at its target at once and sets the coefficients for it.
    void finishRamps();
    void updateCoefficients();

    void process(juce::AudioBuffer<double>& buffer) noexcept;

    float getCutoff(int channel) const noexcept { return cutoff[static_cast<size_t>(channel)]; }
    float getQ(int channel) const noexcept { return q[static_cast<size_t>(channel)]; }
    const IIRFilterStage& getFilter(int channel) const noexcept
    {
        return filters[static_cast<size_t>(channel)];
    }

private:
    enum RampIndex
    {
        cutoff0,
        cutoff1,
        q0,
        q1
    };

    static void glideTo(ParameterRamp& ramp, float newValue) noexcept;
    void advanceRamps() noexcept;
    // After a block: new coefficients while a value is still on its way to its target.
    void updateCoefficientsWhileGliding() noexcept;

    friend class ReferenceChain;

    double sampleRate = 44100.0;
    std::array<float, 2> cutoff{100.0f, 100.0f};
    std::array<float, 2> q{0.707f, 0.707f};
    std::array<IIRFilterStage, 2> filters;
    std::array<ParameterRamp, 4> ramps{};

    // Both constants are single-precision values widened, as the section has always used them.
    const double rampRate = static_cast<double>(1e-4f);  // ramp steps per block and hertz of sample rate
    const double rampTime = static_cast<double>(0.001f); // seconds of a full ramp

    JUCE_DECLARE_NON_COPYABLE(MultiModeFilter)
};

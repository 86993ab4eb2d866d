#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <vector>

// 2x up- and down-sampling through the framework's half-band equiripple FIR design at maximum quality
// (transition widths 0.05 up and 0.06 down, stop bands -90 and -75 dB), giving bit for bit the samples of
// juce::dsp::Oversampling<double> with one such stage and no integer-latency compensation.
//
// The framework's stage shifts its whole filter state by one step for every sample. Here the state runs
// as a sliding window over the block instead, and runs of consecutive samples are summed side by side,
// tap by tap. Every output sample is still the same sum of the same products in the same order.
//
// Threads: prepare and reset must not overlap processing; processing runs on the audio thread and
// allocates nothing.
class HalfBandOversampler
{
public:
    HalfBandOversampler();

    void prepare(int numChannels, int maximumBlockSize);
    void reset() noexcept;

    // (up order + down order) / 2 at the base rate: 49 samples.
    double getLatencyInSamples() const noexcept;

    // Up to the prepared channels and block size. The returned block (2N samples) lives until the
    // next call.
    juce::dsp::AudioBlock<double> processSamplesUp(const juce::dsp::AudioBlock<const double>& input) noexcept;
    void processSamplesDown(juce::dsp::AudioBlock<double>& output) noexcept;

private:
    // Only every other tap of a half-band filter is nonzero: the even taps and the middle one.
    struct HalfBandFilter
    {
        std::vector<double> evenTaps; // taps 0, 2, ... up to the last one before the middle
        double middleTap = 0.0;
        int order = 0;
        int laneLength = 0; // state values on the even lane
    };

    static HalfBandFilter design(float transitionWidth, float stopbandDecibels);

    HalfBandFilter upFilter;
    HalfBandFilter downFilter;
    int oddLaneDelay = 0;

    int maximumBlockSize = 0;
    // Per channel: the even lanes' history followed by the block, the odd lane of the down filter.
    std::vector<std::vector<double>> upWindows;
    std::vector<std::vector<double>> downWindows;
    std::vector<std::vector<double>> oddWindows;
    std::vector<double> sums;
    juce::AudioBuffer<double> upsampled;
};

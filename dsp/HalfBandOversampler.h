#pragma once

#include "dsp/HalfBandKernels.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <vector>

// 2x up- and down-sampling through the framework's half-band equiripple FIR design at maximum quality
// (transition widths 0.05 up and 0.06 down, stop bands -90 and -75 dB): the filters and the timing of
// juce::dsp::Oversampling<double> with one such stage and no integer-latency compensation.
//
// The framework's stage shifts its whole filter state by one step for every sample. Here the state runs
// as a sliding window over the block instead, and the kernels (HalfBandKernels) sum runs of consecutive
// samples side by side, folding each symmetric pair of taps into one multiply-add. The sums come in
// another order than the framework's, so the samples match its own to a few units in the last place.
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
        std::vector<double> evenTaps; // as HalfBandKernels reads them, gain included
        double middleTap = 0.0;       // gain included
        int order = 0;
    };

    static HalfBandFilter design(float transitionWidth, float stopbandDecibels, int pairs, double gain);

    HalfBandFilter upFilter;
    HalfBandFilter downFilter;

    int maximumBlockSize = 0;
    // Per channel, all in `memory`: the even lanes' windows (history, block, the kernels' padding), the
    // odd lane of the down filter and the up-sampled block. Each starts its block on a 64-byte line,
    // so that the kernels' whole-register stores of a block never straddle two lines.
    std::vector<double> memory;
    std::vector<double*> upWindows;
    std::vector<double*> downWindows;
    std::vector<double*> oddWindows;
    std::vector<double*> upsampled;
};

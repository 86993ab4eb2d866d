#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <vector>

// Integer-sample delay of channels 0 and 1, one delay per channel, on a ring of one second. It keeps the
// bypassed signal aligned with the latency the processing path reports.
//
// Threads: setDelay may be called from any thread while the audio thread runs process (the delays are
// atomics; a new delay takes effect from the next sample read). prepare reallocates the ring and must
// not overlap process.
class DualTapDelayLine
{
public:
    explicit DualTapDelayLine(int maximumDelay);

    void prepare(const juce::dsp::ProcessSpec& spec);
    void reset() noexcept;

    // channel -1 sets both channels, 0 or 1 that one; any other channel is ignored.
    void setDelay(double delayInSamples, int channel) noexcept;
    double getDelay(int channel) const noexcept;
    int getLength() const noexcept { return length.load(); }

    void pushSample(int channel, double sample) noexcept;
    double popSample(int channel) noexcept;

    void process(juce::AudioBuffer<double>& buffer) noexcept;
    // Feeds the block in as process does, leaving the buffer as it is: keeps the line current while
    // its output is not used.
    void write(const juce::AudioBuffer<double>& buffer) noexcept;

private:
    double sampleRate = 44100.0;
    juce::AudioBuffer<double> ring;
    std::vector<int> writePositions;
    std::vector<int> readPositions;
    std::array<std::atomic<double>, 2> delays{};
    std::atomic<int> length;

    JUCE_DECLARE_NON_COPYABLE(DualTapDelayLine)
};

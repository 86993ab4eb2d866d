#pragma once

#include "processor/GlobalKeys.h"
#include "processor/PluginProcessor.h"

#include <cmath>
#include <complex>
#include <functional>
#include <memory>
#include <vector>

namespace processor_test
{
using Complex = std::complex<double>;
constexpr double pi = 3.141592653589793;

// Sets a parameter as the host or the editor would, in its own range.
inline void setParameter(PluginProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = processor.valueTreeState.getParameter(id);
    parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
}

inline std::unique_ptr<PluginProcessor> makeProcessor(double rate, int blockSize, bool mono = false)
{
    auto processor = std::make_unique<PluginProcessor>();
    if (mono)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add(juce::AudioChannelSet::mono());
        layout.outputBuses.add(juce::AudioChannelSet::mono());
        processor->setBusesLayout(layout);
    }
    processor->setRateAndBufferSizeDetails(rate, blockSize);
    processor->prepareToPlay(rate, blockSize);
    return processor;
}

// Runs a signal through the processor in blocks, every channel carrying the same input.
inline std::vector<float> process(PluginProcessor& processor, const std::vector<float>& input, int blockSize,
                                  int numChannels = 2, int channelToReturn = 0)
{
    std::vector<float> output(input.size());
    juce::AudioBuffer<float> buffer(numChannels, blockSize);
    juce::MidiBuffer midi;
    for (size_t start = 0; start < input.size(); start += static_cast<size_t>(blockSize))
    {
        const int count = static_cast<int>(std::min(input.size() - start, static_cast<size_t>(blockSize)));
        buffer.setSize(numChannels, count, false, false, true);
        for (int channel = 0; channel < numChannels; ++channel)
            for (int i = 0; i < count; ++i)
                buffer.setSample(channel, i, input[start + static_cast<size_t>(i)]);
        processor.processBlock(buffer, midi);
        for (int i = 0; i < count; ++i)
            output[start + static_cast<size_t>(i)] = buffer.getSample(channelToReturn, i);
    }
    return output;
}

inline std::vector<float> sine(double frequency, double rate, int numSamples, double amplitude)
{
    std::vector<float> signal(static_cast<size_t>(numSamples));
    for (int i = 0; i < numSamples; ++i)
        signal[static_cast<size_t>(i)] =
            static_cast<float>(amplitude * std::sin(2.0 * pi * frequency * i / rate));
    return signal;
}

// Complex amplitude of one frequency over [start, end), Hann-windowed so that DC and neighbouring
// components barely leak in.
inline Complex phasorAt(const std::vector<float>& signal, double frequency, double rate, int start, int end)
{
    Complex sum;
    double weights = 0.0;
    const int length = end - start;
    for (int i = 0; i < length; ++i)
    {
        const double w = 0.5 - 0.5 * std::cos(2.0 * pi * (i + 0.5) / length);
        const int n = start + i;
        sum += w * static_cast<double>(signal[static_cast<size_t>(n)]) *
               std::polar(1.0, -2.0 * pi * frequency * n / rate);
        weights += w;
    }
    return 2.0 * sum / weights;
}

inline double decibels(double ratio)
{
    return 20.0 * std::log10(ratio);
}

// Response of the bilinear state-variable filter from its analogue prototype: with the frequency
// pre-warped by g = tan(pi f0 / fs), s = (z - 1) / ((z + 1) g); high-, band- and low-pass are
// s^2 / D, s / D and 1 / D with D = s^2 + s / Q + 1.
struct SvfResponse
{
    Complex hp, bp, lp;
};

inline SvfResponse svfResponse(double f0, double q, double rate, double f)
{
    const double g = std::tan(pi * f0 / rate);
    const Complex z = std::polar(1.0, 2.0 * pi * f / rate);
    const Complex s = (z - 1.0) / ((z + 1.0) * g);
    const Complex d = s * s + s / q + 1.0;
    return {s * s / d, s / d, 1.0 / d};
}
} // namespace processor_test

#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <optional>

// What a host does around a loaded plug-in, and what the tests look for in its output.
namespace HostedAudio
{
// Puts the main input and output bus of the instance on 1 or 2 channels, as a host's track would.
bool useChannels(juce::AudioPluginInstance& instance, int numChannels);

// Passes the buffer through the instance in place, in consecutive blocks of blockSize samples
// (the last one may be shorter), under the instance's callback lock as JUCE's own players do.
// beforeBlock, when given, runs before each block with the block's first sample.
void process(juce::AudioPluginInstance& instance, juce::AudioBuffer<float>& audio, int blockSize,
             const std::function<void(int)>& beforeBlock = nullptr);

// One block of the buffer, from startSample, through the instance.
void processBlock(juce::AudioPluginInstance& instance, juce::AudioBuffer<float>& audio, int startSample,
                  int numSamples);

// Uniform white noise of the given peak into every channel of a range of the buffer.
void fillNoise(juce::AudioBuffer<float>& audio, int startSample, int numSamples, float amplitude,
               juce::Random& random);

// The first sample that a host must never receive (NaN, infinity or a subnormal), described.
std::optional<juce::String> findUnusableSample(const juce::AudioBuffer<float>& audio);

// The largest magnitude over a range of samples in all channels.
float peak(const juce::AudioBuffer<float>& audio, int startSample, int numSamples);

// Over a range of samples, the largest magnitude of a channel's mean (its DC offset) and the
// largest distance of a sample from its channel's mean (whatever moves: tails, ringing, noise).
struct Residual
{
    float offset;
    float movement;
};
Residual residual(const juce::AudioBuffer<float>& audio, int startSample, int numSamples);

// Runs the host's message loop until condition holds or timeoutMs have passed; returns the
// condition. Format wrappers report some changes (latency, parameters) asynchronously.
bool dispatchMessagesUntil(const std::function<bool()>& condition, int timeoutMs);

// Every one of our parameters back at its default, as a host's "reset" does.
void resetParameters(juce::AudioPluginInstance& instance);
} // namespace HostedAudio

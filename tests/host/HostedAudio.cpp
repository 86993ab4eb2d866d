/*
 * Does the host's side of each test on a loaded instance (bus layout, block-by-block playback,
 * waiting for message-thread reports, resetting parameters) and measures the output. process
 * splits a buffer into processBlock calls, each wrapping a range of the caller's buffer.
 * dispatchMessagesUntil polls a condition between short spins of the message loop, which is how
 * asynchronous latency and parameter reports reach the test.
 */
#include "tests/host/HostedAudio.h"

#include "tests/host/BuiltPlugin.h"

#include <cmath>

namespace HostedAudio
{
bool useChannels(juce::AudioPluginInstance& instance, int numChannels)
{
    // 1 gives mono and 2 stereo; input and output get the same set.
    const auto set = juce::AudioChannelSet::canonicalChannelSet(numChannels);
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(set);
    layout.outputBuses.add(set);
    return instance.setBusesLayout(layout);
}

void processBlock(juce::AudioPluginInstance& instance, juce::AudioBuffer<float>& audio, int startSample,
                  int numSamples)
{
    // A view of the host's buffer: no copy, so the plug-in works on the caller's samples.
    juce::AudioBuffer<float> block(audio.getArrayOfWritePointers(), audio.getNumChannels(), startSample,
                                   numSamples);
    // Empty each block: the plug-in receives no MIDI.
    juce::MidiBuffer midi;

    const juce::ScopedLock lock(instance.getCallbackLock());
    instance.processBlock(block, midi);
}

void process(juce::AudioPluginInstance& instance, juce::AudioBuffer<float>& audio, int blockSize,
             const std::function<void(int)>& beforeBlock)
{
    // With 1000 samples and blocks of 512, blocks start at 0 and 512, the second 488 long.
    for (int start = 0; start < audio.getNumSamples(); start += blockSize)
    {
        if (beforeBlock)
            beforeBlock(start);
        processBlock(instance, audio, start, juce::jmin(blockSize, audio.getNumSamples() - start));
    }
}

void fillNoise(juce::AudioBuffer<float>& audio, int startSample, int numSamples, float amplitude,
               juce::Random& random)
{
    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
        for (int i = startSample; i < startSample + numSamples; ++i)
            audio.setSample(channel, i, amplitude * (2.0f * random.nextFloat() - 1.0f));
}

std::optional<juce::String> findUnusableSample(const juce::AudioBuffer<float>& audio)
{
    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
    {
        const auto* samples = audio.getReadPointer(channel);
        for (int i = 0; i < audio.getNumSamples(); ++i)
        {
            const auto kind = std::fpclassify(samples[i]);
            // Only normal numbers and zeros pass; subnormals, infinities and NaN stop the search.
            if (kind == FP_NORMAL || kind == FP_ZERO)
                continue;

            // Infinity and NaN are both reported as non-finite.
            return juce::String(kind == FP_SUBNORMAL ? "subnormal " : "non-finite ") +
                   juce::String(samples[i]) + " at channel " + juce::String(channel) + ", sample " +
                   juce::String(i);
        }
    }
    return std::nullopt;
}

float peak(const juce::AudioBuffer<float>& audio, int startSample, int numSamples)
{
    // Starting at 0 makes an empty range return 0.
    float largest = 0.0f;
    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
        largest = juce::jmax(largest, audio.getMagnitude(channel, startSample, numSamples));
    return largest;
}

Residual residual(const juce::AudioBuffer<float>& audio, int startSample, int numSamples)
{
    Residual result{0.0f, 0.0f};
    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
    {
        const auto* samples = audio.getReadPointer(channel, startSample);
        // Summed in double so long ranges lose little precision.
        double sum = 0.0;
        for (int i = 0; i < numSamples; ++i)
            sum += samples[i];
        // The jmax keeps an empty range from dividing by zero; its mean is 0.
        const auto mean = sum / juce::jmax(1, numSamples);

        // Both results are maxima over channels: samples 1 and 3 give mean 2, offset 2 and
        // movement 1.
        result.offset = juce::jmax(result.offset, static_cast<float>(std::abs(mean)));
        for (int i = 0; i < numSamples; ++i)
            result.movement = juce::jmax(result.movement, static_cast<float>(std::abs(samples[i] - mean)));
    }
    return result;
}

bool dispatchMessagesUntil(const std::function<bool()>& condition, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(timeoutMs);
    // Checked before any waiting, so a condition already true returns at once without dispatching.
    while (!condition())
    {
        if (juce::Time::getMillisecondCounter() >= deadline)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    }
    return true;
}

void resetParameters(juce::AudioPluginInstance& instance)
{
    // Only our parameters, so a bypass added by the wrapper keeps its state.
    for (auto* parameter : BuiltPlugin::ourParameters(instance))
        parameter->setValue(parameter->getDefaultValue());
}
} // namespace HostedAudio

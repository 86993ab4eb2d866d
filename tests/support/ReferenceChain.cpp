/*
 * Plays audio through a PluginProcessor's own stages one sample at a time. processBlock copies the
 * float input into double chunks the size of the processor's work buffer, writes each chunk to the
 * dry delay, runs processChain on it in place and copies the result back as float. processChain
 * fixes the stage order: bands at the base or oversampled rate, the two models, the bias gains
 * around the saturators and harmonic network, the optional high- and low-pass, the filter section,
 * then polarity and output gain. All state lives in the processor, so consecutive blocks carry on
 * its filters.
 */
#include "tests/support/ReferenceChain.h"

#include <algorithm>
#include <cmath>

namespace
{
// The filter section runs only when the rate is strictly above this: at 48000 it is skipped, at
// 96000 it runs.
constexpr double filterSectionRateLimit = 48000.0;
// Choice values meaning off: the high-pass runs for any choice above 0, the low-pass for any below
// 4.
constexpr float highPassOffChoice = 0.0f;
constexpr float lowPassOffChoice = 4.0f;
} // namespace

void ReferenceChain::processBlock(PluginProcessor& processor, juce::AudioBuffer<float>& buffer)
{
    const juce::ScopedNoDenormals noDenormals;

    // Deferred changes are applied only once the work buffer has samples.
    if (processor.workBuffer.getNumSamples() > 0)
        processor.applyDeferredChanges();

    const int numSamples = buffer.getNumSamples();
    // Limiting channels to the work buffer's keeps writes in bounds; any further channels of the
    // buffer are left untouched.
    const int numChannels = std::min(buffer.getNumChannels(), processor.workBuffer.getNumChannels());
    const int chunkCapacity = processor.workBuffer.getNumSamples();
    // An empty buffer or a zero-length work buffer returns with the buffer unchanged.
    if (numSamples < 1 || numChannels < 1 || chunkCapacity < 1)
        return;

    // E.g. 1000 samples with a capacity of 512 give chunks of 512 and 488.
    for (int start = 0; start < numSamples; start += chunkCapacity)
    {
        const int count = std::min(chunkCapacity, numSamples - start);
        // The chunk refers to the work buffer's memory, so no allocation happens per chunk.
        juce::AudioBuffer<double> chunk(processor.workBuffer.getArrayOfWritePointers(), numChannels, count);

        for (int channel = 0; channel < numChannels; ++channel)
            for (int i = 0; i < count; ++i)
            {
                const auto x = static_cast<double>(buffer.getSample(channel, start + i));
                // NaN and infinity become 0, and adding 0.0 turns -0.0 into +0.0.
                chunk.setSample(channel, i, std::isfinite(x) ? 0.0 + x : 0.0);
            }

        // The dry delay gets the cleaned input before the chain overwrites the chunk in place.
        processor.dryDelay->write(chunk);
        processChain(processor, chunk);

        for (int channel = 0; channel < numChannels; ++channel)
            for (int i = 0; i < count; ++i)
                buffer.setSample(channel, start + i, static_cast<float>(chunk.getSample(channel, i)));
    }
}

void ReferenceChain::processChain(PluginProcessor& processor, juce::AudioBuffer<double>& buffer)
{
    // Pending filter settings are applied first, so every stage below uses them for this block.
    processor.applyPendingFilterSettings();

    if (processor.bandsOversampled)
    {
        processBandsOversampled(processor, buffer);
    }
    else
    {
        for (auto* band :
             {&processor.lowBand, &processor.lowMidBand, &processor.midHighBand, &processor.highBand})
            processModel(*band, buffer);
    }

    processModel(processor.txtrModel, buffer);
    processModel(processor.txhpModel, buffer);

    processor.biasPreGain->process(buffer);
    processStage(*processor.biasSaturator, buffer);
    processSaturatorPair(processor.saturatorPair, buffer);
    processHarmonicNetwork(processor.harmonicNetwork, buffer);
    processor.biasPostGain->process(buffer);

    juce::dsp::AudioBlock<double> block(buffer);
    juce::dsp::ProcessContextReplacing<double> context(block);
    // Switches are read once per block, so a change takes effect at the next block.
    if (processor.hpfValue.load() > highPassOffChoice)
        processor.highPassFilter->process(context);
    if (processor.lpfValue.load() < lowPassOffChoice)
        processor.lowPassFilter->process(context);

    if (processor.currentSampleRate > filterSectionRateLimit)
        processFilterSection(processor.filterSection, buffer);

    // Any nonzero polarity value flips the sign, after the filters and before the output gain.
    if (processor.polarityValue.load() != 0.0f)
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample(channel, i, -buffer.getSample(channel, i));

    processor.outputGain->process(buffer);
}

void ReferenceChain::processBandsOversampled(PluginProcessor& processor, juce::AudioBuffer<double>& buffer)
{
    // With no usable channels the buffer is returned unchanged.
    const auto numChannels =
        static_cast<size_t>(std::min(buffer.getNumChannels(), processor.currentNumChannels));
    if (numChannels == 0)
        return;

    auto block = juce::dsp::AudioBlock<double>(buffer).getSubsetChannelBlock(0, numChannels);
    auto upsampled = processor.bandOversampler->processSamplesUp(block);

    // Band after band over the up-sampled block, channels inner, no state flush.
    for (auto* band :
         {&processor.lowBand, &processor.lowMidBand, &processor.midHighBand, &processor.highBand})
        for (size_t i = 0; i < upsampled.getNumSamples(); ++i)
            for (size_t channel = 0; channel < upsampled.getNumChannels(); ++channel)
                upsampled.setSample(
                    static_cast<int>(channel), static_cast<int>(i),
                    band->processSample(static_cast<int>(channel),
                                        upsampled.getSample(static_cast<int>(channel), static_cast<int>(i))));

    // Down-sampling writes back into the same leading channels of the buffer.
    processor.bandOversampler->processSamplesDown(block);
}

void ReferenceChain::processModel(BandModel<double>& model, juce::AudioBuffer<double>& buffer)
{
    // Channel after channel at the base rate, then the state flush.
    const int numChannels = std::min(buffer.getNumChannels(), static_cast<int>(model.s1.size()));
    for (int channel = 0; channel < numChannels; ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample(channel, i, model.processSample(channel, buffer.getSample(channel, i)));
    // The flush runs once, after every channel of the whole buffer.
    model.flushStates();
}

void ReferenceChain::processStage(Ferrox& stage, juce::AudioBuffer<double>& buffer)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        auto* samples = buffer.getWritePointer(channel);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            stage.process(samples[i], channel);
    }
}

void ReferenceChain::processSaturatorPair(SaturatorPair& pair, juce::AudioBuffer<double>& buffer)
{
    // Trim is read once per buffer, and a trim of exactly 1.0 skips the multiply.
    const auto trim = static_cast<double>(pair.trimGain());
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        auto* samples = buffer.getWritePointer(channel);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            // For each sample stageB runs before stageA.
            pair.stageB->process(samples[i], channel);
            pair.stageA->process(samples[i], channel);
            if (trim != 1.0)
                samples[i] *= trim;
        }
    }
}

void ReferenceChain::processHarmonicNetwork(HarmonicNetwork& network, juce::AudioBuffer<double>& buffer)
{
    const auto gain = static_cast<double>(network.gain.load());
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        {
            const double x = buffer.getSample(channel, i);
            double u = x;
            network.stageB1->process(u, channel);
            network.stageB2->process(u, channel);
            double v = x;
            network.stageA1->process(v, channel);
            network.stageA2->process(v, channel);
            // E.g. x = 0.5, u = 0.6 and v = 0.55 give (0.05 + 0.5) * gain = 0.55 * gain. Samples
            // are the outer loop, so channels alternate at each step.
            buffer.setSample(channel, i, ((u - v) + x) * gain);
        }
}

// Each channel's recursion on its own, one sample after the other.
void ReferenceChain::processFilterSection(MultiModeFilter& section, juce::AudioBuffer<double>& buffer)
{
    // Ramps advance before filtering and coefficients update after it. Only the first two channels
    // are filtered.
    section.advanceRamps();
    for (int channel = 0; channel < std::min(2, buffer.getNumChannels()); ++channel)
        section.filters[static_cast<size_t>(channel)].process(buffer.getWritePointer(channel),
                                                              buffer.getNumSamples());
    section.updateCoefficientsWhileGliding();
}

#include "processor/PluginProcessor.h"

#include "dsp/BandMapping.h"
#include "dsp/SaturationStages.h"
#include "processor/BlockScan.h"
#include "processor/FilterChoiceTables.h"
#include "processor/GlobalKeys.h"
#include "processor/ScopedDenormalsOff.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// The band oversampler serves the widest layout, stereo; a mono instance runs it on channel 0.
constexpr int oversamplerChannels = 2;
constexpr int dryDelayMaximum = 500;
constexpr double oversamplingRateLimit = 88200.0;
constexpr double filterSectionRateLimit = 48000.0;
constexpr float filterSectionCutoffHz = 40000.0f;
constexpr float filterSectionQ = 0.707f;

// Drift timer intervals of the L, LM, MH and H bands in ms.
constexpr std::array<int, 4> bandDriftIntervalsMs{120, 120, 60, 60};

FilterSetting unpackFilterSetting(std::uint64_t packed)
{
    const auto cutoffBits = static_cast<std::uint32_t>(packed >> 32);
    const auto resonanceBits = static_cast<std::uint32_t>(packed & 0xffffffffu);
    FilterSetting setting{};
    std::memcpy(&setting.cutoff, &cutoffBits, sizeof(float));
    std::memcpy(&setting.resonance, &resonanceBits, sizeof(float));
    return setting;
}

void setFilter(juce::dsp::StateVariableTPTFilter<double>& filter, FilterSetting setting, double sampleRate)
{
    // At or above half the rate the filter turns unstable; only rates below 40 kHz can ask for that.
    const double nyquist = 0.5 * sampleRate;
    const double cutoff = static_cast<double>(setting.cutoff);
    filter.setCutoffFrequency(cutoff >= nyquist ? 0.49 * sampleRate : cutoff);
    filter.setResonance(static_cast<double>(setting.resonance));
}

} // namespace

//==============================================================================
void PluginProcessor::buildDspChain()
{
    dryDelay = std::make_unique<DualTapDelayLine>(dryDelayMaximum);
    highPassFilter = std::make_unique<juce::dsp::StateVariableTPTFilter<double>>();
    lowPassFilter = std::make_unique<juce::dsp::StateVariableTPTFilter<double>>();

    bandOversampler = std::make_unique<HalfBandOversampler>();
    bandOversampler->reset();
}

void PluginProcessor::processHostBlock(juce::AudioBuffer<float>& buffer, bool hostBypassed)
{
    const ScopedDenormalsOff denormalsOff;

    // Before the first prepare the chain has nothing to switch; prepareToPlay applies everything.
    if (workBuffer.getNumSamples() > 0)
        applyDeferredChanges();

    const int numSamples = buffer.getNumSamples();
    if (numSamples < 1)
    {
        // An empty block puts the meters at rest; the host's bypass moves no meter.
        if (!hostBypassed)
            levelMeters.restAtFloor();
        return;
    }

    // Nothing to run on before the first prepare; the block is left as it came.
    const int numChannels = std::min(buffer.getNumChannels(), workBuffer.getNumChannels());
    const int chunkCapacity = workBuffer.getNumSamples();
    if (numChannels < 1 || chunkCapacity < 1)
        return;

    // Blocks longer than the host announced run in pieces of the prepared size.
    for (int start = 0; start < numSamples; start += chunkCapacity)
    {
        const int count = std::min(chunkCapacity, numSamples - start);
        juce::AudioBuffer<double> chunk(workBuffer.getArrayOfWritePointers(), numChannels, count);

        // While bypassed (the plug-in's Bypass or the host's) the meters stay where they are; else channels 0
        // and 1 are measured on the way in and on the way out (input 0 and 1, output 0 and 1).
        const bool bypassed = hostBypassed || bypassValue.load() != 0.0f;
        std::array<BlockScan::Measure, 4> measures{};

        // A sample that is no finite number enters as silence: it would otherwise stay in the oversampler's
        // and the filters' state for good.
        for (int channel = 0; channel < numChannels; ++channel)
        {
            const auto* source = buffer.getReadPointer(channel, start);
            auto* destination = chunk.getWritePointer(channel);
            if (!bypassed && channel < 2)
                measures[static_cast<size_t>(channel)] =
                    BlockScan::widenAndMeasure(source, destination, count);
            else
                BlockScan::widen(source, destination, count);
        }

        processDoubleBlock(chunk, bypassed);

        for (int channel = 0; channel < numChannels; ++channel)
        {
            const auto* source = chunk.getReadPointer(channel);
            auto* destination = buffer.getWritePointer(channel, start);
            if (!bypassed && channel < 2)
                measures[static_cast<size_t>(2 + channel)] =
                    BlockScan::narrowAndMeasure(source, destination, count);
            else
                BlockScan::narrow(source, destination, count);
        }

        if (!bypassed)
        {
            // The input's levels are published with the output's, after the block: the four come from one
            // logarithm, whose chain would otherwise hold up the block twice.
            levelMeters.meterBlock(levelMeters.levelsOf(measures, numChannels, count), meterInputs());
        }
    }
}

void PluginProcessor::processDoubleBlock(juce::AudioBuffer<double>& buffer, bool bypassed)
{
    if (bypassed)
    {
        runChainUnheard(buffer);
        dryDelay->process(buffer);
        return;
    }

    // Kept running, so that switching Bypass on plays this input, delayed, not old audio.
    dryDelay->write(buffer);
    processChain(buffer);
}

// While bypassed (the plug-in's Bypass or the host's) the chain goes on running on a copy of the
// input and its output is thrown away. Every state then follows the input, so switching Bypass off
// plays nothing of what came before Bypass went on, and the switch back is the same step between
// the dry and the processed signal as switching on. The meters stay where they are.
void PluginProcessor::runChainUnheard(const juce::AudioBuffer<double>& buffer)
{
    juce::AudioBuffer<double> copy(bypassedChainBuffer.getArrayOfWritePointers(), buffer.getNumChannels(),
                                   buffer.getNumSamples());
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        copy.copyFrom(channel, 0, buffer, channel, 0, buffer.getNumSamples());

    processChain(copy);
}

void PluginProcessor::processChain(juce::AudioBuffer<double>& buffer)
{
    applyPendingFilterSettings();

    // The base-rate models in one run each block: the four bands too when they are not oversampled.
    if (bandsOversampled)
    {
        processBandsOversampled(buffer);
        std::array<BandModel<double>*, 2> transformers{&txtrModel, &txhpModel};
        BandModel<double>::processEach(transformers.data(), static_cast<int>(transformers.size()), buffer);
    }
    else
    {
        std::array<BandModel<double>*, 6> models{&lowBand,  &lowMidBand, &midHighBand,
                                                 &highBand, &txtrModel,  &txhpModel};
        BandModel<double>::processEach(models.data(), static_cast<int>(models.size()), buffer);
    }

    biasPreGain->process(buffer);
    SaturationSection::process(*biasSaturator, saturatorPair, harmonicNetwork, buffer);
    biasPostGain->process(buffer);

    juce::dsp::AudioBlock<double> block(buffer);
    juce::dsp::ProcessContextReplacing<double> context(block);
    runFilterIfOn(*highPassFilter, hpfValue.load() > static_cast<float>(highPassOffChoice), highPassRunning,
                  context);
    runFilterIfOn(*lowPassFilter, lpfValue.load() < static_cast<float>(lowPassOffChoice), lowPassRunning,
                  context);

    if (currentSampleRate > filterSectionRateLimit)
        filterSection.process(buffer);

    if (polarityValue.load() != 0.0f)
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            juce::FloatVectorOperations::negate(buffer.getWritePointer(channel),
                                                buffer.getReadPointer(channel), buffer.getNumSamples());

    outputGain->process(buffer);
}

void PluginProcessor::processBandsOversampled(juce::AudioBuffer<double>& buffer)
{
    const auto numChannels = static_cast<size_t>(std::min(buffer.getNumChannels(), currentNumChannels));
    if (numChannels == 0)
        return;

    auto block = juce::dsp::AudioBlock<double>(buffer).getSubsetChannelBlock(0, numChannels);
    auto upsampled = bandOversampler->processSamplesUp(block);

    // The four bands one after the other over the up-sampled block, channels inner.
    std::array<BandModel<double>*, 4> bands{&lowBand, &lowMidBand, &midHighBand, &highBand};
    BandModel<double>::processInSeries(bands.data(), static_cast<int>(bands.size()), upsampled);

    bandOversampler->processSamplesDown(block);
}

// A filter left out of the chain keeps the state of the audio it last ran on, maybe long ago:
// switched on again it starts from silence instead of replaying that.
void PluginProcessor::runFilterIfOn(juce::dsp::StateVariableTPTFilter<double>& filter, bool on, bool& running,
                                    const juce::dsp::ProcessContextReplacing<double>& context) noexcept
{
    if (on && !running)
        filter.reset();
    if (on)
        filter.process(context);
    running = on;
}

void PluginProcessor::applyPendingFilterSettings() noexcept
{
    const auto highPass = highPassSettings.load(std::memory_order_acquire);
    if (highPass != appliedHighPassSettings)
    {
        setFilter(*highPassFilter, unpackFilterSetting(highPass), currentSampleRate);
        appliedHighPassSettings = highPass;
    }

    const auto lowPass = lowPassSettings.load(std::memory_order_acquire);
    if (lowPass != appliedLowPassSettings)
    {
        setFilter(*lowPassFilter, unpackFilterSetting(lowPass), currentSampleRate);
        appliedLowPassSettings = lowPass;
    }
}

bool PluginProcessor::bandsShouldBeOversampled() const
{
    return osSwitchValue.load() != 0.0f || currentSampleRate < oversamplingRateLimit;
}

void PluginProcessor::updateLatency()
{
    const int latency =
        bandsShouldBeOversampled() ? static_cast<int>(bandOversampler->getLatencyInSamples()) : 0;
    dryDelay->setDelay(static_cast<double>(latency), -1);

    if (reportedLatency.exchange(latency) != latency)
        latencyReportPending.store(true);
}

// Called with no callback lock held, except on the LV2 path below: a host may answer by stopping and
// re-preparing the processor. One thread reports at a time; a thread that finds another one
// reporting leaves the newest value to it, since the reporter looks again before it returns.
//
// A change applied on any other thread than the message thread may be on the audio thread (VST3
// delivers automation there), where the report must not happen: JUCE's VST3 wrapper answers it by
// posting a message, which allocates and locks. Such a change stays pending for the meter timer,
// which runs on the message thread; the dry delay has followed it already.
//
// The LV2 entry posts nothing: it writes the processor's latency to the host's port after
// every block, so there the report is made at once from any thread, the audio thread included
// (it takes only the processor's own listener lock). Left to the meter timer, an offline render
// would be compensated for a delay that is no longer there.
void PluginProcessor::reportLatencyIfChanged(LatencyReport where)
{
    if (where == LatencyReport::fromMessageThreadOnly && wrapperType != wrapperType_LV2 &&
        !messageThread.isCurrentThread())
        return;

    while (latencyReportPending.load())
    {
        if (!latencyReportLock.tryEnter())
            return;

        if (latencyReportPending.exchange(false))
            setLatencySamples(reportedLatency.load());

        latencyReportLock.exit();
    }
}

void PluginProcessor::prepareRateContext(double sampleRate)
{
    dspContext.setSampleRate(sampleRate);
}

void PluginProcessor::prepareChain(const juce::dsp::ProcessSpec& spec)
{
    prepareOversampling(spec);
    prepareFilters(spec);
    prepareBands();
    prepareTransformerModels(spec);
    prepareGains();
    prepareSaturators();
    prepareFilterSection(spec);
}

void PluginProcessor::prepareOversampling(const juce::dsp::ProcessSpec& spec)
{
    dryDelay->prepare(spec);

    bandOversampler->prepare(oversamplerChannels, juce::jmax(1, currentBlockSize));

    // The chain's own working buffer, so that no block allocates.
    const int workChannels = juce::jmax(getTotalNumInputChannels(), getTotalNumOutputChannels(), 1);
    workBuffer.setSize(workChannels, juce::jmax(1, currentBlockSize), false, true, false);
    bypassedChainBuffer.setSize(workChannels, juce::jmax(1, currentBlockSize), false, true, false);

    updateLatency();
}

void PluginProcessor::prepareFilters(const juce::dsp::ProcessSpec& spec)
{
    lowPassFilter->prepare(spec);
    highPassFilter->prepare(spec);
    lowPassFilter->setType(juce::dsp::StateVariableTPTFilterType::lowpass);
    highPassFilter->setType(juce::dsp::StateVariableTPTFilterType::highpass);

    // Settings applied so far were for the old rate; the new ones are applied from scratch.
    appliedHighPassSettings = 0;
    appliedLowPassSettings = 0;
}

void PluginProcessor::prepareBands()
{
    const bool oversampled = bandsShouldBeOversampled();
    const double factor = oversampled ? 2.0 : 1.0;
    const juce::dsp::ProcessSpec spec{
        currentSampleRate * factor,
        static_cast<juce::uint32>(juce::jmax(0, currentBlockSize) * (oversampled ? 2 : 1)),
        static_cast<juce::uint32>(currentNumChannels)};

    const std::array<BandModel<double>*, 4> bands{&lowBand, &lowMidBand, &midHighBand, &highBand};
    for (size_t i = 0; i < bands.size(); ++i)
    {
        auto& band = *bands[i];
        band.setDriftIntervalMs(static_cast<double>(bandDriftIntervalsMs[i]));
        band.timerCallback(band.getTimerId());
        restartDriftTimer(band, static_cast<int>(i), bandDriftIntervalsMs[i]);
    }

    for (auto* band : bands)
        band->prepare(spec);

    bandsOversampled = oversampled;
}

void PluginProcessor::prepareTransformerModels(const juce::dsp::ProcessSpec& spec)
{
    txEmuTypeValue.store(0.0f);
    txtrModel.setMode(BandMapping::peakMode);
    txhpModel.setMode(1);
    txtrModel.prepare(spec);
    txhpModel.prepare(spec);

    // The transformer type key selects nothing; the transformer key applies its row.
    applyTransformerKey(txEmuValue.load());
}

void PluginProcessor::prepareGains()
{
    // Computed in double here, unlike a parameter change, then handed over as floats.
    const auto gainOf = [](double decibels)
    { return static_cast<float>(decibels > -100.0 ? std::pow(10.0, decibels / 20.0) : 0.0); };

    const auto bias = static_cast<double>(valueTreeState.getRawParameterValue(kBiasId)->load());
    const auto output = static_cast<double>(valueTreeState.getRawParameterValue(kOutputId)->load());
    biasPreGain->setGainImmediately(gainOf(bias));
    biasPostGain->setGainImmediately(gainOf(-bias));
    outputGain->setGainImmediately(gainOf(output));
}

void PluginProcessor::prepareSaturators()
{
    const juce::dsp::ProcessSpec spec{currentSampleRate,
                                      static_cast<juce::uint32>(juce::jmax(0, currentBlockSize)),
                                      static_cast<juce::uint32>(currentNumChannels)};
    prepareSaturationStages(spec, saturatorPair, harmonicNetwork, *biasSaturator);
}

void PluginProcessor::prepareFilterSection(const juce::dsp::ProcessSpec& spec)
{
    filterSection.prepare(spec);
    filterSection.setQ(filterSectionQ);
    filterSection.setFrequency(filterSectionCutoffHz);

    // The first time the section will run it starts at its cut-off rather than gliding up from
    // the constructor's 100 Hz through the first blocks; later changes of rate glide.
    if (!filterSectionStarted && spec.sampleRate > filterSectionRateLimit)
    {
        filterSection.finishRamps();
        filterSectionStarted = true;
    }
}

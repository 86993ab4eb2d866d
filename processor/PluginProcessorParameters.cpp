#include "processor/PluginProcessor.h"

#include "dsp/BandMapping.h"
#include "processor/BandFrequencyTables.h"
#include "processor/FilterChoiceTables.h"
#include "processor/GlobalKeys.h"
#include "processor/StepMappings.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr int txtrTimerSlot = 4;
constexpr int txhpTimerSlot = 5;

int clampedIndex(float value, int size)
{
    return juce::jlimit(0, size - 1, static_cast<int>(value));
}

// Level controls: single precision, -100 dB or less is silence.
float gainFromDecibels(float decibels)
{
    return decibels > -100.0f ? std::pow(10.0f, decibels * 0.05f) : 0.0f;
}

std::uint64_t packFilterSetting(float cutoff, float resonance)
{
    std::uint32_t cutoffBits = 0;
    std::uint32_t resonanceBits = 0;
    std::memcpy(&cutoffBits, &cutoff, sizeof(float));
    std::memcpy(&resonanceBits, &resonance, sizeof(float));
    return (static_cast<std::uint64_t>(cutoffBits) << 32) | resonanceBits;
}

// Index of a band knob ID in bandActive (its band is index % 4), -1 for any other ID.
int knobIndexOf(const juce::String& id)
{
    const std::array<const juce::String*, 8> knobs{&kLowFreqId,     &kLowMidFreqId, &kMidHighFreqId,
                                                   &kHighFreqId,    &kLowGainId,    &kLowMidGainId,
                                                   &kMidHighGainId, &kHighGainId};
    for (size_t i = 0; i < knobs.size(); ++i)
        if (id.equalsIgnoreCase(*knobs[i]))
            return static_cast<int>(i);

    return -1;
}

} // namespace

void PluginProcessor::parameterChanged(const juce::String& parameterID, float newValue)
{
    // The panel's timer turns a change into the modified marker. InfoDump is the editor's own notice
    // to the host that a setting outside the parameters changed (or that a preset was saved): the
    // setting's change marks the state itself, and the notice marks nothing.
    if (modifiedMarkerTimerRunning.load() && parameterID != kInfoDumpId)
        pendingModified.store(true);

    const int index = parameterIds.indexOf(parameterID);
    if (index >= 0)
    {
        storeParameterValue(index, newValue);
        pendingParameters.fetch_or(1u << index);
    }
    else if (parameterID == kTxEmuKey)
    {
        txEmuValue.store(newValue);
        pendingTransformerKey.store(true);
    }

    applyPendingChanges();
}

void PluginProcessor::setBandActive(const juce::String& parameterID, int flag)
{
    const int knob = knobIndexOf(parameterID);
    if (knob < 0)
        return;

    bandActive[static_cast<size_t>(knob)].store(flag);

    const int band = knob % 4;
    const std::array<const juce::String*, 4> gainIds{&kLowGainId, &kLowMidGainId, &kMidHighGainId,
                                                     &kHighGainId};
    const std::array<std::atomic<float>*, 4> gainValues{&lowGainValue, &lowMidGainValue, &midHighGainValue,
                                                        &highGainValue};
    if (flag != 0)
    {
        parameterChanged(*gainIds[static_cast<size_t>(band)], gainValues[static_cast<size_t>(band)]->load());
        return;
    }

    const juce::ScopedLock parameterScope(parameterLock);
    muteBand(band);
}

// Flattens the band until its parameters or the band switch set it again.
void PluginProcessor::muteBand(int band)
{
    const std::array<BandModel<double>*, 4> bands{&lowBand, &lowMidBand, &midHighBand, &highBand};
    auto& model = *bands[static_cast<size_t>(band)];
    model.setDriftScale(0.0);
    model.setGainDecibels(0.0);
    bandMuted[static_cast<size_t>(band)].store(true);
}

bool PluginProcessor::isBandActive(const juce::String& parameterID) const
{
    const int knob = knobIndexOf(parameterID);
    return knob < 0 || bandActive[static_cast<size_t>(knob)].load() != 0;
}

void PluginProcessor::storeParameterValue(int parameterIndex, float newValue)
{
    const auto& id = parameterIds[parameterIndex];
    const std::array<std::pair<const juce::String*, std::atomic<float>*>, 19> members{{
        {&kBypassId, &bypassValue},
        {&kPolarityId, &polarityValue},
        {&kOversamplingId, &osSwitchValue},
        {&kHpfId, &hpfValue},
        {&kLpfId, &lpfValue},
        {&kBiasId, &biasValue},
        {&kOutputId, &outputValue},
        {&kBoostEngineId, &boostEngineValue},
        {&kEqMultId, &eqMultValue},
        {&kLowFreqId, &lowFreqValue},
        {&kLowGainId, &lowGainValue},
        {&kLowShapeId, &lowShapeValue},
        {&kLowMidFreqId, &lowMidFreqValue},
        {&kLowMidGainId, &lowMidGainValue},
        {&kMidHighFreqId, &midHighFreqValue},
        {&kMidHighGainId, &midHighGainValue},
        {&kHighFreqId, &highFreqValue},
        {&kHighGainId, &highGainValue},
        {&kHighShapeId, &highShapeValue},
    }};

    // InfoDump has no member to update.
    for (const auto& [memberId, member] : members)
        if (id == *memberId)
            member->store(newValue);
}

// The DSP side of parameter changes runs under parameterLock, so that two threads never interleave
// their settings of one model. The message thread waits for the lock; any other thread may be the
// audio thread, so it only tries: when another thread holds the lock, that thread applies the
// change before it lets go. Every change recomputes its stage from the stored values, so applying
// the latest values once gives the same settings as applying every change in turn.
void PluginProcessor::applyPendingChanges()
{
    const bool mayWait = messageThread.isCurrentThread();

    while (pendingParameters.load() != 0 || pendingTransformerKey.load())
    {
        if (mayWait)
            parameterLock.enter();
        else if (!parameterLock.tryEnter())
            return;

        for (;;)
        {
            const auto pending = pendingParameters.exchange(0);
            const bool transformerKey = pendingTransformerKey.exchange(false);
            if (pending == 0 && !transformerKey)
                break;

            if (transformerKey)
                applyTransformerKey(txEmuValue.load());

            for (int index = 0; index < parameterIds.size(); ++index)
                if ((pending & (1u << index)) != 0)
                    applyParameter(index);
        }

        parameterLock.exit();
        reportLatencyIfChanged(LatencyReport::fromMessageThreadOnly);
        reportParameterTextsIfChanged();
    }
}

// A change applied off the message thread waits for the meter timer, as a latency report does: the
// audio thread must not post, and VST3 hosts take the notice on the message thread only. The
// framework's own notice reaches the formats that carry one (VST3 only for a name or unit that
// changed, which ours never do); a VST3 host gets the restart that asks for values and texts.
// LV2 has no such notice; its hosts show the band gains as their steps.
void PluginProcessor::reportParameterTextsIfChanged()
{
    if (!messageThread.isCurrentThread() || !parameterTextsReportPending.exchange(false))
        return;

    updateHostDisplay(ChangeDetails().withParameterInfoChanged(true));
    vst3ComponentHandler.restartWithValuesChanged();
}

void PluginProcessor::applyParameter(int parameterIndex)
{
    const auto& id = parameterIds[parameterIndex];

    if (id == kBypassId)
    {
        updateLatency();
    }
    else if (id == kOversamplingId)
    {
        // prepareToPlay holds the callback lock already; the message thread may wait for it. Any
        // other thread may be the audio thread, which must not.
        if (preparing.load() || messageThread.isCurrentThread())
            applyOversamplingSwitch();
        else
            oversamplingSwitchPending.store(true);
    }
    else if (id == kHpfId)
    {
        applyFilterChoice(true, hpfValue.load());
    }
    else if (id == kLpfId)
    {
        applyFilterChoice(false, lpfValue.load());
    }
    else if (id == kBiasId)
    {
        // The gains before and after the saturators must change in the same block: a block run
        // between the two settings would raise the level by up to 72 dB. The message thread sets
        // both under the callback lock; any other thread leaves them to the start of the next block.
        if (preparing.load() || messageThread.isCurrentThread())
        {
            const juce::ScopedLock callbackScope(getCallbackLock());
            applyBiasSettings();
        }
        else
        {
            biasSettingsPending.store(true);
        }
    }
    else if (id == kOutputId)
    {
        outputGain->setTargetGain(gainFromDecibels(outputValue.load()));
    }
    else if (id == kBoostEngineId)
    {
        const bool glide = boostEngineValue.load() != 0.0f;
        for (auto* model : {&lowBand, &lowMidBand, &midHighBand, &highBand, &txtrModel, &txhpModel})
            model->setUseRamp(glide);
    }
    else if (id == kEqMultId)
    {
        const auto previousMultiplier = eqMultiplier.load();
        applyTransformerKey(eqMultValue.load());
        for (int band = 0; band < 4; ++band)
            applyBandRecompute(band);
        if (eqMultiplier.load() != previousMultiplier)
            parameterTextsReportPending.store(true);
    }
    else if (id == kLowFreqId || id == kLowGainId || id == kLowShapeId)
    {
        applyBandRecompute(0);
    }
    else if (id == kLowMidFreqId || id == kLowMidGainId)
    {
        applyBandRecompute(1);
    }
    else if (id == kMidHighFreqId || id == kMidHighGainId)
    {
        applyBandRecompute(2);
    }
    else if (id == kHighFreqId || id == kHighGainId || id == kHighShapeId)
    {
        applyBandRecompute(3);
    }
}

void PluginProcessor::applyFilterChoice(bool highPass, float choice)
{
    const auto& table = highPass ? highPassTable : lowPassTable;
    const auto setting = table[static_cast<size_t>(clampedIndex(choice, static_cast<int>(table.size())))];
    (highPass ? highPassSettings : lowPassSettings)
        .store(packFilterSetting(setting.cutoff, setting.resonance));
}

void PluginProcessor::applyOversamplingSwitch()
{
    const juce::ScopedLock callbackScope(getCallbackLock());
    switchBandRate();
}

// Under the callback lock: no block runs meanwhile.
void PluginProcessor::switchBandRate()
{
    const bool wasOversampled = bandsOversampled;
    prepareBands();

    // The up-sampler still holds the end of the block it last ran, maybe long ago.
    if (bandsOversampled && !wasOversampled)
        bandOversampler->reset();

    updateLatency();
}

void PluginProcessor::applyBiasSettings()
{
    const float bias = biasValue.load();
    biasPreGain->setTargetGain(gainFromDecibels(bias));
    biasPostGain->setTargetGain(gainFromDecibels(-bias));
    biasSaturator->setDrive(((std::abs(bias) * 0.075f) / 36.0f) + 0.025f);
}

// Audio thread, at the start of a block, inside the callback lock that the wrapper holds around it.
void PluginProcessor::applyDeferredChanges()
{
    // A plain load first: most blocks find nothing pending, and an exchange costs a locked
    // instruction every block. The exchange still takes the flag, and orders what was stored before it.
    if (biasSettingsPending.load(std::memory_order_relaxed) && biasSettingsPending.exchange(false))
        applyBiasSettings();

    applyDeferredOversamplingSwitch();
}

// Nothing here allocates: the bands keep their channel count.
void PluginProcessor::applyDeferredOversamplingSwitch()
{
    if (!oversamplingSwitchPending.load(std::memory_order_relaxed) ||
        !oversamplingSwitchPending.exchange(false))
        return;

    switchBandRate();

    // Only the LV2 entry takes a report on the audio thread (see reportLatencyIfChanged); any
    // other waits for the message thread's meter timer.
    if (wrapperType == wrapperType_LV2)
        reportLatencyIfChanged(LatencyReport::fromAnyThread);
}

void PluginProcessor::applyTransformerKey(float newValue)
{
    txEmuValue.store(newValue);

    const auto settings = BandMapping::mapTransformer(stepToQ(static_cast<int>(newValue)));
    if (!settings.found)
        return;

    const int txhpTimer = txhpModel.getTimerId();
    txhpModel.setFrequency(static_cast<double>(settings.txhpHz));
    txhpModel.setQ(static_cast<double>(settings.txhpQ));
    txhpModel.updateCoefficients();
    txhpModel.setDriftPercent(static_cast<double>(settings.txhpDriftPercent));
    txhpModel.timerCallback(txhpTimer);
    txhpModel.setDriftIntervalMs(static_cast<double>(settings.txhpIntervalMs));
    txhpModel.timerCallback(txhpTimer);
    restartDriftTimer(txhpModel, txhpTimerSlot, static_cast<int>(txhpModel.getDriftIntervalMs()));

    const int txtrTimer = txtrModel.getTimerId();
    txtrModel.setFrequency(static_cast<double>(settings.txtrHz));
    txtrModel.setQ(static_cast<double>(settings.txtrQ));
    txtrModel.updateCoefficients();
    txtrModel.setDriftScale(static_cast<double>(settings.txtrAmount));
    txtrModel.setDriftPercent(static_cast<double>(settings.txtrDriftPercent));
    txtrModel.timerCallback(txtrTimer);
    txtrModel.setDriftIntervalMs(static_cast<double>(settings.txtrIntervalMs));
    txtrModel.timerCallback(txtrTimer);
    restartDriftTimer(txtrModel, txtrTimerSlot, static_cast<int>(txtrModel.getDriftIntervalMs()));
}

void PluginProcessor::applyBandRecompute(int band)
{
    struct BandSources
    {
        BandMapping::Band band;
        BandModel<double>* model;
        const BandFrequencyTable* frequencies;
        std::atomic<float>* frequencyStep;
        std::atomic<float>* gainStep;
        std::atomic<float>* shape; // nullptr: always peak
    };
    const std::array<BandSources, 4> sources{{
        {BandMapping::Band::low, &lowBand, &kLowBandFrequencies, &lowFreqValue, &lowGainValue,
         &lowShapeValue},
        {BandMapping::Band::lowMid, &lowMidBand, &kLowMidBandFrequencies, &lowMidFreqValue, &lowMidGainValue,
         nullptr},
        {BandMapping::Band::midHigh, &midHighBand, &kMidHighBandFrequencies, &midHighFreqValue,
         &midHighGainValue, nullptr},
        {BandMapping::Band::high, &highBand, &kHighBandFrequencies, &highFreqValue, &highGainValue,
         &highShapeValue},
    }};
    const auto& source = sources[static_cast<size_t>(band)];
    auto& model = *source.model;
    bandMuted[static_cast<size_t>(band)].store(false);

    BandMapping::BandInput input;
    input.band = source.band;
    input.peak = source.shape == nullptr || source.shape->load() != 0.0f;
    input.nominalHz = (*source.frequencies)[static_cast<size_t>(
        clampedIndex(source.frequencyStep->load(), kNumBandFrequencySteps))];
    input.gainStep = juce::jlimit(-5, 5, static_cast<int>(source.gainStep->load()));
    input.gainDb = static_cast<float>(stepToGain(input.gainStep));
    input.multStep = juce::jlimit(0, 2, static_cast<int>(eqMultValue.load()));
    input.mult = stepToQ(input.multStep);

    const auto settings = BandMapping::mapBand(input);
    const int timer = model.getTimerId();

    eqMultiplier.store(settings.eqMultiplier);
    if (settings.writesMode && model.getMode() != settings.mode)
        model.setMode(settings.mode);

    const auto frequency = static_cast<double>(settings.frequency);
    const auto q = static_cast<double>(settings.q);
    const auto amount = static_cast<double>(settings.amount);

    switch (settings.kind)
    {
    case BandMapping::Kind::flat:
        model.setDriftScale(0.0);
        model.setGainDecibels(0.0);
        break;
    case BandMapping::Kind::peak:
        if (settings.hasRecord)
        {
            model.setFrequency(frequency);
            model.updateCoefficients();
        }
        model.setDriftPercent(static_cast<double>(settings.driftPercent));
        model.timerCallback(timer);
        model.setDriftScale(amount);
        model.setQ(q);
        model.updateCoefficients();
        break;
    case BandMapping::Kind::highPeak:
        if (settings.hasRecord)
        {
            model.setAmount(amount);
            model.timerCallback(timer);
            model.updateCoefficients();
            model.setQ(q);
            model.setFrequency(frequency);
            model.updateCoefficients();
        }
        model.setDriftPercent(static_cast<double>(settings.driftPercent));
        model.timerCallback(timer);
        model.setGainDecibels(static_cast<double>(settings.dryDb));
        break;
    case BandMapping::Kind::shelf:
        if (settings.hasRecord)
        {
            model.setFrequency(frequency);
            model.setQ(q);
            model.updateCoefficients();
            model.setDriftScale(amount);
            model.setDriftPercent(static_cast<double>(settings.driftPercent));
            model.timerCallback(timer);
        }
        if (settings.writesDryGain)
            model.setGainDecibels(static_cast<double>(settings.dryDb));
        break;
    }
}

// Drift timers run on the message thread, and starting one takes the timer thread's lock. A change
// on any other thread (maybe the audio thread) leaves the restart to the message thread's meter
// timer, and asks for none when the timer already runs at the wanted interval: that would only move
// the random draws in time. prepareToPlay starts them at once, on whichever thread prepares.
void PluginProcessor::restartDriftTimer(BandModel<double>& model, int modelIndex, int intervalMs)
{
    const auto slot = static_cast<size_t>(modelIndex);
    if (preparing.load() || messageThread.isCurrentThread())
    {
        driftTimerRequests[slot].store(0);
        model.startTimer(model.getTimerId(), intervalMs);
        driftTimerIntervals[slot].store(intervalMs);
        return;
    }

    if (driftTimerIntervals[slot].load() != intervalMs)
        driftTimerRequests[slot].store(intervalMs);
}

// Message thread.
void PluginProcessor::startRequestedDriftTimers()
{
    const std::array<BandModel<double>*, 6> models{&lowBand,  &lowMidBand, &midHighBand,
                                                   &highBand, &txtrModel,  &txhpModel};
    for (size_t slot = 0; slot < models.size(); ++slot)
    {
        if (const int intervalMs = driftTimerRequests[slot].exchange(0); intervalMs > 0)
        {
            models[slot]->startTimer(models[slot]->getTimerId(), intervalMs);
            driftTimerIntervals[slot].store(intervalMs);
        }
    }
}

// Re-applies every setting to the freshly prepared chain. This is no change by the user, so it
// leaves the modified marker alone.
void PluginProcessor::reapplyParameters()
{
    std::array<bool, 4> muted{};
    for (size_t band = 0; band < muted.size(); ++band)
        muted[band] = bandMuted[band].load();

    for (int index = 0; index < parameterIds.size(); ++index)
    {
        storeParameterValue(index, valueTreeState.getRawParameterValue(parameterIds[index])->load());
        applyParameter(index);
    }

    // A band the editor holds muted stays muted through a re-prepare.
    for (size_t band = 0; band < muted.size(); ++band)
        if (muted[band])
            muteBand(static_cast<int>(band));
}

#include "processor/PluginProcessor.h"

#include "dsp/BandMapping.h"
#include "dsp/SaturationStages.h"
#include "editor/PluginEditor.h"
#include "presets/StateBlock.h"
#include "processor/BandFrequencyTables.h"
#include "processor/BlockScan.h"
#include "processor/GlobalKeys.h"
#include "processor/ParameterText.h"
#include "processor/ScopedDenormalsOff.h"
#include "processor/StepMappings.h"
#include "processor/SteppedParameter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
const juce::String missingSettingText{"Invalid Tree!!"};

bool isFiniteNumberText(const juce::String& text)
{
    const auto trimmed = text.trim();
    return trimmed.isNotEmpty() && trimmed.containsOnly("0123456789+-.eE") &&
           std::isfinite(trimmed.getDoubleValue());
}

// The band oversampler serves the widest layout, stereo; a mono instance runs it on channel 0.
constexpr int oversamplerChannels = 2;
constexpr int dryDelayMaximum = 500;
constexpr double oversamplingRateLimit = 88200.0;
constexpr double filterSectionRateLimit = 48000.0;
constexpr float filterSectionCutoffHz = 40000.0f;
constexpr float filterSectionQ = 0.707f;

// HPF and LPF cut-off (Hz) and resonance per choice, as tuned. HPF choice 0 and LPF choice 4 are
// "OFF": the filter is set but not run.
struct FilterSetting
{
    float cutoff;
    float resonance;
};
constexpr std::array<FilterSetting, 5> highPassTable{
    {{20.0f, 0.707f}, {31.05f, 0.707f}, {50.105f, 0.71f}, {79.03f, 0.815f}, {124.0f, 0.84f}}};
constexpr std::array<FilterSetting, 5> lowPassTable{
    {{815.803f, 0.7114f}, {3547.531f, 0.7135f}, {7850.0f, 0.71f}, {15100.415f, 0.71f}, {20000.0f, 0.51f}}};
constexpr int highPassOffChoice = 0;
constexpr int lowPassOffChoice = 4;

// Drift timer intervals of the L, LM, MH and H bands in ms.
constexpr std::array<int, 4> bandDriftIntervalsMs{120, 120, 60, 60};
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

// A hand-edited block can name an attribute twice. The tree reads the first one but would save
// the last, so a state restored from such a block would come back different: only the first
// is kept.
void dropRepeatedProperties(juce::ValueTree tree)
{
    juce::NamedValueSet firstOnes;
    for (int i = 0; i < tree.getNumProperties(); ++i)
    {
        const auto name = tree.getPropertyName(i);
        if (!firstOnes.contains(name))
            firstOnes.set(name, tree.getProperty(name));
    }

    if (firstOnes.size() != tree.getNumProperties())
    {
        tree.removeAllProperties(nullptr);
        for (const auto& property : firstOnes)
            tree.setProperty(property.name, property.value, nullptr);
    }

    for (auto child : tree)
        dropRepeatedProperties(child);
}

// The value a parameter ends up holding when the framework restores the given one: clamped,
// snapped to the parameter's steps and passed through its normalisation twice on the way.
float legalValueOf(const juce::RangedAudioParameter& parameter, float value)
{
    for (int pass = 0; pass < 2; ++pass)
        value = parameter.convertFrom0to1(parameter.convertTo0to1(value));
    return value;
}

} // namespace

PluginProcessor::PluginProcessor()
    : juce::AudioProcessor(BusesProperties()
                               .withInput("Input", juce::AudioChannelSet::stereo(), true)
                               .withOutput("Output", juce::AudioChannelSet::stereo(), true)),
      valueTreeState(*this, &undoManager, kStateType, createParameterLayout())
{
    messageThread.rememberFromMessageManager();
    updateInfoStrings();

    for (const auto& id : parameterIds)
        valueTreeState.addParameterListener(id, this);

    buildDspChain();
    loadStartupPreset();
    resetMeters();

    // After the start-up preset, which has no host to tell yet.
    if (wrapperType == wrapperType_LV2)
        lv2ValueReport = std::make_unique<Lv2ValueReport>(*this);
}

PluginProcessor::~PluginProcessor()
{
    // The MultiTimer base would only stop the timers after the members they use are gone.
    for (const auto timerId : {modifiedMarkerTimerId, meterRampTimerId, heldMeterReleaseTimerIdChannel0,
                               heldMeterReleaseTimerIdChannel1})
        stopTimer(timerId);
}

//==============================================================================
juce::AudioProcessorValueTreeState::ParameterLayout PluginProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    const auto hpfText = [](float v, int) { return filterChoiceText(v, kHpfChoices); };
    const auto lpfText = [](float v, int) { return filterChoiceText(v, kLpfChoices); };
    const auto lowShapeText = [](float v, int) { return bandShapeText(v, "Lowshelf"); };
    const auto highShapeText = [](float v, int) { return bandShapeText(v, "Highshelf"); };
    const auto frequencyText = [](const BandFrequencyTable& table)
    { return [&table](float v, int) { return bandFrequencyText(v, table); }; };
    const auto gainText = [this](float v, int) { return eqGainText(v, eqMultiplier.load()); };

    addFloatParameter(layout, kInfoDumpId, "InfoDump", 0.0f, 1.0f, 1.0f, 1.0f, infoDumpValue, blankText,
                      parseParameterText);
    addFloatParameter(layout, kBypassId, "Bypass", 0.0f, 1.0f, 1.0f, 1.0f, bypassValue, onOffText,
                      parseParameterText);
    addFloatParameter(layout, kPolarityId, "Polarity Flip", 0.0f, 1.0f, 1.0f, 1.0f, polarityValue, onOffText,
                      parseParameterText);
    addFloatParameter(layout, kOversamplingId, "OS SW", 0.0f, 1.0f, 1.0f, 1.0f, osSwitchValue, onOffText,
                      parseParameterText);
    addFloatParameter(layout, kHpfId, "HPF", 0.0f, 4.0f, 1.0f, 1.0f, hpfValue, hpfText, parseParameterText);
    addFloatParameter(layout, kLpfId, "LPF", 0.0f, 4.0f, 1.0f, 1.0f, lpfValue, lpfText, parseParameterText);
    addFloatParameter(layout, kEqMultId, "EQ Mult.", 0.0f, 2.0f, 1.0f, 1.0f, eqMultValue, eqMultiplierText,
                      parseParameterText);
    addFloatParameter(layout, kLowShapeId, "EQ L Band", 0.0f, 1.0f, 1.0f, 1.0f, lowShapeValue, lowShapeText,
                      parseParameterText);
    addFloatParameter(layout, kHighShapeId, "EQ H Band", 0.0f, 1.0f, 1.0f, 1.0f, highShapeValue,
                      highShapeText, parseParameterText);
    addFloatParameter(layout, kLowFreqId, "EQ L Freq", 0.0f, 6.0f, 1.0f, 1.0f, lowFreqValue,
                      frequencyText(kLowBandFrequencies), parseParameterText);
    addFloatParameter(layout, kLowMidFreqId, "EQ LM Freq", 0.0f, 6.0f, 1.0f, 1.0f, lowMidFreqValue,
                      frequencyText(kLowMidBandFrequencies), parseParameterText);
    addFloatParameter(layout, kMidHighFreqId, "EQ MH Freq", 0.0f, 6.0f, 1.0f, 1.0f, midHighFreqValue,
                      frequencyText(kMidHighBandFrequencies), parseParameterText);
    addFloatParameter(layout, kHighFreqId, "EQ H Freq", 0.0f, 6.0f, 1.0f, 1.0f, highFreqValue,
                      frequencyText(kHighBandFrequencies), parseParameterText);
    addFloatParameter(layout, kLowGainId, "EQ L Gain", -5.0f, 5.0f, 1.0f, 1.0f, lowGainValue, gainText,
                      parseParameterText);
    addFloatParameter(layout, kLowMidGainId, "EQ LM Gain", -5.0f, 5.0f, 1.0f, 1.0f, lowMidGainValue, gainText,
                      parseParameterText);
    addFloatParameter(layout, kMidHighGainId, "EQ MH Gain", -5.0f, 5.0f, 1.0f, 1.0f, midHighGainValue,
                      gainText, parseParameterText);
    addFloatParameter(layout, kHighGainId, "EQ H Gain", -5.0f, 5.0f, 1.0f, 1.0f, highGainValue, gainText,
                      parseParameterText);
    addFloatParameter(layout, kOutputId, "M. Out", -12.0f, 12.0f, 0.01f, 1.0f, outputValue, decibelText,
                      parseParameterText);
    addFloatParameter(layout, kBiasId, "BIAS", -36.0f, 36.0f, 0.01f, 1.0f, biasValue, twoDecimalText,
                      parseParameterText);
    addFloatParameter(layout, kBoostEngineId, "Smooth", 0.0f, 1.0f, 1.0f, 1.0f, boostEngineValue, onOffText,
                      parseParameterText);

    return layout;
}

void PluginProcessor::addFloatParameter(juce::AudioProcessorValueTreeState::ParameterLayout& layout,
                                        const juce::String& id, const juce::String& name, float minimum,
                                        float maximum, float interval, float skew,
                                        const std::atomic<float>& value, ValueToText valueToText,
                                        TextToValue textToValue)
{
    parameterIds.add(id);

    // A stepped parameter first reads a typed text as the step that shows it, so that whatever a
    // host shows ("ON", "Peak", "3K", a gain at the current multiplier) types back as that step;
    // any other text goes to the shared parser.
    if (interval >= 1.0f)
        textToValue = [minimum, maximum, stepText = valueToText,
                       parser = std::move(textToValue)](const juce::String& text)
        {
            if (const auto step = findShownStep(text, minimum, maximum, stepText))
                return *step;
            return parser(text);
        };

    const auto attributes = juce::AudioParameterFloatAttributes()
                                .withLabel({})
                                .withCategory(juce::AudioProcessorParameter::genericParameter)
                                .withStringFromValueFunction(std::move(valueToText))
                                .withValueFromStringFunction(std::move(textToValue));
    const juce::NormalisableRange<float> range(minimum, maximum, interval, skew, false);

    if (interval >= 1.0f)
        layout.add(std::make_unique<SteppedParameter>(juce::ParameterID{id, 1}, name, range, value.load(),
                                                      attributes));
    else
        layout.add(std::make_unique<juce::AudioParameterFloat>(juce::ParameterID{id, 1}, name, range,
                                                               value.load(), attributes));
}

//==============================================================================
const juce::String PluginProcessor::getName() const
{
    return kProductName;
}

void PluginProcessor::prepareToPlay(double sampleRate, int maximumBlockSize)
{
    {
        // Also called by the preset panel on the message thread while the host plays: the audio
        // thread waits out the re-prepare in the wrapper, which holds the callback lock around
        // every block, so no block runs on a half-prepared chain.
        const juce::ScopedLock parameterScope(parameterLock);
        const juce::ScopedLock callbackScope(getCallbackLock());

        prepareRateContext(sampleRate);

        currentSampleRate = sampleRate;
        currentBlockSize = maximumBlockSize;
        currentNumChannels = getMainBusNumInputChannels();

        resetMeters();
        startTimer(meterRampTimerId, 50);

        preparing.store(true);
        prepareChain({currentSampleRate, static_cast<juce::uint32>(juce::jmax(0, currentBlockSize)),
                      static_cast<juce::uint32>(currentNumChannels)});
        reapplyParameters();
        oversamplingSwitchPending.store(false);
        biasSettingsPending.store(false);
        preparing.store(false);
    }

    // Outside the callback lock: a host may answer a latency change by stopping the audio thread.
    // Reported on the preparing thread whichever it is, since a host reads the latency right after
    // preparing; prepareToPlay never runs on the audio thread's callback.
    reportLatencyIfChanged(LatencyReport::fromAnyThread);
    applyPendingChanges();

    // Outside the locks: the LV2 wrapper's listener only marks the values, but an open editor's
    // attachments listen too.
    if (lv2ValueReport != nullptr)
        lv2ValueReport->reportAll();
}

void PluginProcessor::releaseResources() {}

void PluginProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processHostBlock(buffer, false);
}

// The host's own bypass keeps the track aligned like the plug-in's Bypass: the dry delay only.
void PluginProcessor::processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processHostBlock(buffer, true);
}

double PluginProcessor::getTailLengthSeconds() const
{
    return 0.0;
}

bool PluginProcessor::acceptsMidi() const
{
    return false;
}

bool PluginProcessor::producesMidi() const
{
    return false;
}

bool PluginProcessor::isMidiEffect() const
{
    return false;
}

// VST3 and AAX hosts list the bypass they are given as their own, so the plug-in's Bypass is that
// one there: one Bypass in the host's lists, and the host's bypass button and IN are one switch
// with one latency-matched dry path. JUCE's LV2 wrapper would instead set a bypass parameter from
// the host's enabled port before every block, overriding IN, so LV2 keeps the host's bypass apart
// (processBlockBypassed). The wrapper type is fixed when the processor is built, before any
// wrapper asks.
juce::AudioProcessorParameter* PluginProcessor::getBypassParameter() const
{
    if (wrapperType == wrapperType_VST3 || wrapperType == wrapperType_AAX)
        return valueTreeState.getParameter(kBypassId);

    return nullptr;
}

juce::AudioProcessorEditor* PluginProcessor::createEditor()
{
    return new PluginEditor(*this);
}

bool PluginProcessor::hasEditor() const
{
    return true;
}

int PluginProcessor::getNumPrograms()
{
    return 1;
}

int PluginProcessor::getCurrentProgram()
{
    return 0;
}

void PluginProcessor::setCurrentProgram(int) {}

// VST3 validators refuse a program without a name.
const juce::String PluginProcessor::getProgramName(int)
{
    return "Default";
}

void PluginProcessor::changeProgramName(int, const juce::String&) {}

void PluginProcessor::getStateInformation(juce::MemoryBlock& destData)
{
    juce::ValueTree copy;
    {
        const juce::ScopedLock lock(stateTreeLock);
        copy = valueTreeState.copyState();
    }

    if (const auto xml = copy.createXml())
        copyXmlToBinary(*xml, destData);
}

void PluginProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    if (sizeInBytes <= 0)
        return;

    const auto xml = StateBlock::parse(data, static_cast<size_t>(sizeInBytes));
    if (xml == nullptr || !xml->getTagName().equalsIgnoreCase(kStateType))
        return;

    auto tree = juce::ValueTree::fromXml(*xml);
    if (!tree.isValid())
        return;

    dropRepeatedProperties(tree);
    repairParameterValues(tree);

    {
        const juce::ScopedLock lock(stateTreeLock);
        valueTreeState.replaceState(tree);
    }

    // An LV2 host restoring a project or preset learns the values it restored.
    if (lv2ValueReport != nullptr)
        lv2ValueReport->reportAll();
}

// The framework hands every child of the new tree, of whatever type, whose "id" names a
// parameter to that parameter in turn (the last one wins), reads a value that is no number as 0
// or NaN, keeps the current value of a parameter the tree lacks, and leaves a value off the
// parameter's steps in the tree while the parameter takes the snapped one. So each such child
// gets a value the parameter can hold (the default when it had no number) and each missing
// parameter its default: a damaged preset or project restores a complete and valid state, no
// NaN reaches parameterChanged on the way, and the state saved afterwards does not depend on what
// the instance held before.
void PluginProcessor::repairParameterValues(juce::ValueTree& tree) const
{
    static const juce::Identifier idProperty{"id"};
    static const juce::Identifier valueProperty{"value"};

    for (auto* parameter : getParameters())
    {
        const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*>(parameter);
        if (ranged == nullptr)
            continue;

        const auto defaultValue = ranged->convertFrom0to1(ranged->getDefaultValue());
        bool present = false;
        for (auto child : tree)
        {
            if (child.getProperty(idProperty).toString() != ranged->getParameterID())
                continue;

            present = true;
            const auto& stored = child.getProperty(valueProperty);
            const auto value = stored.isString() && isFiniteNumberText(stored.toString())
                                   ? legalValueOf(*ranged, static_cast<float>(stored))
                                   : defaultValue;
            if (!stored.isString() || static_cast<float>(stored) != value)
                child.setProperty(valueProperty, static_cast<double>(value), nullptr);
        }

        if (!present)
        {
            juce::ValueTree child("PARAM");
            child.setProperty(idProperty, ranged->getParameterID(), nullptr);
            child.setProperty(valueProperty, static_cast<double>(defaultValue), nullptr);
            tree.appendChild(child, nullptr);
        }
    }
}

void PluginProcessor::setStateProperty(const juce::var& value, const juce::String& key,
                                       const juce::String& tag)
{
    const juce::ScopedLock lock(stateTreeLock);
    auto& state = valueTreeState.state;

    bool matched = false;
    for (auto child : state)
    {
        if (child.getType().toString().equalsIgnoreCase(tag) && child["id"].toString().equalsIgnoreCase(key))
        {
            child.setProperty("value", value, &undoManager);
            matched = true;
        }
    }

    if (!matched)
    {
        juce::ValueTree child(tag);
        child.setProperty("id", key, &undoManager);
        child.setProperty("value", value, &undoManager);
        state.appendChild(child, &undoManager);
    }
}

juce::var PluginProcessor::getStateProperty(const juce::String& key, const juce::String& tag) const
{
    const juce::ScopedLock lock(stateTreeLock);
    const auto& state = valueTreeState.state;

    if (!state.getChildWithName(tag).isValid())
        return missingSettingText;

    for (const auto& child : state)
        if (child["id"].toString().equalsIgnoreCase(key) && child.getType().toString().equalsIgnoreCase(tag))
            return child["value"];

    return missingSettingText;
}

bool PluginProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == output;
}

//==============================================================================
void PluginProcessor::startTimer(int timerID, int intervalInMilliseconds)
{
    if (timerID == modifiedMarkerTimerId)
        modifiedMarkerTimerRunning.store(true);
    juce::MultiTimer::startTimer(timerID, intervalInMilliseconds);
}

void PluginProcessor::stopTimer(int timerID)
{
    juce::MultiTimer::stopTimer(timerID);
    if (timerID == modifiedMarkerTimerId)
        modifiedMarkerTimerRunning.store(false);
}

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
    }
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
        applyTransformerKey(eqMultValue.load());
        for (int band = 0; band < 4; ++band)
            applyBandRecompute(band);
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

    // Only the LV2 wrapper takes a report on the audio thread (see reportLatencyIfChanged); any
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

void PluginProcessor::timerCallback(int timerID)
{
    messageThread.rememberCurrentThreadIfUnknown();

    switch (timerID)
    {
    case modifiedMarkerTimerId:
        updateModifiedMarker();
        break;
    case meterRampTimerId:
        advanceMeterRamps();
        startRequestedDriftTimers();
        reportLatencyIfChanged(LatencyReport::fromMessageThreadOnly);
        if (lv2ValueReport != nullptr)
            lv2ValueReport->reportDue();
        break;
    case heldMeterReleaseTimerIdChannel0:
        releaseHeldMeter(0);
        break;
    case heldMeterReleaseTimerIdChannel1:
        releaseHeldMeter(1);
        break;
    default:
        break;
    }
}

void PluginProcessor::updateInfoStrings()
{
    wrapperTypeName = juce::AudioProcessor::getWrapperTypeDescription(wrapperType);
    osName = juce::SystemStats::getOperatingSystemName();
}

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
    if (lv2ValueReport != nullptr)
        lv2ValueReport->blockProcessed();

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
// JUCE's LV2 wrapper posts nothing: it writes the processor's latency to the host's port after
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

// Runs on the thread that constructs the instance: the list, the rewrites and the loaded state
// are complete before the instance processes audio or opens its editor.
void PluginProcessor::loadStartupPreset()
{
    presetFiles = PresetFiles::listPresetFiles(presetsFolder, presetFiles);
    presetFiles = PresetFiles::ensureDefaultPreset(*this, presetsFolder, presetFiles);
    presetFiles = PresetFiles::moveDefaultFirst(presetFiles);
    presetFiles = PresetFiles::sortByBaseName(presetFiles);
    presetFiles = PresetFiles::syncPresetIndices(presetFiles);
    presetFiles = PresetFiles::syncPresetNames(presetFiles);

    const int index = getStateProperty(kPresetIndexKey, kExtraTag);
    const auto data = PresetFiles::loadFileData(presetFiles, index);
    if (data.isEmpty() || data.getSize() > static_cast<size_t>(std::numeric_limits<int>::max()))
        return;

    setStateInformation(data.getData(), static_cast<int>(data.getSize()));
    getStateInformation(stateOn);
    getStateInformation(stateOff);
    abState = 0;
}

void PluginProcessor::resetMeters()
{
    levelMeters.prepare(currentSampleRate);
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

void PluginProcessor::updateModifiedMarker()
{
    if (pendingModified.exchange(false))
        setStateProperty(1, kRedDotStateKey, kExtraTag);
}

void PluginProcessor::advanceMeterRamps()
{
    const auto restarts = levelMeters.advanceRamps();
    for (const auto channel : {0, 1})
        if (restarts[static_cast<size_t>(channel)])
            restartHoldTimer(channel);
}

void PluginProcessor::releaseHeldMeter(int channel)
{
    if (levelMeters.releaseHeld(channel))
        restartHoldTimer(channel);
}

void PluginProcessor::restartHoldTimer(int channel)
{
    startTimer(channel == 0 ? heldMeterReleaseTimerIdChannel0 : heldMeterReleaseTimerIdChannel1, 1000);
}

LevelMeters::InputChannels PluginProcessor::meterInputs() const
{
    return {getMainBusNumInputChannels(), getTotalNumInputChannels()};
}

float PluginProcessor::getFastLevel(int which) const
{
    return levelMeters.getFastLevel(which, getTotalNumInputChannels());
}

float PluginProcessor::getHeldLevel(int which) const
{
    return levelMeters.getHeldLevel(which, getMainBusNumInputChannels());
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new PluginProcessor();
}

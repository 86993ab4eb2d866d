#include "processor/PluginProcessor.h"

#include "editor/PluginEditor.h"
#include "processor/BandFrequencyTables.h"
#include "processor/GlobalKeys.h"
#include "processor/ParameterText.h"
#include "processor/SteppedParameter.h"

#include <limits>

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
}

PluginProcessor::~PluginProcessor()
{
    // An LV2 host deletes the plug-in on its own thread while the plug-in's message thread keeps
    // calling timers: ours, the bands' drift timers and the value tree state's. A
    // callback already under way is not waited for by stopTimer, and would go on among members that
    // are being destroyed. Holding the message thread until the last member is gone keeps every
    // callback out (JUCE's VST2 wrapper holds it likewise on Linux). Only for LV2, whose entry's
    // message thread is sure to run until the plug-in is gone.
    if (wrapperType == wrapperType_LV2)
        if (auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
            messageManager != nullptr && !messageManager->isThisTheMessageThread())
            destructionLock = std::make_unique<juce::MessageManagerLock>();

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
// with one latency-matched dry path. The LV2 entry ties the host's enabled port to the same Bypass
// itself, and only when the port changes, so that IN set in the window holds. The wrapper type is
// fixed when the processor is built, before any wrapper asks.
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

void PluginProcessor::setIComponentHandler(Steinberg::FUnknown* handler)
{
    vst3ComponentHandler.hold(handler);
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
        reportParameterTextsIfChanged();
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

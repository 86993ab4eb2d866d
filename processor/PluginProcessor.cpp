#include "processor/PluginProcessor.h"

#include "presets/StateBlock.h"
#include "processor/BandFrequencyTables.h"
#include "processor/GlobalKeys.h"
#include "processor/ParameterText.h"

#include <cmath>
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
} // namespace

PluginProcessor::PluginProcessor()
    : juce::AudioProcessor(BusesProperties()
                               .withInput("Input", juce::AudioChannelSet::stereo(), true)
                               .withOutput("Output", juce::AudioChannelSet::stereo(), true)),
      valueTreeState(*this, &undoManager, kStateType, createParameterLayout())
{
    updateInfoStrings();

    for (const auto& id : parameterIds)
        valueTreeState.addParameterListener(id, this);

    buildDspChain();
    loadStartupPreset();
    resetMeters();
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
    layout.add(std::make_unique<juce::AudioParameterFloat>(
        juce::ParameterID{id, 1}, name,
        juce::NormalisableRange<float>(minimum, maximum, interval, skew, false), value.load(),
        juce::AudioParameterFloatAttributes()
            .withLabel({})
            .withCategory(juce::AudioProcessorParameter::genericParameter)
            .withStringFromValueFunction(std::move(valueToText))
            .withValueFromStringFunction(std::move(textToValue))));
}

//==============================================================================
const juce::String PluginProcessor::getName() const
{
    return kProductName;
}

void PluginProcessor::prepareToPlay(double sampleRate, int maximumBlockSize)
{
    prepareRateContext(sampleRate);

    currentSampleRate = sampleRate;
    currentBlockSize = maximumBlockSize;
    currentNumChannels = getMainBusNumInputChannels();

    resetMeters();
    startTimer(meterRampTimerId, 50);

    prepareChain({currentSampleRate, static_cast<juce::uint32>(juce::jmax(0, currentBlockSize)),
                  static_cast<juce::uint32>(currentNumChannels)});
    reapplyParameters();
}

void PluginProcessor::releaseResources() {}

void PluginProcessor::processBlock(juce::AudioBuffer<float>&, juce::MidiBuffer&) {}

void PluginProcessor::processBlockBypassed(juce::AudioBuffer<float>&, juce::MidiBuffer&) {}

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

// The plug-in's own Bypass is an ordinary parameter with its own latency-matched dry path.
juce::AudioProcessorParameter* PluginProcessor::getBypassParameter() const
{
    return nullptr;
}

juce::AudioProcessorEditor* PluginProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor(*this);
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

    repairParameterValues(*xml);
    const auto tree = juce::ValueTree::fromXml(*xml);
    if (!tree.isValid())
        return;

    const juce::ScopedLock lock(stateTreeLock);
    valueTreeState.replaceState(tree);
}

// The framework would read a value that is no number as 0, or as NaN, and would keep the
// current value of a parameter that the block lacks; such parameters take their default, so a
// damaged preset or project always restores a complete and valid state. Values out of range
// are clamped by the parameters themselves.
void PluginProcessor::repairParameterValues(juce::XmlElement& root) const
{
    for (auto* parameter : getParameters())
    {
        const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*>(parameter);
        if (ranged == nullptr)
            continue;

        const auto defaultValue = static_cast<double>(ranged->convertFrom0to1(ranged->getDefaultValue()));
        bool present = false;
        for (auto* child : root.getChildWithTagNameIterator("PARAM"))
        {
            if (child->getStringAttribute("id") != ranged->getParameterID())
                continue;

            present = true;
            if (!isFiniteNumberText(child->getStringAttribute("value")))
                child->setAttribute("value", defaultValue);
        }

        if (!present)
        {
            auto* child = root.createNewChildElement("PARAM");
            child->setAttribute("id", ranged->getParameterID());
            child->setAttribute("value", defaultValue);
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
void PluginProcessor::parameterChanged(const juce::String&, float) {}

void PluginProcessor::timerCallback(int timerID)
{
    switch (timerID)
    {
    case modifiedMarkerTimerId:
        updateModifiedMarker();
        break;
    case meterRampTimerId:
        advanceMeterRamps();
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
void PluginProcessor::buildDspChain() {}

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
    // The factors are float constants widened to double.
    const auto rate = currentSampleRate;
    meterRampClock.setSamplesPerTick(static_cast<int>(static_cast<float>(rate * static_cast<double>(0.1f))));

    for (size_t i = 0; i < meterLevels.size(); ++i)
    {
        const auto seconds = i < 4 ? 2.0 : (i < 8 ? 4.0 : static_cast<double>(0.4f));
        meterLevels[i].setRampLength(static_cast<int>(std::floor(seconds * rate)));
    }

    restMetersAtFloor();
}

void PluginProcessor::prepareRateContext(double) {}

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

void PluginProcessor::prepareOversampling(const juce::dsp::ProcessSpec&) {}

void PluginProcessor::prepareFilters(const juce::dsp::ProcessSpec&) {}

void PluginProcessor::prepareBands() {}

void PluginProcessor::prepareTransformerModels(const juce::dsp::ProcessSpec&)
{
    txEmuTypeValue.store(0.0f);
}

void PluginProcessor::prepareGains() {}

void PluginProcessor::prepareSaturators() {}

void PluginProcessor::prepareFilterSection(const juce::dsp::ProcessSpec&) {}

void PluginProcessor::reapplyParameters()
{
    for (const auto& id : parameterIds)
        parameterChanged(id, valueTreeState.getRawParameterValue(id)->load());
}

void PluginProcessor::updateModifiedMarker()
{
    if (pendingModified.exchange(false))
        setStateProperty(1, kRedDotStateKey, kExtraTag);
}

// Every tick moves each ramp by a tenth of a second of samples: the meters fall twice as fast
// as real time.
void PluginProcessor::advanceMeterRamps()
{
    meterRampClock.tick();

    for (const auto channel : {0, 1})
        restartHoldTimerIfRequested(channel);
}

void PluginProcessor::releaseHeldMeter(int channel)
{
    auto& state = meterReleased[static_cast<size_t>(channel)];
    auto current = state.load(std::memory_order_acquire);
    while ((current & holdRestartPending) == 0)
        if (state.compare_exchange_weak(current, current | heldMeterReleased, std::memory_order_acq_rel))
            return;

    // A rise that no ramp tick has turned into a restart yet still holds the levels.
    restartHoldTimerIfRequested(channel);
}

// Message thread. The hold thus ends between 1000 ms and one ramp tick (50 ms) more after the
// last rise.
void PluginProcessor::restartHoldTimerIfRequested(int channel)
{
    auto& state = meterReleased[static_cast<size_t>(channel)];
    auto current = state.load(std::memory_order_acquire);
    while ((current & holdRestartPending) != 0)
    {
        if (state.compare_exchange_weak(current, current & ~holdRestartPending, std::memory_order_acq_rel))
        {
            startTimer(channel == 0 ? heldMeterReleaseTimerIdChannel0 : heldMeterReleaseTimerIdChannel1,
                       1000);
            return;
        }
    }
}

//==============================================================================
namespace
{
// A measure that is no finite number (a NaN or Inf block from the host) reads as silence: a
// NaN level would never be exceeded again and would leave a held meter stuck.
double measureToDecibels(double measure)
{
    if (!(measure > 0.0) || !std::isfinite(measure))
        return -100.0;

    return static_cast<double>(static_cast<float>(juce::jmax(20.0 * std::log10(measure), -100.0)));
}

bool hasChannel(const juce::AudioBuffer<double>& buffer, int channel, int channelCount)
{
    return channel >= 0 && channel < channelCount && channel < buffer.getNumChannels();
}
} // namespace

void PluginProcessor::updateFastMeter(MeterLevel& level, const juce::AudioBuffer<double>& buffer, int channel)
{
    auto value = -100.0;
    if (hasChannel(buffer, channel, getTotalNumInputChannels()))
        value = measureToDecibels(buffer.getRMSLevel(channel, 0, buffer.getNumSamples()));

    const auto now = meterRampClock.now();
    if (level.getCurrentValue(now) > value)
        level.setTargetValue(value, now);
    else
        level.jumpTo(value, now);
}

void PluginProcessor::updateHeldMeter(MeterLevel& level, const juce::AudioBuffer<double>& buffer, int channel,
                                      int measure)
{
    auto value = static_cast<double>(meterFloorDb);
    if (hasChannel(buffer, channel, getMainBusNumInputChannels()))
        value = measureToDecibels(measure == meterMeasureRms
                                      ? buffer.getRMSLevel(channel, 0, buffer.getNumSamples())
                                      : buffer.getMagnitude(channel, 0, buffer.getNumSamples()));

    // Each channel's held levels share one release timer.
    if (channel != 0 && channel != 1)
        return;

    auto& state = meterReleased[static_cast<size_t>(channel)];
    const auto now = meterRampClock.now();
    if (value > level.getCurrentValue(now))
    {
        level.jumpTo(value, now);
        state.store(holdRestartPending, std::memory_order_release);
    }
    else if ((state.load(std::memory_order_acquire) & heldMeterReleased) != 0)
    {
        level.setTargetValue(meterFloorDb, now);
    }
}

void PluginProcessor::meterInputSecondChannel(const juce::AudioBuffer<double>& buffer)
{
    const auto inputs = getMainBusNumInputChannels();
    if (inputs > 1)
    {
        updateHeldMeter(meterLevels[1], buffer, 1, meterMeasureRms);
        updateHeldMeter(meterLevels[5], buffer, 1, meterMeasurePeak);
    }
    if (inputs == 2)
        updateFastMeter(meterLevels[9], buffer, 1);
}

void PluginProcessor::meterOutput(const juce::AudioBuffer<double>& buffer)
{
    const auto inputs = getMainBusNumInputChannels();
    updateFastMeter(meterLevels[10], buffer, 0);
    if (inputs == 2)
        updateFastMeter(meterLevels[11], buffer, 1);

    updateHeldMeter(meterLevels[2], buffer, 0, meterMeasureRms);
    if (inputs > 1)
        updateHeldMeter(meterLevels[3], buffer, 1, meterMeasureRms);

    updateHeldMeter(meterLevels[6], buffer, 0, meterMeasurePeak);
    if (inputs > 1)
        updateHeldMeter(meterLevels[7], buffer, 1, meterMeasurePeak);
}

void PluginProcessor::restMetersAtFloor()
{
    const auto now = meterRampClock.now();
    for (auto& level : meterLevels)
        level.jumpTo(meterFloorDb, now);
}

float PluginProcessor::getFastLevel(int which) const
{
    if (which != 0 && which != 1)
        return -100.0f;

    const auto first = static_cast<size_t>(which == 0 ? 8 : 10);
    const auto now = meterRampClock.now();
    const auto level = meterLevels[first].readCurrentValue(now);
    if (getTotalNumInputChannels() > 1)
        return static_cast<float>((level + meterLevels[first + 1].readCurrentValue(now)) * 0.5);

    return static_cast<float>(level);
}

float PluginProcessor::getHeldLevel(int which) const
{
    if (which != 0 && which != 1)
        return meterFloorDb;

    const auto first = static_cast<size_t>(which == 0 ? 4 : 6);
    const auto now = meterRampClock.now();
    const auto level = meterLevels[first].readCurrentValue(now);
    if (getMainBusNumInputChannels() > 1)
        return static_cast<float>((level + meterLevels[first + 1].readCurrentValue(now)) * 0.5);

    return static_cast<float>(level);
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new PluginProcessor();
}

#include "processor/PluginProcessor.h"

#include "processor/BandFrequencyTables.h"
#include "processor/GlobalKeys.h"
#include "processor/ParameterText.h"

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

void PluginProcessor::getStateInformation(juce::MemoryBlock&) {}

void PluginProcessor::setStateInformation(const void*, int) {}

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

void PluginProcessor::loadStartupPreset() {}

void PluginProcessor::resetMeters() {}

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

void PluginProcessor::updateModifiedMarker() {}

void PluginProcessor::advanceMeterRamps() {}

void PluginProcessor::releaseHeldMeter(int) {}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new PluginProcessor();
}

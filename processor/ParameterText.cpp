#include "processor/ParameterText.h"

#include "processor/StepMappings.h"

namespace
{
int stepOf(float value)
{
    return static_cast<int>(value);
}
} // namespace

juce::String blankText(float, int)
{
    return " ";
}

juce::String onOffText(float value, int)
{
    return value > 0.5f ? "ON" : "OFF";
}

juce::String eqMultiplierText(float value, int)
{
    return juce::String(stepToQ(stepOf(value)), 2);
}

juce::String decibelText(float value, int)
{
    return juce::String(value, 2) + " dB";
}

juce::String twoDecimalText(float value, int)
{
    return juce::String(value, 2);
}

juce::String filterChoiceText(float value, const juce::StringArray& choices)
{
    return choices[stepOf(value)];
}

juce::String bandShapeText(float value, const juce::String& shelfText)
{
    return value > 0.5f ? juce::String("Peak") : shelfText;
}

juce::String bandFrequencyText(float value, const BandFrequencyTable& frequencies)
{
    const auto step = juce::jlimit(0, kNumBandFrequencySteps - 1, stepOf(value));
    return juce::String(frequencies[static_cast<size_t>(step)]);
}

juce::String eqGainText(float value, float eqMultiplier)
{
    return juce::String(static_cast<float>(stepToGain(stepOf(value))) * eqMultiplier, 2);
}

float parseParameterText(const juce::String& text)
{
    return static_cast<float>(text.getDoubleValue());
}

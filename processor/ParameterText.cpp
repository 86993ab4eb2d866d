#include "processor/ParameterText.h"

#include "processor/StepMappings.h"

#include <limits>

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
    // JUCE's number reader also accepts the words "nan" and "inf". They are no numbers here: a NaN
    // would pass the range limits of the parameter and become its value, silencing the output.
    auto number = text.trimStart();
    if (number.startsWithChar('-') || number.startsWithChar('+'))
        number = number.substring(1);
    if (!juce::CharacterFunctions::isDigit(number[0]) && number[0] != '.')
        return 0.0f;

    // A number beyond float's range is limited rather than converted, which would be undefined.
    const auto largest = static_cast<double>(std::numeric_limits<float>::max());
    return static_cast<float>(juce::jlimit(-largest, largest, text.getDoubleValue()));
}

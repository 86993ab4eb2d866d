/*
 * Turns parameter values into shown texts and typed texts back into values. The text functions
 * truncate a stepped value with stepOf and format it, some through the step mappings or a
 * frequency table. findShownStep reduces the typed text and each step's shown text with meaningOf,
 * compares them with sameMeaning and accepts a single match only. parseParameterText reads a
 * leading number for everything else.
 */
#include "processor/ParameterText.h"

#include "processor/StepMappings.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// The cast truncates toward zero: 2.9 gives step 2, and -0.5 gives 0.
int stepOf(float value)
{
    return static_cast<int>(value);
}

// A shown or typed text reduced to what it says: a number, or else a word.
struct TextMeaning
{
    std::optional<double> number;
    juce::String word;
};

// Accepts an optional sign, digits and at most one point, with at least one digit in all: "3.5"
// and ".5" pass, while "-", "1e3" and "3.5.1" fail, since a second point lands in the fraction.
bool isPlainNumber(const juce::String& text)
{
    auto digits = text;
    if (digits.startsWithChar('-') || digits.startsWithChar('+'))
        digits = digits.substring(1);

    const auto point = digits.indexOfChar('.');
    const auto whole = point < 0 ? digits : digits.substring(0, point);
    const auto fraction = point < 0 ? juce::String() : digits.substring(point + 1);
    return whole.length() + fraction.length() > 0 && whole.containsOnly("0123456789") &&
           fraction.containsOnly("0123456789");
}

TextMeaning meaningOf(const juce::String& text)
{
    const auto word = text.removeCharacters(" \t\r\n").toLowerCase();

    auto number = word;
    // Each unit is dropped at most once, dB first, then Hz: "3khz" becomes "3k", which the step
    // below turns into 3 × 1000 = 3000.
    for (const auto* unit : {"db", "hz"})
        if (number.endsWith(unit))
            number = number.dropLastCharacters(2);

    double scale = 1.0;
    if (number.endsWithChar('k'))
    {
        number = number.dropLastCharacters(1);
        scale = 1000.0;
    }

    if (!isPlainNumber(number))
        return {std::nullopt, word};

    return {number.getDoubleValue() * scale, word};
}

bool sameMeaning(const TextMeaning& typed, const TextMeaning& shown)
{
    if (typed.number.has_value() && shown.number.has_value())
        return std::abs(*typed.number - *shown.number) <= 1.0e-9 * std::max(1.0, std::abs(*shown.number));

    // Words match only when neither side reads as a number, so "30" never matches a word text.
    return !typed.number.has_value() && !shown.number.has_value() && typed.word == shown.word;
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
    // Clamping keeps a value outside 0..6 from indexing past the table.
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
    // Only a digit or a point may follow the sign. Any other start, including "nan" and "inf",
    // gives 0.
    if (!juce::CharacterFunctions::isDigit(number[0]) && number[0] != '.')
        return 0.0f;

    // A number beyond float's range is limited rather than converted, which would be undefined.
    const auto largest = static_cast<double>(std::numeric_limits<float>::max());
    return static_cast<float>(juce::jlimit(-largest, largest, text.getDoubleValue()));
}

std::optional<float> findShownStep(const juce::String& typed, float firstStep, float lastStep,
                                   const StepText& textOfStep)
{
    const auto wanted = meaningOf(typed);

    std::optional<float> found;
    for (auto step = firstStep; step <= lastStep; step += 1.0f)
    {
        if (!sameMeaning(wanted, meaningOf(textOfStep(step, 1024))))
            continue;

        // A second match makes the typed text ambiguous, so the search stops and returns nothing.
        if (found.has_value())
            return std::nullopt;
        found = step;
    }

    return found;
}

#pragma once

#include "processor/BandFrequencyTables.h"

#include <juce_core/juce_core.h>

// Display texts of the parameters. Each takes the unnormalised value; the ones with the
// framework's signature ignore the maximum length, as every host copes with these short texts.
// Stepped values are truncated toward zero, like the step mappings.

juce::String blankText(float value, int maximumLength);
juce::String onOffText(float value, int maximumLength);
juce::String eqMultiplierText(float value, int maximumLength);
juce::String decibelText(float value, int maximumLength);
juce::String twoDecimalText(float value, int maximumLength);

juce::String filterChoiceText(float value, const juce::StringArray& choices);
juce::String bandShapeText(float value, const juce::String& shelfText);
juce::String bandFrequencyText(float value, const BandFrequencyTable& frequencies);
juce::String eqGainText(float value, float eqMultiplier);

// The one text-to-value function of every parameter: the leading number of the text, 0 when
// there is none. The parameter itself limits it to its range and snaps it to its interval.
float parseParameterText(const juce::String& text);

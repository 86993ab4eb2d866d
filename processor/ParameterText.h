#pragma once

#include "processor/BandFrequencyTables.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>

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

using StepText = std::function<juce::String(float value, int maximumLength)>;

// The step of firstStep..lastStep (whole steps) whose shown text the typed text names, as a user
// types back what a host shows: letter case, blanks and a unit ("Hz", "kHz", "dB") do not count, a
// trailing K means thousands, and numbers match by value ("30" is "30.0", "3000" and "3 kHz" are
// "3K", "-4.5" is "-4.50"). Nothing when no step shows it, or several do. The texts are asked for
// at the time of the call, so a text that follows other settings (the gains) is read as shown now.
std::optional<float> findShownStep(const juce::String& typed, float firstStep, float lastStep,
                                   const StepText& textOfStep);

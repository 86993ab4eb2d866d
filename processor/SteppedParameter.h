#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// A float parameter whose values are whole steps (a switch, a choice, a stepped knob). Hosts are
// told that it is discrete and how many steps it has (juce::AudioParameterFloat reports neither),
// so that they offer its steps (a VST3 step count, an LV2 enumeration of the steps with their
// texts) rather than a continuous range that lands between them.
class SteppedParameter : public juce::AudioParameterFloat
{
public:
    using juce::AudioParameterFloat::AudioParameterFloat;

    bool isDiscrete() const override;
    int getNumSteps() const override;
};

#pragma once

#include "dsp/Ferrox.h"

#include <memory>

// A cubic stage followed by a sine stage, then a small output trim.
class SaturatorPair
{
public:
    explicit SaturatorPair(DSPContext* rateContext);

    // Leaves both stages bypassed: A sine, B cubic, both at the pair's DC cut-off.
    void prepare(const juce::dsp::ProcessSpec& spec);
    void setDrives(float driveOfB, float driveOfA);
    void process(juce::AudioBuffer<double>& buffer);

    const Ferrox& getStageA() const { return *stageA; }
    const Ferrox& getStageB() const { return *stageB; }

private:
    float trimGain() const;

    DSPContext* context;
    // Declared A before B so that B is destroyed first.
    std::unique_ptr<Ferrox> stageA;
    std::unique_ptr<Ferrox> stageB;
    float trimDb = -0.1f;
    // The trim as a gain, worked out once: the audio thread asks for it every block.
    float trimAsGain;
    float dcCutoff = 20.0f;

    friend class ReferenceChain;
    friend class SaturationSection;
};

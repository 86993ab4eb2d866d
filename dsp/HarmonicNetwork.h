#pragma once

#include "dsp/Ferrox.h"

#include <memory>

// Two cubic-then-sine chains with slightly different drives; their difference is added to the dry
// signal, so mostly the drive-dependent distortion reaches the output.
class HarmonicNetwork
{
public:
    explicit HarmonicNetwork(DSPContext* rateContext);

    // Leaves all four stages bypassed: A1, B1 cubic, A2, B2 sine, all at the network's DC cut-off.
    void prepare(const juce::dsp::ProcessSpec& spec);
    void setAmounts(float a, float b, float c);
    void process(juce::AudioBuffer<double>& buffer);

    float getGain() const { return gain.load(std::memory_order_relaxed); }
    const Ferrox& getStageA1() const { return *stageA1; }
    const Ferrox& getStageB1() const { return *stageB1; }
    const Ferrox& getStageA2() const { return *stageA2; }
    const Ferrox& getStageB2() const { return *stageB2; }

private:
    float dcCutoff = 20.0f;
    DSPContext* context;
    // Built A1, B1, A2, B2 and destroyed in reverse, by declaration order.
    std::unique_ptr<Ferrox> stageA1;
    std::unique_ptr<Ferrox> stageB1;
    std::unique_ptr<Ferrox> stageA2;
    std::unique_ptr<Ferrox> stageB2;
    std::atomic<float> gain{1.0f};

    friend class ReferenceChain;
    friend class SaturationSection;
};

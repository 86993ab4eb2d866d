#pragma once

#include "processor/PluginProcessor.h"

// The processor's signal chain as plain per-sample loops: every stage through its sample-by-sample
// routine (BandModel::processSample, Ferrox::process with the C library's sinf), in the order and
// with the arithmetic the chain had before its block paths were vectorised. It runs on a processor's
// own stages, so a second processor built and set up like the one under test gives the reference
// sound that the fast chain must keep.
//
// Plays a block the way processBlock does, with Bypass off (metering, which changes no sample, is
// left out).
class ReferenceChain
{
public:
    static void processBlock(PluginProcessor& processor, juce::AudioBuffer<float>& buffer);

    ReferenceChain() = delete;

private:
    static void processChain(PluginProcessor& processor, juce::AudioBuffer<double>& buffer);
    static void processBandsOversampled(PluginProcessor& processor, juce::AudioBuffer<double>& buffer);
    static void processModel(BandModel<double>& model, juce::AudioBuffer<double>& buffer);
    static void processStage(Ferrox& stage, juce::AudioBuffer<double>& buffer);
    static void processSaturatorPair(SaturatorPair& pair, juce::AudioBuffer<double>& buffer);
    static void processHarmonicNetwork(HarmonicNetwork& network, juce::AudioBuffer<double>& buffer);
    static void processFilterSection(MultiModeFilter& section, juce::AudioBuffer<double>& buffer);
};

#pragma once

#include "dsp/Ferrox.h"
#include "dsp/HarmonicNetwork.h"
#include "dsp/SaturatorPair.h"

#include <juce_audio_basics/juce_audio_basics.h>

// The bias stage, the saturator pair and the harmonic network over one block, with the same samples as
// running them one after the other. Each sine stage's DC tracker waits on its previous step, so the
// section runs as a pipeline over short stretches of the block: while the bias stage works on one
// stretch, the pair works on the stretch before and the network on the one before that, and the four
// sine stages' trackers advance in one loop.
//
// Audio thread; allocates nothing.
class SaturationSection
{
public:
    static void process(Ferrox& biasStage, SaturatorPair& pair, HarmonicNetwork& network,
                        juce::AudioBuffer<double>& buffer);

    SaturationSection() = delete;

private:
    static bool canPipeline(const Ferrox& biasStage, const SaturatorPair& pair,
                            const HarmonicNetwork& network, int numChannels);
};

#pragma once

#include "dsp/Ferrox.h"
#include "dsp/HarmonicNetwork.h"
#include "dsp/SaturatorPair.h"

#include <juce_audio_basics/juce_audio_basics.h>

// The bias stage, the saturator pair and the harmonic network over one block, with the same samples as
// running them one after the other. When every stage is active (as the processor voices them) the
// section runs as one kernel that keeps the sine stages' DC trackers, whose recursions wait on each
// step, advancing side by side with the curve work (SaturationKernels::section).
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

/*
 * Runs the bias stage, the saturator pair and the harmonic network over one buffer. When
 * canPipeline holds, it copies each stage's drive, dry weight and per-channel DC tracker
 * coefficient and state into one SaturationKernels::Section, hands the whole block to the active
 * kernel, then copies the tracker states back into the stages. Otherwise each stage processes the
 * buffer in turn.
 */
#include "dsp/SaturationSection.h"

#include "dsp/SaturationKernels.h"

#include <iterator>

bool SaturationSection::canPipeline(const Ferrox& biasStage, const SaturatorPair& pair,
                                    const HarmonicNetwork& network, int numChannels)
{
    // Mono or stereo only. Each stage must also be active with the shaper the kernel expects for
    // its slot: sine for the bias stage, pair A and network A2 and B2, and cubic for the rest.
    return (numChannels == 1 || numChannels == 2) && biasStage.isActiveSine() &&
           pair.stageB->isActiveCubic() && pair.stageA->isActiveSine() && network.stageA1->isActiveCubic() &&
           network.stageB1->isActiveCubic() && network.stageA2->isActiveSine() &&
           network.stageB2->isActiveSine();
}

void SaturationSection::process(Ferrox& biasStage, SaturatorPair& pair, HarmonicNetwork& network,
                                juce::AudioBuffer<double>& buffer)
{
    const int numChannels = buffer.getNumChannels();

    if (!canPipeline(biasStage, pair, network, numChannels))
    {
        biasStage.process(buffer);
        pair.process(buffer);
        network.process(buffer);
        return;
    }

    // A stage's index in these arrays is the slot the kernel reads its settings from, so the order
    // cannot change on its own.
    Ferrox* const sineStages[] = {&biasStage, pair.stageA.get(), network.stageB2.get(),
                                  network.stageA2.get()};
    const Ferrox* const cubicStages[] = {pair.stageB.get(), network.stageB1.get(), network.stageA1.get()};

    SaturationKernels::Section section{};
    for (size_t s = 0; s < std::size(sineStages); ++s)
    {
        const auto drive = sineStages[s]->drive.load(std::memory_order_relaxed);
        section.sineDrives[s] = static_cast<double>(drive);
        section.sineDryWeights[s] = static_cast<double>(1.0f - drive);
        for (int channel = 0; channel < numChannels; ++channel)
        {
            const auto& tracker = sineStages[s]->dcTrackers[static_cast<size_t>(channel)];
            // Tracker values are packed by stage, then by channel: in stereo, stage 2 channel 1
            // sits at 2 * 2 + 1 = 5.
            const auto t = s * static_cast<size_t>(numChannels) + static_cast<size_t>(channel);
            section.coefficients[t] = tracker.coefficient.load(std::memory_order_relaxed);
            section.states[t] = tracker.state;
        }
    }
    for (size_t s = 0; s < std::size(cubicStages); ++s)
    {
        const auto drive = cubicStages[s]->drive.load(std::memory_order_relaxed);
        section.cubicDrives[s] = static_cast<double>(drive);
        section.cubicDryWeights[s] = static_cast<double>(1.0f - drive);
    }
    section.trim = static_cast<double>(pair.trimGain());
    section.networkGain = static_cast<double>(network.gain.load(std::memory_order_relaxed));
    section.plus4dB = kPlus4dB;
    section.minus4dB = kMinus4dB;

    SaturationKernels::active().section(buffer.getArrayOfWritePointers(), numChannels, buffer.getNumSamples(),
                                        section);

    // Only the states move back, so the next block's recursions start where this one left off.
    for (size_t s = 0; s < std::size(sineStages); ++s)
        for (int channel = 0; channel < numChannels; ++channel)
            sineStages[s]->dcTrackers[static_cast<size_t>(channel)].state =
                section.states[s * static_cast<size_t>(numChannels) + static_cast<size_t>(channel)];
}

#include "dsp/SaturationSection.h"

#include <algorithm>
#include <array>

namespace
{
// Short enough that one stretch's curve work and the trackers' loop stay in the first-level cache.
constexpr int stretchLength = 64;
static_assert(stretchLength <= Ferrox::sineChunkCapacity);

struct Stretch
{
    int start = 0;
    int count = 0;
};

Stretch stretchAt(int index, int numSamples)
{
    const int start = index * stretchLength;
    return {start, std::max(0, std::min(stretchLength, numSamples - start))};
}
} // namespace

bool SaturationSection::canPipeline(const Ferrox& biasStage, const SaturatorPair& pair,
                                    const HarmonicNetwork& network, int numChannels)
{
    return (numChannels == 1 || numChannels == 2) && biasStage.isActiveSine() &&
           pair.stageB->isActiveCubic() && pair.stageA->isActiveSine() && network.stageA1->isActiveCubic() &&
           network.stageB1->isActiveCubic() && network.stageA2->isActiveSine() &&
           network.stageB2->isActiveSine();
}

void SaturationSection::process(Ferrox& biasStage, SaturatorPair& pair, HarmonicNetwork& network,
                                juce::AudioBuffer<double>& buffer)
{
    const int numChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();

    if (!canPipeline(biasStage, pair, network, numChannels))
    {
        biasStage.process(buffer);
        pair.process(buffer);
        network.process(buffer);
        return;
    }

    const auto trim = static_cast<double>(pair.trimGain());
    const auto networkGain = static_cast<double>(network.gain.load(std::memory_order_relaxed));
    const bool stereo = numChannels == 2;
    double* const channels[2] = {buffer.getWritePointer(0), stereo ? buffer.getWritePointer(1) : nullptr};

    // The network's two copies of the stretch it works on: chain B and chain A.
    std::array<std::array<double, stretchLength>, 2> viaB{}, viaA{};
    double* const viaBPointers[2] = {viaB[0].data(), viaB[1].data()};
    double* const viaAPointers[2] = {viaA[0].data(), viaA[1].data()};

    const auto at = [](double* const* pointers, int lane, int offset) -> double*
    { return pointers[lane] == nullptr ? nullptr : pointers[lane] + offset; };

    const int numStretches = (numSamples + stretchLength - 1) / stretchLength;
    for (int step = 0; step < numStretches + 2; ++step)
    {
        const auto biasStretch = stretchAt(step, numSamples);
        const auto pairStretch = stretchAt(step - 1, numSamples);
        const auto networkStretch = stretchAt(step - 2, numSamples);
        const bool biasRuns = step < numStretches && biasStretch.count > 0;
        const bool pairRuns = step >= 1 && step - 1 < numStretches && pairStretch.count > 0;
        const bool networkRuns = step >= 2 && networkStretch.count > 0;

        // The sine stages of the three, each on its own stretch.
        std::array<Ferrox::SineChunk, Ferrox::maxSineChunks> sines{};
        int numSines = 0;
        if (biasRuns)
            sines[static_cast<size_t>(numSines++)] = {
                &biasStage,
                {at(channels, 0, biasStretch.start), at(channels, 1, biasStretch.start)},
                biasStretch.count};
        if (pairRuns)
            sines[static_cast<size_t>(numSines++)] = {
                pair.stageA.get(),
                {at(channels, 0, pairStretch.start), at(channels, 1, pairStretch.start)},
                pairStretch.count};
        if (networkRuns)
        {
            sines[static_cast<size_t>(numSines++)] = {network.stageB2.get(),
                                                      {viaBPointers[0], stereo ? viaBPointers[1] : nullptr},
                                                      networkStretch.count};
            sines[static_cast<size_t>(numSines++)] = {network.stageA2.get(),
                                                      {viaAPointers[0], stereo ? viaAPointers[1] : nullptr},
                                                      networkStretch.count};
        }
        Ferrox::processSineChunks(sines.data(), numSines);

        for (int lane = 0; lane < numChannels; ++lane)
        {
            const auto k = static_cast<size_t>(lane);
            if (pairRuns && trim != 1.0)
            {
                double* samples = channels[k] + pairStretch.start;
                for (int i = 0; i < pairStretch.count; ++i)
                    samples[i] = trim == 0.0 ? 0.0 : samples[i] * trim;
            }

            if (networkRuns)
            {
                double* samples = channels[k] + networkStretch.start;
                for (size_t i = 0; i < static_cast<size_t>(networkStretch.count); ++i)
                    samples[i] = ((viaB[k][i] - viaA[k][i]) + samples[i]) * networkGain;
            }
        }

        // Ready the next step: the pair's cubic stage on the stretch the bias stage has finished, the
        // network's cubic stages on the stretch the pair has finished.
        if (biasRuns)
        {
            double* const stretchChannels[2] = {at(channels, 0, biasStretch.start),
                                                at(channels, 1, biasStretch.start)};
            pair.stageB->processChannels(stretchChannels, 0, numChannels, biasStretch.count);
        }
        if (pairRuns)
        {
            for (int lane = 0; lane < numChannels; ++lane)
            {
                const auto k = static_cast<size_t>(lane);
                const double* dry = channels[k] + pairStretch.start;
                std::copy(dry, dry + pairStretch.count, viaB[k].begin());
                std::copy(dry, dry + pairStretch.count, viaA[k].begin());
            }
            network.stageB1->processChannels(viaBPointers, 0, numChannels, pairStretch.count);
            network.stageA1->processChannels(viaAPointers, 0, numChannels, pairStretch.count);
        }
    }
}

/*
 * Runs the dry signal through two chains of Ferrox stages, A1 then A2 and B1 then B2, and sets
 * each sample to (dry + B - A) times an output gain. setAmounts sets that gain from the first
 * amount and the four drives from all three, with B's drives above A's. prepare sets shaper types
 * and the DC cut-off and leaves every drive at zero. process works in 64-sample chunks over up to
 * two channels at a time, reusing stack buffers so nothing is allocated.
 */
#include "dsp/HarmonicNetwork.h"

HarmonicNetwork::HarmonicNetwork(DSPContext* rateContext)
    : context(rateContext), stageA1(std::make_unique<Ferrox>(context)),
      stageB1(std::make_unique<Ferrox>(context)), stageA2(std::make_unique<Ferrox>(context)),
      stageB2(std::make_unique<Ferrox>(context))
{
}

void HarmonicNetwork::prepare(const juce::dsp::ProcessSpec& spec)
{
    const std::array<Ferrox*, 4> stages{stageA1.get(), stageB1.get(), stageA2.get(), stageB2.get()};

    for (auto* stage : stages)
        stage->prepare(spec);

    // The first stage of each chain uses shaper type 0 and the second type 1, so the chains differ
    // only in drive.
    stageA1->setShaperType(0);
    stageB1->setShaperType(0);
    stageA2->setShaperType(1);
    stageB2->setShaperType(1);

    for (auto* stage : stages)
        stage->setDcCutoff(dcCutoff);

    for (auto* stage : stages)
        stage->setDrive(0.0f);
}

void HarmonicNetwork::setAmounts(float a, float b, float c)
{
    // The gain falls by 2.5 dB per unit of a; for example, a = 4 gives -10 dB, about 0.316, and
    // any a above 40 gives silence.
    const auto gainDb = (a * 2.5f) * -1.0f;
    gain.store(gainDb > -100.0f ? std::pow(10.0f, gainDb * 0.05f) : 0.0f, std::memory_order_relaxed);

    stageA1->setDrive(b);
    stageA2->setDrive(c);
    // b + 0.22a and c + 0.22a, with the rounding of this exact order of operations.
    stageB1->setDrive(((b + 0.22f) - b) * (a * 150.0f) / 150.0f + b);
    stageB2->setDrive(((c + 0.22f) - c) * (a * 150.0f) / 150.0f + c);
}

void HarmonicNetwork::process(juce::AudioBuffer<double>& buffer)
{
    const auto outputGain = static_cast<double>(gain.load(std::memory_order_relaxed));
    const auto numSamples = buffer.getNumSamples();
    constexpr int chunkSize = 64;
    constexpr int lanes = 2;
    std::array<std::array<double, chunkSize>, lanes> viaA, viaB;
    std::array<double*, lanes> viaAPointers{viaA[0].data(), viaA[1].data()};
    std::array<double*, lanes> viaBPointers{viaB[0].data(), viaB[1].data()};

    // Chunk by chunk, two channels at a time, gives the same samples as sample by sample: every stage
    // keeps its state per channel, and the drives do not change inside a block.
    for (int groupStart = 0; groupStart < buffer.getNumChannels(); groupStart += lanes)
    {
        // With an odd channel count the last group holds one channel.
        const int groupSize = std::min(lanes, buffer.getNumChannels() - groupStart);

        for (int start = 0; start < numSamples; start += chunkSize)
        {
            const int count = std::min(chunkSize, numSamples - start);

            for (int k = 0; k < groupSize; ++k)
            {
                const auto* dry = buffer.getReadPointer(groupStart + k, start);
                // Both chains start from the same dry copy, so the buffer itself keeps the dry
                // signal for the mix below.
                std::copy(dry, dry + count, viaB[static_cast<size_t>(k)].begin());
                std::copy(dry, dry + count, viaA[static_cast<size_t>(k)].begin());
            }

            // Each chain's second stage works in place on the first stage's output, so B1 and A1
            // run before B2 and A2.
            stageB1->processChannels(viaBPointers.data(), groupStart, groupSize, count);
            stageA1->processChannels(viaAPointers.data(), groupStart, groupSize, count);
            Ferrox::processSideBySide(*stageB2, viaBPointers.data(), *stageA2, viaAPointers.data(),
                                      groupStart, groupSize, count);

            for (int k = 0; k < groupSize; ++k)
            {
                auto* samples = buffer.getWritePointer(groupStart + k, start);
                const auto& b = viaB[static_cast<size_t>(k)];
                const auto& a = viaA[static_cast<size_t>(k)];

                for (size_t i = 0; i < static_cast<size_t>(count); ++i)
                    samples[i] = ((b[i] - a[i]) + samples[i]) * outputGain;
            }
        }
    }
}

/*
 * Prepares the pair, the network and the bias stage for a spec, then applies their fixed drives,
 * amounts, shaper and DC cut-off. The settings come after each prepare, because the pair's prepare
 * sets its drives back to zero.
 */
#include "dsp/SaturationStages.h"

namespace
{
// Tuned voicing of the colour stages.
constexpr float pairDrive = 0.023f;
constexpr float networkAmountA = 0.019f;
constexpr float networkAmountB = 0.023f;
constexpr float networkAmountC = 0.023f;
constexpr float biasDcCutoffHz = 11.0f;
constexpr int sineShaper = 1;
} // namespace

void prepareSaturationStages(const juce::dsp::ProcessSpec& spec, SaturatorPair& saturatorPair,
                             HarmonicNetwork& harmonicNetwork, Ferrox& biasSaturator)
{
    saturatorPair.prepare(spec);
    saturatorPair.setDrives(pairDrive, pairDrive);
    harmonicNetwork.prepare(spec);
    harmonicNetwork.setAmounts(networkAmountA, networkAmountB, networkAmountC);
    biasSaturator.prepare(spec);
    biasSaturator.setShaperType(sineShaper);
    biasSaturator.setDcCutoff(biasDcCutoffHz);
}

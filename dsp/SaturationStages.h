#pragma once

#include "dsp/Ferrox.h"
#include "dsp/HarmonicNetwork.h"
#include "dsp/SaturatorPair.h"

// The fixed voicing of the saturation stages between the bias gains, applied at every prepare.
// The bias stage's drive is left alone: it follows the BIAS parameter.
void prepareSaturationStages(const juce::dsp::ProcessSpec& spec, SaturatorPair& saturatorPair,
                             HarmonicNetwork& harmonicNetwork, Ferrox& biasSaturator);

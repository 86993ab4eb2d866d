/*
 * Owns two Ferrox stages on a shared context, voiced by prepare as sine (A) and cubic (B). It runs
 * B, then A, then applies a fixed trim.
 */
#include "dsp/SaturatorPair.h"

SaturatorPair::SaturatorPair(DSPContext* rateContext)
    : context(rateContext), stageA(std::make_unique<Ferrox>(context)),
      stageB(std::make_unique<Ferrox>(context)),
      trimAsGain(trimDb > -100.0f ? std::pow(10.0f, trimDb * 0.05f) : 0.0f)
{
}

void SaturatorPair::prepare(const juce::dsp::ProcessSpec& spec)
{
    stageA->prepare(spec);
    stageB->prepare(spec);
    stageA->setShaperType(1);
    stageB->setShaperType(0);
    stageA->setDcCutoff(dcCutoff);
    stageB->setDcCutoff(dcCutoff);
    stageA->setDrive(0.0f);
    stageB->setDrive(0.0f);
}

void SaturatorPair::setDrives(float driveOfB, float driveOfA)
{
    stageA->setDrive(driveOfA);
    stageB->setDrive(driveOfB);
}

float SaturatorPair::trimGain() const
{
    return trimAsGain;
}

void SaturatorPair::process(juce::AudioBuffer<double>& buffer)
{
    stageB->process(buffer);
    stageA->process(buffer);

    const auto trim = static_cast<double>(trimGain());
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        buffer.applyGain(channel, 0, buffer.getNumSamples(), trim);
}

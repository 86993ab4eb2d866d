#include "dsp/BandModel.h"

#include "dsp/RandomSource.h"

#include <algorithm>
#include <cmath>
#include <limits>

double RandomDrift(double percent)
{
    // Real division: the draw is a fraction of the drift size, 0 .. 9999 ten-thousandths of it.
    const int r = RandomSource::nextInt(10000);
    return static_cast<double>(r) / 10000.0 / 100.0 * percent;
}

template <typename SampleType>
BandModel<SampleType>::BandModel(const juce::String& modelName) : name(modelName)
{
    {
        const juce::SpinLock::ScopedLockType lock(writerLock);
        computeCoefficients();
        publish();
    }
    startTimer(timerId, 10000);
}

template <typename SampleType> BandModel<SampleType>::~BandModel()
{
    // Stop before the members go, so that no draw can run on a half-destroyed model.
    stopTimer(timerId);
}

template <typename SampleType> void BandModel<SampleType>::prepare(const juce::dsp::ProcessSpec& spec)
{
    const auto numChannels = static_cast<size_t>(spec.numChannels);
    if (s1.size() != numChannels)
    {
        s1.assign(numChannels, 0.0);
        s2.assign(numChannels, 0.0);
    }

    const juce::SpinLock::ScopedLockType lock(writerLock);
    sampleRate = spec.sampleRate;
    ++settings.resetCount; // the audio thread clears its states when it takes this set
    computeCoefficients();
    publish();
}

template <typename SampleType> void BandModel<SampleType>::reset()
{
    const juce::SpinLock::ScopedLockType lock(writerLock);
    ++settings.resetCount;
    publish();
}

template <typename SampleType>
double BandModel<SampleType>::runSample(const AudioSettings& set, Ramp& ramp, double& z1, double& z2,
                                        double x) noexcept
{
    // The glide advances on every call, once per sample and channel.
    if (set.rampStep < ramp.stepsLeft)
    {
        ramp.value += set.rampStep * ramp.increment;
        ramp.stepsLeft -= set.rampStep;
    }
    else
    {
        ramp.value = ramp.target;
        ramp.stepsLeft = 0;
    }

    const double hp = (x - set.gPlusInvQ * z1 - z2) * set.h;
    const double bp = set.g * hp + z1;
    z1 = set.g * hp + bp;
    const double lp = set.g * bp + z2;
    z2 = set.g * bp + lp;

    const double a = set.useRamp ? ramp.value : set.drawnAmount;
    const double d = x * set.dryGain;

    switch (set.mode)
    {
    case 1:
        return a * hp;
    case 2:
        return a * lp / set.q + d;
    case 3:
        return a * hp / set.q + d;
    default:
        // A cut takes a third of the band-pass term, so boost and cut are not mirror images.
        return a >= 0.0 ? d + a * bp / set.q : d + a * bp / (3.0 * set.q);
    }
}

template <typename SampleType>
SampleType BandModel<SampleType>::processSample(int channel, SampleType x) noexcept
{
    if (exchange.pull())
        takeNewSettings();

    const auto c = static_cast<size_t>(channel);
    jassert(c < s1.size());
    return static_cast<SampleType>(runSample(exchange.current(), ramp, s1[c], s2[c], static_cast<double>(x)));
}

template <typename SampleType>
void BandModel<SampleType>::process(juce::AudioBuffer<SampleType>& buffer) noexcept
{
    if (exchange.pull())
        takeNewSettings();

    // Locals keep the per-sample loop in registers.
    const AudioSettings set = exchange.current();
    Ramp blockRamp = ramp;
    const int numChannels = std::min(buffer.getNumChannels(), static_cast<int>(s1.size()));
    const int numSamples = buffer.getNumSamples();

    for (int channel = 0; channel < numChannels; ++channel)
    {
        const auto c = static_cast<size_t>(channel);
        double z1 = s1[c];
        double z2 = s2[c];
        auto* samples = buffer.getWritePointer(channel);

        for (int i = 0; i < numSamples; ++i)
            samples[i] =
                static_cast<SampleType>(runSample(set, blockRamp, z1, z2, static_cast<double>(samples[i])));

        s1[c] = z1;
        s2[c] = z2;
    }

    ramp = blockRamp;
    flushStates();
}

template <typename SampleType> void BandModel<SampleType>::flushStates() noexcept
{
    // Denormal guard: 1e-8 as a float, widened. A state that is not finite is cleared too, so one bad
    // input sample cannot silence the model for good.
    const double limit = static_cast<double>(1e-8f);
    const auto flush = [limit](double& v)
    {
        const double magnitude = std::abs(v);
        if (!(magnitude > limit && magnitude <= std::numeric_limits<double>::max()))
            v = 0.0;
    };
    std::for_each(s1.begin(), s1.end(), flush);
    std::for_each(s2.begin(), s2.end(), flush);
}

template <typename SampleType> void BandModel<SampleType>::takeNewSettings() noexcept
{
    const auto& set = exchange.current();

    if (set.resetCount != resetsSeen)
    {
        std::fill(s1.begin(), s1.end(), 0.0);
        std::fill(s2.begin(), s2.end(), 0.0);
        resetsSeen = set.resetCount;
    }

    // A draw whose target differed from the one before restarts the glide from where it stands now.
    if (set.lastRetargetDraw > drawsSeen)
    {
        ramp.target = set.drawnTarget;
        ramp.stepsLeft = rampLength;
        ramp.increment = (ramp.target - ramp.value) / rampLength;
    }
    drawsSeen = set.drawCount;
}

template <typename SampleType> void BandModel<SampleType>::computeCoefficients()
{
    // At or above half the rate tan() turns infinite or negative and the filter unstable; hosts at 22.05
    // or 32 kHz can ask for such a frequency (the bands' tables reach 40 kHz), so it is held below.
    const double usedFrequency = frequency >= 0.5 * sampleRate ? 0.49 * sampleRate : frequency;

    settings.g = std::tan(juce::MathConstants<double>::pi * usedFrequency / sampleRate);
    settings.invQ = 1.0 / q;
    settings.h = 1.0 / (1.0 + settings.invQ * settings.g + settings.g * settings.g);
    settings.gPlusInvQ = settings.g + settings.invQ;
    settings.q = q;
    settings.rampStep = static_cast<int>(std::max(1.0, sampleRate * 1e-5));
}

template <typename SampleType> void BandModel<SampleType>::drawDrift()
{
    const double target = (1.0 + RandomDrift(driftPercent)) * amount;
    ++settings.drawCount;
    if (target != settings.drawnTarget)
        settings.lastRetargetDraw = settings.drawCount;
    settings.drawnTarget = target;

    settings.drawnAmount = (1.0 + RandomDrift(driftPercent)) * amount; // a second, independent draw
}

template <typename SampleType> void BandModel<SampleType>::publish() noexcept
{
    exchange.publish(settings);
}

template <typename SampleType> void BandModel<SampleType>::updateCoefficients()
{
    const juce::SpinLock::ScopedLockType lock(writerLock);
    computeCoefficients();
    publish();
}

template <typename SampleType> void BandModel<SampleType>::setDriftScale(double newAmount)
{
    const juce::SpinLock::ScopedLockType lock(writerLock);
    amount = newAmount;
    drawDrift();
    computeCoefficients();
    publish();
}

template <typename SampleType> void BandModel<SampleType>::setGainDecibels(double decibels)
{
    const juce::SpinLock::ScopedLockType lock(writerLock);
    settings.dryGain = decibels > -100.0 ? std::pow(10.0, decibels * 0.05) : 0.0;
    computeCoefficients();
    publish();
}

template <typename SampleType> void BandModel<SampleType>::timerCallback(int id)
{
    if (id != timerId)
        return;

    const juce::SpinLock::ScopedLockType lock(writerLock);
    drawDrift();
    publish();
}

template <typename SampleType> void BandModel<SampleType>::setMode(int newMode)
{
    const juce::SpinLock::ScopedLockType lock(writerLock);
    settings.mode = newMode;
    publish();
}

template <typename SampleType> void BandModel<SampleType>::setFrequency(double newFrequency)
{
    const juce::SpinLock::ScopedLockType lock(writerLock);
    frequency = newFrequency;
}

template <typename SampleType> void BandModel<SampleType>::setQ(double newQ)
{
    const juce::SpinLock::ScopedLockType lock(writerLock);
    q = newQ;
}

template <typename SampleType> void BandModel<SampleType>::setAmount(double newAmount)
{
    const juce::SpinLock::ScopedLockType lock(writerLock);
    amount = newAmount;
}

template <typename SampleType> void BandModel<SampleType>::setDryGain(double newDryGain)
{
    const juce::SpinLock::ScopedLockType lock(writerLock);
    settings.dryGain = newDryGain;
    publish();
}

template <typename SampleType> void BandModel<SampleType>::setDriftPercent(double newDriftPercent)
{
    const juce::SpinLock::ScopedLockType lock(writerLock);
    driftPercent = newDriftPercent;
}

template <typename SampleType> void BandModel<SampleType>::setDriftIntervalMs(double newIntervalMs)
{
    const juce::SpinLock::ScopedLockType lock(writerLock);
    driftIntervalMs = newIntervalMs;
}

template <typename SampleType> void BandModel<SampleType>::setUseRamp(bool shouldGlide)
{
    const juce::SpinLock::ScopedLockType lock(writerLock);
    settings.useRamp = shouldGlide;
    publish();
}

template <typename SampleType> int BandModel<SampleType>::getMode() const
{
    const juce::SpinLock::ScopedLockType lock(writerLock);
    return settings.mode;
}

template <typename SampleType> double BandModel<SampleType>::getFrequency() const
{
    const juce::SpinLock::ScopedLockType lock(writerLock);
    return frequency;
}

template <typename SampleType> double BandModel<SampleType>::getQ() const
{
    const juce::SpinLock::ScopedLockType lock(writerLock);
    return q;
}

template <typename SampleType> double BandModel<SampleType>::getAmount() const
{
    const juce::SpinLock::ScopedLockType lock(writerLock);
    return amount;
}

template <typename SampleType> double BandModel<SampleType>::getDryGain() const
{
    const juce::SpinLock::ScopedLockType lock(writerLock);
    return settings.dryGain;
}

template <typename SampleType> double BandModel<SampleType>::getDriftPercent() const
{
    const juce::SpinLock::ScopedLockType lock(writerLock);
    return driftPercent;
}

template <typename SampleType> double BandModel<SampleType>::getDriftIntervalMs() const
{
    const juce::SpinLock::ScopedLockType lock(writerLock);
    return driftIntervalMs;
}

template <typename SampleType> bool BandModel<SampleType>::getUseRamp() const
{
    const juce::SpinLock::ScopedLockType lock(writerLock);
    return settings.useRamp;
}

template <typename SampleType> double BandModel<SampleType>::getSampleRate() const
{
    const juce::SpinLock::ScopedLockType lock(writerLock);
    return sampleRate;
}

template class BandModel<double>;

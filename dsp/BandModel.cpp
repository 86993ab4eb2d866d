#include "dsp/BandModel.h"

#include "dsp/RandomSource.h"

#include <algorithm>
#include <cmath>
#include <limits>

#if JUCE_USE_SSE_INTRINSICS
#include <emmintrin.h>
#endif

namespace
{
// Two channels' values side by side. The arithmetic is the same IEEE double arithmetic as on single
// values, so a pair gives bit for bit what two single calls give, at half the instructions.
#if JUCE_USE_SSE_INTRINSICS
struct DoublePair
{
    __m128d v;

    static DoublePair of(double first, double second) noexcept { return {_mm_set_pd(second, first)}; }
    static DoublePair both(double value) noexcept { return {_mm_set1_pd(value)}; }
    double first() const noexcept { return _mm_cvtsd_f64(v); }
    double second() const noexcept { return _mm_cvtsd_f64(_mm_unpackhi_pd(v, v)); }
};

inline DoublePair operator+(DoublePair a, DoublePair b) noexcept
{
    return {_mm_add_pd(a.v, b.v)};
}
inline DoublePair operator-(DoublePair a, DoublePair b) noexcept
{
    return {_mm_sub_pd(a.v, b.v)};
}
inline DoublePair operator*(DoublePair a, DoublePair b) noexcept
{
    return {_mm_mul_pd(a.v, b.v)};
}
inline DoublePair operator/(DoublePair a, DoublePair b) noexcept
{
    return {_mm_div_pd(a.v, b.v)};
}
#else
struct DoublePair
{
    double a, b;

    static DoublePair of(double first, double second) noexcept { return {first, second}; }
    static DoublePair both(double value) noexcept { return {value, value}; }
    double first() const noexcept { return a; }
    double second() const noexcept { return b; }
};

inline DoublePair operator+(DoublePair x, DoublePair y) noexcept
{
    return {x.a + y.a, x.b + y.b};
}
inline DoublePair operator-(DoublePair x, DoublePair y) noexcept
{
    return {x.a - y.a, x.b - y.b};
}
inline DoublePair operator*(DoublePair x, DoublePair y) noexcept
{
    return {x.a * y.a, x.b * y.b};
}
inline DoublePair operator/(DoublePair x, DoublePair y) noexcept
{
    return {x.a / y.a, x.b / y.b};
}
#endif
} // namespace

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
    const juce::SpinLock::ScopedLockType lock(writerLock);

    const auto numChannels = static_cast<size_t>(spec.numChannels);
    if (s1.size() != numChannels)
    {
        s1.assign(numChannels, 0.0);
        s2.assign(numChannels, 0.0);
    }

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

// One model's settings spread over both halves of a pair, made once a block.
template <typename SampleType> template <typename Pair> struct BandModel<SampleType>::PairSettings
{
    PairSettings() = default;
    explicit PairSettings(const AudioSettings& set)
        : g(Pair::both(set.g)), h(Pair::both(set.h)), gPlusInvQ(Pair::both(set.gPlusInvQ)),
          dryGain(Pair::both(set.dryGain)), q(Pair::both(set.q)), qValue(set.q), mode(set.mode)
    {
    }

    Pair g{}, h{}, gPlusInvQ{}, dryGain{}, q{};
    double qValue = 0.5;
    int mode = 5;
};

template <typename SampleType>
template <typename Pair>
Pair BandModel<SampleType>::runPair(const PairSettings<Pair>& set, Pair& z1, Pair& z2, Pair x, double a0,
                                    double a1) noexcept
{
    // runSample on two channels at once, operation for operation.
    const Pair hp = (x - set.gPlusInvQ * z1 - z2) * set.h;
    const Pair bp = set.g * hp + z1;
    z1 = set.g * hp + bp;
    const Pair lp = set.g * bp + z2;
    z2 = set.g * bp + lp;

    const Pair a = Pair::of(a0, a1);
    const Pair d = x * set.dryGain;

    switch (set.mode)
    {
    case 1:
        return a * hp;
    case 2:
        return a * lp / set.q + d;
    case 3:
        return a * hp / set.q + d;
    default:
        return d + a * bp /
                       Pair::of(a0 >= 0.0 ? set.qValue : 3.0 * set.qValue,
                                a1 >= 0.0 ? set.qValue : 3.0 * set.qValue);
    }
}

template <typename SampleType> void BandModel<SampleType>::advanceRamp(Ramp& state, int numCalls) noexcept
{
    // Call by call, so that the value is bit for bit the one the per-sample glide reaches.
    for (int i = 0; i < numCalls && state.stepsLeft > 0; ++i)
    {
        if (state.step < state.stepsLeft)
        {
            state.value += state.stepIncrement;
            state.stepsLeft -= state.step;
        }
        else
        {
            state.stepsLeft = 0;
        }
    }
    if (numCalls > 0 && state.stepsLeft == 0)
        state.value = state.target;
}

template <typename SampleType>
void BandModel<SampleType>::process(juce::AudioBuffer<SampleType>& buffer) noexcept
{
    takeNewSettingsIfAny();

    const AudioSettings set = exchange.current();
    const int numChannels = std::min(buffer.getNumChannels(), static_cast<int>(s1.size()));
    const int numSamples = buffer.getNumSamples();

    // Channels run one after the other and the glide moves on through all of them. Two channels are
    // computed side by side, the second with the glide where the first channel's samples leave it, so
    // that the two independent filters overlap in the processor.
    int channel = 0;
    for (; channel + 1 < numChannels; channel += 2)
    {
        const auto c0 = static_cast<size_t>(channel);
        const auto c1 = c0 + 1;
        Ramp ramp0 = ramp;
        Ramp ramp1 = ramp;
        advanceRamp(ramp1, numSamples);

        const PairSettings<DoublePair> pairSet(set);
        auto z1 = DoublePair::of(s1[c0], s1[c1]);
        auto z2 = DoublePair::of(s2[c0], s2[c1]);
        auto* samples0 = buffer.getWritePointer(channel);
        auto* samples1 = buffer.getWritePointer(channel + 1);
        for (int i = 0; i < numSamples; ++i)
        {
            const double a0 = nextAmount(set, ramp0);
            const double a1 = nextAmount(set, ramp1);
            const auto x = DoublePair::of(static_cast<double>(samples0[i]), static_cast<double>(samples1[i]));
            const auto y = runPair(pairSet, z1, z2, x, a0, a1);
            samples0[i] = static_cast<SampleType>(y.first());
            samples1[i] = static_cast<SampleType>(y.second());
        }
        s1[c0] = z1.first();
        s1[c1] = z1.second();
        s2[c0] = z2.first();
        s2[c1] = z2.second();
        ramp = ramp1;
    }

    if (channel < numChannels)
    {
        const auto c = static_cast<size_t>(channel);
        Ramp blockRamp = ramp;
        double z1 = s1[c], z2 = s2[c];
        auto* samples = buffer.getWritePointer(channel);
        for (int i = 0; i < numSamples; ++i)
            samples[i] =
                static_cast<SampleType>(runSample(set, blockRamp, z1, z2, static_cast<double>(samples[i])));
        s1[c] = z1;
        s2[c] = z2;
        ramp = blockRamp;
    }

    flushStates();
}

template <typename SampleType>
void BandModel<SampleType>::processInSeries(BandModel* const* models, int numModels,
                                            juce::dsp::AudioBlock<SampleType>& block) noexcept
{
    const int numChannels = static_cast<int>(block.getNumChannels());
    bool fits = numModels <= maxModelsInSeries && numChannels == 2;
    for (int m = 0; m < numModels && fits; ++m)
        fits = models[m]->s1.size() >= 2;

    if (fits)
    {
        processPairInSeries(models, numModels, block);
        return;
    }

    const int numSamples = static_cast<int>(block.getNumSamples());
    for (int m = 0; m < numModels; ++m)
        for (int i = 0; i < numSamples; ++i)
            for (int c = 0; c < numChannels; ++c)
                block.setSample(c, i, models[m]->processSample(c, block.getSample(c, i)));
}

template <typename SampleType>
void BandModel<SampleType>::processPairInSeries(BandModel* const* models, int numModels,
                                                juce::dsp::AudioBlock<SampleType>& block) noexcept
{
    // Each model's settings, glide and states are copied in once, so the loop runs on locals.
    struct Lane
    {
        AudioSettings set;
        PairSettings<DoublePair> pairSet;
        Ramp ramp;
        DoublePair z1, z2;
    };
    Lane lanes[maxModelsInSeries];

    for (int m = 0; m < numModels; ++m)
    {
        auto& model = *models[m];
        auto& lane = lanes[m];
        model.takeNewSettingsIfAny();
        lane.set = model.exchange.current();
        lane.pairSet = PairSettings<DoublePair>(lane.set);
        lane.ramp = model.ramp;
        lane.z1 = DoublePair::of(model.s1[0], model.s1[1]);
        lane.z2 = DoublePair::of(model.s2[0], model.s2[1]);
    }

    auto* left = block.getChannelPointer(0);
    auto* right = block.getChannelPointer(1);
    const int numSamples = static_cast<int>(block.getNumSamples());
    for (int i = 0; i < numSamples; ++i)
    {
        auto x = DoublePair::of(static_cast<double>(left[i]), static_cast<double>(right[i]));
        for (int m = 0; m < numModels; ++m)
        {
            auto& lane = lanes[m];
            const double a0 = nextAmount(lane.set, lane.ramp); // channel 0's call, then channel 1's
            const double a1 = nextAmount(lane.set, lane.ramp);
            x = runPair(lane.pairSet, lane.z1, lane.z2, x, a0, a1);
        }
        left[i] = static_cast<SampleType>(x.first());
        right[i] = static_cast<SampleType>(x.second());
    }

    for (int m = 0; m < numModels; ++m)
    {
        auto& model = *models[m];
        model.ramp = lanes[m].ramp;
        model.s1[0] = lanes[m].z1.first();
        model.s1[1] = lanes[m].z1.second();
        model.s2[0] = lanes[m].z2.first();
        model.s2[1] = lanes[m].z2.second();
    }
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

    ramp.step = set.rampStep;
    ramp.stepIncrement = ramp.step * ramp.increment;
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

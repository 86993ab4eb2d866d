#include "dsp/BandModel.h"

#include "dsp/BandKernels.h"
#include "dsp/RandomSource.h"

#include <algorithm>
#include <cmath>
#include <cstring>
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

// One model's filter for a block, as a state-space recursion over both lanes of a pair: the output and
// the two new integrator states are each a weighted sum of the input and the two states. It is the
// same filter as processSample's, with the sums regrouped: no division on the audio path and a short
// chain from one sample's states to the next, so the bands in series overlap from sample to sample.
template <typename SampleType> template <typename Pair> struct BandModel<SampleType>::PairSettings
{
    PairSettings() = default;
    PairSettings(const AudioSettings& set, bool perSampleAmount, double constantAmount)
        : mode(set.mode), perSample(perSampleAmount)
    {
        const double g = set.g, h = set.h;
        const double gh = g * set.h;
        const double bpZ1 = 1.0 - gh * set.gPlusInvQ;

        // Rows of hp, bp and lp in terms of (x, z1, z2).
        const double hpRow[3] = {h, -h * set.gPlusInvQ, -h};
        const double bpRow[3] = {gh, bpZ1, -gh};
        const double lpRow[3] = {g * gh, g * bpZ1, 1.0 - g * gh};
        const double* row = mode == 1 || mode == 3 ? hpRow : (mode == 2 ? lpRow : bpRow);

        invQ = 1.0 / set.q;
        invThreeQ = 1.0 / (3.0 * set.q);
        const double dry = mode == 1 ? 0.0 : set.dryGain;

        rowX = Pair::both(row[0]);
        rowZ1 = Pair::both(row[1]);
        rowZ2 = Pair::both(row[2]);
        dryGain = Pair::both(dry);

        z1X = Pair::both(2.0 * gh);
        z1Z1 = Pair::both(1.0 - 2.0 * gh * set.gPlusInvQ);
        z1Z2 = Pair::both(-2.0 * gh);
        z2X = Pair::both(2.0 * g * gh);
        z2Z1 = Pair::both(2.0 * g * bpZ1);
        z2Z2 = Pair::both(1.0 - 2.0 * g * gh);

        const double k = scale(constantAmount);
        outX = Pair::both(dry + k * row[0]);
        outZ1 = Pair::both(k * row[1]);
        outZ2 = Pair::both(k * row[2]);
    }

    // The factor of the filtered part for an amount a: a alone in high-pass mode, a / q in the shelves,
    // and in the peak a / q for a boost, a / 3q for a cut.
    double scale(double a) const noexcept
    {
        if (mode == 1)
            return a;
        if (mode == 2 || mode == 3)
            return a * invQ;
        return a * (a >= 0.0 ? invQ : invThreeQ);
    }

    Pair step(Pair& z1, Pair& z2, Pair x) const noexcept
    {
        const Pair y = (outZ1 * z1 + outZ2 * z2) + outX * x;
        advance(z1, z2, x);
        return y;
    }

    Pair step(Pair& z1, Pair& z2, Pair x, Pair k) const noexcept
    {
        const Pair filtered = (rowZ1 * z1 + rowZ2 * z2) + rowX * x;
        advance(z1, z2, x);
        return dryGain * x + k * filtered;
    }

    void advance(Pair& z1, Pair& z2, Pair x) const noexcept
    {
        const Pair next1 = (z1Z1 * z1 + z1Z2 * z2) + z1X * x;
        z2 = (z2Z1 * z1 + z2Z2 * z2) + z2X * x;
        z1 = next1;
    }

    BandKernels::Step kernelStep() const noexcept
    {
        return {outX.first(), outZ1.first(), outZ2.first(), z1X.first(), z1Z1.first(),
                z1Z2.first(), z2X.first(),   z2Z1.first(),  z2Z2.first()};
    }

    Pair rowX{}, rowZ1{}, rowZ2{}, dryGain{};
    Pair z1X{}, z1Z1{}, z1Z2{}, z2X{}, z2Z1{}, z2Z2{};
    Pair outX{}, outZ1{}, outZ2{};
    double invQ = 2.0, invThreeQ = 2.0 / 3.0;
    int mode = 5;
    bool perSample = false;
};

// Whether the amount changes from call to call in this block; else the amount every call returns.
template <typename SampleType>
bool BandModel<SampleType>::amountVaries(const AudioSettings& set, const Ramp& state,
                                         double& constant) noexcept
{
    constant = set.useRamp ? state.target : set.drawnAmount;
    return set.useRamp && state.stepsLeft > 0;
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
    BandModel* const self = this;
    processEach(&self, 1, buffer);
}

template <typename SampleType>
void BandModel<SampleType>::processEach(BandModel* const* models, int numModels,
                                        juce::AudioBuffer<SampleType>& buffer) noexcept
{
    const int numChannels = buffer.getNumChannels();
    double amounts[maxModelsInSeries];
    if (fitsPairKernels(models, numModels, numChannels) &&
        takeSettingsOfSteadyBlock(models, numModels, amounts))
    {
        // Each model's flush comes after the block it filtered, so the states the next model starts from
        // are the ones separate calls would leave.
        runSteadyBlock(models, numModels, amounts, buffer.getWritePointer(0),
                       numChannels > 1 ? buffer.getWritePointer(1) : nullptr, buffer.getNumSamples());
        for (int m = 0; m < numModels; ++m)
            models[m]->flushStates();
        return;
    }

    for (int m = 0; m < numModels; ++m)
        models[m]->processAlone(buffer);
}

template <typename SampleType>
void BandModel<SampleType>::processAlone(juce::AudioBuffer<SampleType>& buffer) noexcept
{
    takeNewSettingsIfAny();

    const AudioSettings set = exchange.current();
    const int numChannels = std::min(buffer.getNumChannels(), static_cast<int>(s1.size()));
    const int numSamples = buffer.getNumSamples();

    // Channels run one after the other and the glide moves on through all of them. Two channels are
    // computed side by side, the second with the glide where the first channel's samples leave it, so
    // that the two independent filters overlap in the processor.
    int channel = 0;
    for (; channel < numChannels; channel += 2)
    {
        const bool pair = channel + 1 < numChannels;
        const auto c0 = static_cast<size_t>(channel);
        const auto c1 = pair ? c0 + 1 : c0;
        Ramp ramp0 = ramp;
        Ramp ramp1 = ramp;
        advanceRamp(ramp1, numSamples);

        double constantAmount = 0.0;
        const bool perSample = amountVaries(set, ramp, constantAmount);
        const PairSettings<DoublePair> pairSet(set, perSample, constantAmount);
        auto z1 = DoublePair::of(s1[c0], pair ? s1[c1] : 0.0);
        auto z2 = DoublePair::of(s2[c0], pair ? s2[c1] : 0.0);
        auto* samples0 = buffer.getWritePointer(channel);
        auto* samples1 = pair ? buffer.getWritePointer(channel + 1) : nullptr;

        if (perSample)
        {
            for (int i = 0; i < numSamples; ++i)
            {
                const double k0 = pairSet.scale(nextAmount(set, ramp0));
                const double k1 = pair ? pairSet.scale(nextAmount(set, ramp1)) : k0;
                const auto x = DoublePair::of(samples0[i], pair ? samples1[i] : 0.0);
                const auto y = pairSet.step(z1, z2, x, DoublePair::of(k0, k1));
                samples0[i] = static_cast<SampleType>(y.first());
                if (pair)
                    samples1[i] = static_cast<SampleType>(y.second());
            }
        }
        else
        {
            const auto kernelStep = pairSet.kernelStep();
            BandKernels::States states{{z1.first(), z1.second()}, {z2.first(), z2.second()}};
            BandKernels::Weights* const weights = &kernelWeights;
            BandKernels::active().runSeriesWithWeights(&kernelStep, &states, &weights, 1, samples0, samples1,
                                                       numSamples);
            z1 = DoublePair::of(states.z1[0], states.z1[1]);
            z2 = DoublePair::of(states.z2[0], states.z2[1]);
            if (pair)
                advanceRamp(ramp1, numSamples);
        }

        s1[c0] = z1.first();
        s2[c0] = z2.first();
        if (pair)
        {
            s1[c1] = z1.second();
            s2[c1] = z2.second();
        }
        ramp = pair ? ramp1 : ramp0;
        if (!pair && !perSample)
            advanceRamp(ramp, numSamples);
    }

    flushStates();
}

template <typename SampleType>
void BandModel<SampleType>::processInSeries(BandModel* const* models, int numModels,
                                            juce::dsp::AudioBlock<SampleType>& block) noexcept
{
    const int numChannels = static_cast<int>(block.getNumChannels());
    if (fitsPairKernels(models, numModels, numChannels))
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
bool BandModel<SampleType>::fitsPairKernels(BandModel* const* models, int numModels, int numChannels) noexcept
{
    bool fits = numModels <= maxModelsInSeries && (numChannels == 1 || numChannels == 2);
    for (int m = 0; m < numModels && fits; ++m)
        fits = models[m]->s1.size() >= static_cast<size_t>(numChannels);
    return fits;
}

// Every model takes its newest settings; true when none of their amounts moves in this block, each then
// at amounts[m].
template <typename SampleType>
bool BandModel<SampleType>::takeSettingsOfSteadyBlock(BandModel* const* models, int numModels,
                                                      double* amounts) noexcept
{
    bool steady = true;
    for (int m = 0; m < numModels; ++m)
    {
        auto& model = *models[m];
        model.takeNewSettingsIfAny();
        steady = !amountVaries(model.exchange.current(), model.ramp, amounts[m]) && steady;
    }
    return steady;
}

// The models in series through the band kernels, both channels side by side (right null for a mono
// block), their states and glides carried on as the per-sample calls would leave them.
template <typename SampleType>
void BandModel<SampleType>::runSteadyBlock(BandModel* const* models, int numModels, const double* amounts,
                                           double* left, double* right, int numSamples) noexcept
{
    const bool stereo = right != nullptr;
    BandKernels::Step steps[maxModelsInSeries];
    BandKernels::States states[maxModelsInSeries];
    BandKernels::Weights* weights[maxModelsInSeries];
    for (int m = 0; m < numModels; ++m)
    {
        auto& model = *models[m];
        steps[m] = model.steadyStep(amounts[m]);
        weights[m] = &model.kernelWeights;
        states[m] = {{model.s1[0], stereo ? model.s1[1] : 0.0}, {model.s2[0], stereo ? model.s2[1] : 0.0}};
    }

    BandKernels::active().runSeriesWithWeights(steps, states, weights, numModels, left, right, numSamples);

    const int calls = numSamples * (stereo ? 2 : 1);
    for (int m = 0; m < numModels; ++m)
    {
        auto& model = *models[m];
        model.s1[0] = states[m].z1[0];
        model.s2[0] = states[m].z2[0];
        if (stereo)
        {
            model.s1[1] = states[m].z1[1];
            model.s2[1] = states[m].z2[1];
        }
        advanceRamp(model.ramp, calls);
    }
}

template <typename SampleType>
const BandKernels::Step& BandModel<SampleType>::steadyStep(double constantAmount) noexcept
{
    if (!keptStepValid || std::memcmp(&constantAmount, &keptStepAmount, sizeof(double)) != 0)
    {
        keptStep = PairSettings<DoublePair>(exchange.current(), false, constantAmount).kernelStep();
        keptStepAmount = constantAmount;
        keptStepValid = true;
    }
    return keptStep;
}

template <typename SampleType>
void BandModel<SampleType>::processPairInSeries(BandModel* const* models, int numModels,
                                                juce::dsp::AudioBlock<SampleType>& block) noexcept
{
    const bool stereo = block.getNumChannels() > 1;
    auto* left = block.getChannelPointer(0);
    auto* right = stereo ? block.getChannelPointer(1) : left;
    const int numSamples = static_cast<int>(block.getNumSamples());

    double amounts[maxModelsInSeries];
    if (takeSettingsOfSteadyBlock(models, numModels, amounts))
    {
        runSteadyBlock(models, numModels, amounts, left, stereo ? right : nullptr, numSamples);
        return;
    }

    // A glide runs in at least one model: sample by sample. Each model's settings, glide and states are
    // copied in once, so the loop runs on locals. A mono block runs in the first lane of each pair.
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
        lane.set = model.exchange.current();
        lane.ramp = model.ramp;
        double constantAmount = 0.0;
        const bool perSample = amountVaries(lane.set, lane.ramp, constantAmount);
        lane.pairSet = PairSettings<DoublePair>(lane.set, perSample, constantAmount);
        lane.z1 = DoublePair::of(model.s1[0], stereo ? model.s1[1] : 0.0);
        lane.z2 = DoublePair::of(model.s2[0], stereo ? model.s2[1] : 0.0);
    }

    for (int i = 0; i < numSamples; ++i)
    {
        auto x = DoublePair::of(static_cast<double>(left[i]), stereo ? static_cast<double>(right[i]) : 0.0);
        for (int m = 0; m < numModels; ++m)
        {
            auto& lane = lanes[m];
            if (lane.pairSet.perSample)
            {
                // Channel 0's call, then channel 1's.
                const double k0 = lane.pairSet.scale(nextAmount(lane.set, lane.ramp));
                const double k1 = stereo ? lane.pairSet.scale(nextAmount(lane.set, lane.ramp)) : k0;
                x = lane.pairSet.step(lane.z1, lane.z2, x, DoublePair::of(k0, k1));
            }
            else
            {
                x = lane.pairSet.step(lane.z1, lane.z2, x);
            }
        }
        left[i] = static_cast<SampleType>(x.first());
        if (stereo)
            right[i] = static_cast<SampleType>(x.second());
    }

    const int callsPerModel = numSamples * (stereo ? 2 : 1);
    for (int m = 0; m < numModels; ++m)
    {
        auto& model = *models[m];
        auto& lane = lanes[m];
        if (!lane.pairSet.perSample)
            advanceRamp(lane.ramp, callsPerModel);
        model.ramp = lane.ramp;
        model.s1[0] = lane.z1.first();
        model.s2[0] = lane.z2.first();
        if (stereo)
        {
            model.s1[1] = lane.z1.second();
            model.s2[1] = lane.z2.second();
        }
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

    keptStepValid = false;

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

#pragma once

#include "dsp/BandKernels.h"
#include "dsp/CoefficientExchange.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>
#include <juce_events/juce_events.h>

#include <cstdint>
#include <vector>

// A random fraction of percent/100 in [0, percent/100), in steps of percent / 1,000,000.
double RandomDrift(double percent);

// The filter model behind the EQ bands and the transformer stages: a topology-preserving state-variable
// filter whose filtered part is scaled by an amount and mixed with the dry signal by a response mode.
// The amount drifts at random around its set value: the model's own timer (id 1) draws a new factor, and
// the model glides to it ("Smooth" on) or jumps to it.
//
// Threads. Everything the audio thread uses is published as one set through a lock-free exchange, so the
// audio thread never sees a half-updated set and never waits:
// - audio thread only: processSample, process, processInSeries;
// - any other thread, also while the audio thread processes: every setter, updateCoefficients,
//   setDriftScale, setGainDecibels, timerCallback, the getters, startTimer/stopTimer, and prepare as long
//   as the channel count stays the same (a re-prepare for another rate). These calls serialise among
//   themselves with a short spin lock that the audio path never takes.
// - prepare with a new channel count resizes the state and must not overlap processing.
// Settings the audio thread reads (mode, dry gain, "Smooth") take effect at once; frequency and Q take
// effect at the next updateCoefficients (or setGainDecibels, setDriftScale, prepare), amount and drift
// size at the next drift draw (timerCallback, setDriftScale).
template <typename SampleType> class BandModel : public juce::MultiTimer
{
public:
    explicit BandModel(const juce::String& name);
    ~BandModel() override;

    void prepare(const juce::dsp::ProcessSpec& spec);
    void reset();

    SampleType processSample(int channel, SampleType x) noexcept;
    void process(juce::AudioBuffer<SampleType>& buffer) noexcept;

    // Runs the models one after the other on every sample of the block, channels inner, without the state
    // flush: what calling processSample of each model over the whole block in turn gives (the oversampled
    // bands), with the filters' sums regrouped (far below anything audible) so that they run in wide
    // registers: model after model over several samples at a time where the amounts stay put (BandKernels).
    static void processInSeries(BandModel* const* models, int numModels,
                                juce::dsp::AudioBlock<SampleType>& block) noexcept;

    // What calling process of each model in turn gives, bit for bit (the state flush included), with the
    // models' filters in one kernel run where their amounts stay put: the base-rate models in the chain.
    static void processEach(BandModel* const* models, int numModels,
                            juce::AudioBuffer<SampleType>& buffer) noexcept;

    void updateCoefficients();
    void setDriftScale(double newAmount);
    void setGainDecibels(double decibels);
    void timerCallback(int id) override;

    void setMode(int newMode);
    void setFrequency(double newFrequency);
    void setQ(double newQ);
    void setAmount(double newAmount);
    void setDryGain(double newDryGain);
    void setDriftPercent(double newDriftPercent);
    void setDriftIntervalMs(double newIntervalMs);
    void setUseRamp(bool shouldGlide);

    int getTimerId() const noexcept { return timerId; }
    const juce::String& getName() const noexcept { return name; }
    int getMode() const;
    double getFrequency() const;
    double getQ() const;
    double getAmount() const;
    double getDryGain() const;
    double getDriftPercent() const;
    double getDriftIntervalMs() const;
    bool getUseRamp() const;
    double getSampleRate() const;

    // A glide always takes this many ramp steps, whatever the rate the model runs at.
    static constexpr int rampLength = 11025;

    // processInSeries takes its fast path for mono and stereo blocks and up to this many models.
    static constexpr int maxModelsInSeries = 6; // BandKernels::maxModels

private:
    // The set the audio thread runs with. Draws are counted so that the audio thread can tell whether
    // any draw since the set it last took moved the glide target, which restarts the glide.
    struct AudioSettings
    {
        double g = 0.0;
        double h = 1.0;
        double invQ = 2.0;
        double gPlusInvQ = 2.0;
        double q = 0.5;
        double dryGain = 1.0;
        int mode = 5;
        int rampStep = 1;
        bool useRamp = false;
        double drawnTarget = 0.0; // glide target of the latest draw
        double drawnAmount = 1.0; // stepped amount of the latest draw
        std::uint64_t drawCount = 0;
        std::uint64_t lastRetargetDraw = 0;
        std::uint64_t resetCount = 0;
    };

    // The drifted amount the audio thread applies: gliding (`value`) or stepped.
    struct Ramp
    {
        double value = 0.0;
        double target = 0.0;
        double increment = 0.0;
        int stepsLeft = 0;
        int step = 1;               // ramp steps a call: 1 below 200 kHz
        double stepIncrement = 0.0; // step * increment
    };

    static double nextAmount(const AudioSettings& set, Ramp& ramp) noexcept;
    static double runSample(const AudioSettings& set, Ramp& ramp, double& z1, double& z2, double x) noexcept;
    template <typename Pair> struct PairSettings;
    static bool amountVaries(const AudioSettings& set, const Ramp& state, double& constant) noexcept;
    static void advanceRamp(Ramp& ramp, int numCalls) noexcept;
    static void processPairInSeries(BandModel* const* models, int numModels,
                                    juce::dsp::AudioBlock<SampleType>& block) noexcept;
    static bool fitsPairKernels(BandModel* const* models, int numModels, int numChannels) noexcept;
    static bool takeSettingsOfSteadyBlock(BandModel* const* models, int numModels, double* amounts) noexcept;
    static void runSteadyBlock(BandModel* const* models, int numModels, const double* amounts, double* left,
                               double* right, int numSamples) noexcept;
    const BandKernels::Step& steadyStep(double constantAmount) noexcept;
    void processAlone(juce::AudioBuffer<SampleType>& buffer) noexcept;
    void takeNewSettingsIfAny() noexcept
    {
        if (exchange.pull())
            takeNewSettings();
    }

    void drawDrift();
    void computeCoefficients();
    void publish() noexcept;
    void takeNewSettings() noexcept;
    void flushStates() noexcept;

    const int timerId = 1;
    const juce::String name;

    // Written by the setters under writerLock; the audio thread sees them only through `exchange`.
    mutable juce::SpinLock writerLock;
    AudioSettings settings;
    double sampleRate = 44100.0;
    double frequency = 1000.0;
    double q = 0.5;
    double amount = 1.0;
    double driftPercent = 0.0;
    double driftIntervalMs = 10000.0;

    CoefficientExchange<AudioSettings> exchange;

    // Owned by the audio thread.
    std::vector<double> s1;
    std::vector<double> s2;
    Ramp ramp;
    BandKernels::Weights kernelWeights; // what the block path works out from the filter, while it holds
    // The kernel step of the current set at a steady amount, kept until the set or that amount changes.
    BandKernels::Step keptStep{};
    double keptStepAmount = 0.0;
    bool keptStepValid = false;
    std::uint64_t drawsSeen = 0;
    std::uint64_t resetsSeen = 0;

    friend class ReferenceChain;

    JUCE_DECLARE_NON_COPYABLE(BandModel)
};

template <typename SampleType>
inline double BandModel<SampleType>::nextAmount(const AudioSettings& set, Ramp& ramp) noexcept
{
    // The glide advances on every call, once per sample and channel.
    if (ramp.step < ramp.stepsLeft)
    {
        ramp.value += ramp.stepIncrement;
        ramp.stepsLeft -= ramp.step;
    }
    else
    {
        ramp.value = ramp.target;
        ramp.stepsLeft = 0;
    }
    return set.useRamp ? ramp.value : set.drawnAmount;
}

template <typename SampleType>
inline double BandModel<SampleType>::runSample(const AudioSettings& set, Ramp& ramp, double& z1, double& z2,
                                               double x) noexcept
{
    const double a = nextAmount(set, ramp);

    const double hp = (x - set.gPlusInvQ * z1 - z2) * set.h;
    const double bp = set.g * hp + z1;
    z1 = set.g * hp + bp;
    const double lp = set.g * bp + z2;
    z2 = set.g * bp + lp;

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
inline SampleType BandModel<SampleType>::processSample(int channel, SampleType x) noexcept
{
    takeNewSettingsIfAny();

    const auto c = static_cast<size_t>(channel);
    jassert(c < s1.size());
    return static_cast<SampleType>(runSample(exchange.current(), ramp, s1[c], s2[c], static_cast<double>(x)));
}

#pragma once

#include "dsp/DSPContext.h"
#include "dsp/OnePoleLP.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <cmath>

// Output scales of the shapers; the single-precision rounding of 10^(-/+0.2) is part of the sound.
inline const float kMinus4dB = std::pow(10.0f, -0.2f);
inline const float kPlus4dB = std::pow(10.0f, 0.2f);

// The DC cut-off most recently given to any stage in the process; a stage's prepare starts from it
// and its owner replaces it right after, so no stage ends up depending on another instance's value.
extern std::atomic<float> dcCutoffHz;

// One saturation stage: drive-scaled sample through a fixed curve, blended with the dry sample.
// The curves run in single precision on purpose; that rounding is part of the sound.
class Ferrox
{
public:
    using ProcessRoutine = void (*)(Ferrox&, double&, int);
    using ShaperRoutine = double (*)(Ferrox&, double, int);

    explicit Ferrox(DSPContext* rateContext);
    virtual ~Ferrox();

    Ferrox(const Ferrox&) = delete;
    Ferrox& operator=(const Ferrox&) = delete;

    void prepare(const juce::dsp::ProcessSpec& spec);
    void setShaperType(int type);
    void setDcCutoff(float hz);
    // May run on a parameter thread while the audio thread processes.
    void setDrive(float x);

    void process(double& sample, int channel)
    {
        processRoutine.load(std::memory_order_acquire)(*this, sample, channel);
    }

    // Every sample of every channel, with the same arithmetic as process() sample by sample. The
    // routine pointers are read once for the block, so the curve runs inline (the cubic one
    // vectorised) and the stereo trackers' recursions overlap, instead of two indirect calls a sample.
    void process(juce::AudioBuffer<double>& buffer);
    // The same over channels firstChannel .. firstChannel + numChannels - 1 held in separate arrays.
    void processChannels(double* const* channels, int firstChannel, int numChannels, int numSamples);

    // processChannels of `first` on its channels and of `second` on its own, with the same samples as
    // one after the other. When both are active sine stages their DC trackers, whose recursions wait on
    // each step, advance in one loop, so the two stages' waits overlap.
    static void processSideBySide(Ferrox& first, double* const* firstChannels, Ferrox& second,
                                  double* const* secondChannels, int firstChannel, int numChannels,
                                  int numSamples);

    bool isActiveSine() const noexcept;
    bool isActiveCubic() const noexcept;

    float getDrive() const { return drive.load(std::memory_order_relaxed); }
    int getShaperType() const { return shaperType; }
    const OnePoleLP& getDcTracker(int channel) const { return dcTrackers[static_cast<size_t>(channel)]; }

private:
    static void processActive(Ferrox& stage, double& sample, int channel);
    static void processBypassed(Ferrox& stage, double& sample, int channel);
    static double shapeCubic(Ferrox& stage, double u, int channel);
    static double shapeSine(Ferrox& stage, double u, int channel);

    static void processCubicBlock(double* samples, int numSamples, float stageDrive) noexcept;
    void processSineBlock(double* const* channels, int firstChannel, int numChannels, int numSamples,
                          float stageDrive) noexcept;

    static float trackerCoefficient(float cutoffHz, const DSPContext& context);
    void setTrackerCoefficients(float cutoffHz);

    std::atomic<float> drive{0.5f};
    std::atomic<ProcessRoutine> processRoutine{&Ferrox::processBypassed};
    std::atomic<ShaperRoutine> shaper{&Ferrox::shapeCubic};
    int shaperType = 0;
    std::array<OnePoleLP, 2> dcTrackers;

    friend class SaturationSection;
};

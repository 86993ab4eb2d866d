#include "dsp/Ferrox.h"

#include "dsp/SaturationKernels.h"

#include <algorithm>

std::atomic<float> dcCutoffHz{3.0f};

namespace
{
// One pass of the soft clip 1.5b - 0.5b^3: the square rounded to float, the rest formed in double.
inline float softClip(float b) noexcept
{
    return static_cast<float>((1.0 - static_cast<double>(b * b) / 3.0) *
                              (static_cast<double>(b) * 3.0 * 0.5));
}

// The nested sine fold, all in single precision, per sample with the C library's sinf. The block paths
// run the same steps in SaturationKernels, whose own sine stays within 1 ulp of this one.
inline float sineOf(float x) noexcept
{
    return std::sin(x);
}

inline float secondSineArgument(float s) noexcept
{
    auto s8 = s * s;
    s8 = s8 * s;
    s8 = s8 * s;
    s8 = s8 * s;
    s8 = s8 * s;
    s8 = s8 * s;
    s8 = s8 * s;
    return std::fabs(s8) + s - 0.1f;
}

inline float thirdSineArgument(float s) noexcept
{
    const auto s4 = ((s * s) * s) * s;
    return std::fabs(s4) + s - 0.1f;
}

inline float finalFold(float s) noexcept
{
    return std::fabs(s * s) + s - 0.1f;
}

// The cubic curve's input clamped to [-1, 1] in double, then rounded to float. Like fmin/fmax (and the
// kernels' vector clamp) the clamp sends NaN to -1; a NaN sample stays NaN through the dry path.
inline float clampUnit(double u) noexcept
{
    return static_cast<float>(u > 1.0 ? 1.0 : (u > -1.0 ? u : -1.0));
}

// Clamped soft clip applied three times, each pass rounded to float, then -4 dB in float.
inline float cubicCurve(double u) noexcept
{
    return softClip(softClip(softClip(clampUnit(u)))) * kMinus4dB;
}

// The sine curve before its DC step and output scale.
inline float sineFold(double u) noexcept
{
    const auto first = sineOf(static_cast<float>(u));
    const auto second = sineOf(secondSineArgument(first));
    return finalFold(sineOf(thirdSineArgument(second)));
}

// One step of a channel's one-pole tracker, then the curve minus it. Only a non-finite input can
// make the tracker non-finite; it then restarts from 0 instead of silencing the stage for good.
inline float removeTrackedDc(float e, float c, float& z) noexcept
{
    const auto next = static_cast<float>((1.0 - static_cast<double>(c)) * static_cast<double>(e) +
                                         static_cast<double>(c * z));
    z = std::isfinite(next) ? next : 0.0f;
    return e - z;
}

// Long enough to amortise the trackers' set-up, short enough to stay in the first-level cache.
constexpr int chunkSize = 128;
using FloatChunk = std::array<float, chunkSize>;

// The DC trackers of up to two adjacent channels, held in locals for one block. Two tracked channels
// run their serial recursions side by side, which hides much of their latency.
class TrackerPair
{
public:
    TrackerPair(std::array<OnePoleLP, 2>& dcTrackers, int firstChannel, int numChannels)
    {
        for (size_t k = 0; k < static_cast<size_t>(numChannels); ++k)
        {
            const auto channel = firstChannel + static_cast<int>(k);
            // Channels beyond the stereo pair have no tracker and keep the curve's DC.
            if (channel == 0 || channel == 1)
            {
                trackers[k] = &dcTrackers[static_cast<size_t>(channel)];
                coefficients[k] = trackers[k]->coefficient.load(std::memory_order_relaxed);
                states[k] = trackers[k]->state;
            }
        }
    }

    ~TrackerPair()
    {
        for (size_t k = 0; k < trackers.size(); ++k)
            if (trackers[k] != nullptr)
                trackers[k]->state = states[k];
    }

    TrackerPair(const TrackerPair&) = delete;
    TrackerPair& operator=(const TrackerPair&) = delete;

    // The DC step over folded curve values, in place.
    void removeDc(std::array<FloatChunk, 2>& folded, size_t numLanes, size_t count) noexcept
    {
        if (numLanes == 2 && trackers[0] != nullptr && trackers[1] != nullptr)
        {
            for (size_t i = 0; i < count; ++i)
            {
                folded[0][i] = removeTrackedDc(folded[0][i], coefficients[0], states[0]);
                folded[1][i] = removeTrackedDc(folded[1][i], coefficients[1], states[1]);
            }
            return;
        }

        for (size_t k = 0; k < numLanes; ++k)
            if (trackers[k] != nullptr)
                for (size_t i = 0; i < count; ++i)
                    folded[k][i] = removeTrackedDc(folded[k][i], coefficients[k], states[k]);
    }

    // Two stages' trackers over their own folded values in one loop, when both track a full pair.
    static void removeDcTogether(TrackerPair& first, std::array<FloatChunk, 2>& firstFolded,
                                 TrackerPair& second, std::array<FloatChunk, 2>& secondFolded,
                                 size_t numLanes, size_t count) noexcept
    {
        if (numLanes != 2 || !first.tracksBoth() || !second.tracksBoth())
        {
            first.removeDc(firstFolded, numLanes, count);
            second.removeDc(secondFolded, numLanes, count);
            return;
        }

        for (size_t i = 0; i < count; ++i)
        {
            firstFolded[0][i] = removeTrackedDc(firstFolded[0][i], first.coefficients[0], first.states[0]);
            firstFolded[1][i] = removeTrackedDc(firstFolded[1][i], first.coefficients[1], first.states[1]);
            secondFolded[0][i] =
                removeTrackedDc(secondFolded[0][i], second.coefficients[0], second.states[0]);
            secondFolded[1][i] =
                removeTrackedDc(secondFolded[1][i], second.coefficients[1], second.states[1]);
        }
    }

private:
    bool tracksBoth() const noexcept { return trackers[0] != nullptr && trackers[1] != nullptr; }

    std::array<OnePoleLP*, 2> trackers{};
    std::array<float, 2> coefficients{};
    std::array<float, 2> states{};
};
} // namespace

Ferrox::Ferrox(DSPContext* rateContext)
    // Trackers start at the sine curve's value for silence, so a new stage maps silence to silence.
    : dcTrackers{{OnePoleLP(rateContext, sineFold(0.0)), OnePoleLP(rateContext, sineFold(0.0))}}
{
    jassert(rateContext != nullptr);
}

Ferrox::~Ferrox() = default;

void Ferrox::prepare(const juce::dsp::ProcessSpec& spec)
{
    // The trackers take their rate from the shared context, not from the ProcessSpec given here.
    juce::ignoreUnused(spec);
    setTrackerCoefficients(dcCutoffHz.load(std::memory_order_relaxed));
}

void Ferrox::setShaperType(int type)
{
    if (type == shaperType)
        return;

    if (type == 1)
        shaper.store(&Ferrox::shapeSine, std::memory_order_release);
    else if (type == 0)
        shaper.store(&Ferrox::shapeCubic, std::memory_order_release);

    shaperType = type;
}

void Ferrox::setDcCutoff(float hz)
{
    dcCutoffHz.store(hz, std::memory_order_relaxed);
    setTrackerCoefficients(hz);
}

void Ferrox::setDrive(float x)
{
    if (x > 1e-4f)
    {
        drive.store(std::fmin(1.0f, x), std::memory_order_relaxed);
        processRoutine.store(&Ferrox::processActive, std::memory_order_release);
    }
    else
    {
        drive.store(0.0f, std::memory_order_relaxed);
        processRoutine.store(&Ferrox::processBypassed, std::memory_order_release);
    }
}

void Ferrox::process(juce::AudioBuffer<double>& buffer)
{
    processChannels(buffer.getArrayOfWritePointers(), 0, buffer.getNumChannels(), buffer.getNumSamples());
}

void Ferrox::processChannels(double* const* channels, int firstChannel, int numChannels, int numSamples)
{
    if (processRoutine.load(std::memory_order_acquire) == &Ferrox::processBypassed)
        return;

    const auto stageDrive = drive.load(std::memory_order_relaxed);

    if (shaper.load(std::memory_order_acquire) == &Ferrox::shapeCubic)
    {
        for (int channel = 0; channel < numChannels; ++channel)
            processCubicBlock(channels[channel], numSamples, stageDrive);
    }
    else
    {
        processSineBlock(channels, firstChannel, numChannels, numSamples, stageDrive);
    }
}

void Ferrox::processCubicBlock(double* samples, int numSamples, float stageDrive) noexcept
{
    SaturationKernels::active().cubicStage(samples, numSamples, static_cast<double>(stageDrive), kMinus4dB,
                                           static_cast<double>(1.0f - stageDrive));
}

void Ferrox::processSineBlock(double* const* channels, int firstChannel, int numChannels, int numSamples,
                              float stageDrive) noexcept
{
    const auto& kernels = SaturationKernels::active();
    const auto driveWide = static_cast<double>(stageDrive);
    const auto dryWide = static_cast<double>(1.0f - stageDrive);
    std::array<FloatChunk, 2> folded;

    for (int groupStart = 0; groupStart < numChannels; groupStart += 2)
    {
        const auto groupSize = static_cast<size_t>(std::min(2, numChannels - groupStart));
        auto* const* group = channels + groupStart;
        TrackerPair trackers(dcTrackers, firstChannel + groupStart, static_cast<int>(groupSize));

        for (int start = 0; start < numSamples; start += chunkSize)
        {
            const int count = std::min(chunkSize, numSamples - start);

            for (size_t k = 0; k < groupSize; ++k)
                kernels.sineFold(group[k] + start, folded[k].data(), count, driveWide);

            trackers.removeDc(folded, groupSize, static_cast<size_t>(count));

            for (size_t k = 0; k < groupSize; ++k)
                kernels.sineBlend(folded[k].data(), group[k] + start, count, kPlus4dB, dryWide);
        }
    }
}

void Ferrox::processSideBySide(Ferrox& first, double* const* firstChannels, Ferrox& second,
                               double* const* secondChannels, int firstChannel, int numChannels,
                               int numSamples)
{
    const auto isActiveSine = [](const Ferrox& stage)
    {
        return stage.processRoutine.load(std::memory_order_acquire) != &Ferrox::processBypassed &&
               stage.shaper.load(std::memory_order_acquire) == &Ferrox::shapeSine;
    };

    if (!isActiveSine(first) || !isActiveSine(second))
    {
        first.processChannels(firstChannels, firstChannel, numChannels, numSamples);
        second.processChannels(secondChannels, firstChannel, numChannels, numSamples);
        return;
    }

    const auto& kernels = SaturationKernels::active();
    const auto firstDrive = first.drive.load(std::memory_order_relaxed);
    const auto secondDrive = second.drive.load(std::memory_order_relaxed);
    std::array<FloatChunk, 2> firstFolded, secondFolded;

    for (int groupStart = 0; groupStart < numChannels; groupStart += 2)
    {
        const auto groupSize = static_cast<size_t>(std::min(2, numChannels - groupStart));
        TrackerPair firstTrackers(first.dcTrackers, firstChannel + groupStart, static_cast<int>(groupSize));
        TrackerPair secondTrackers(second.dcTrackers, firstChannel + groupStart, static_cast<int>(groupSize));

        for (int start = 0; start < numSamples; start += chunkSize)
        {
            const int count = std::min(chunkSize, numSamples - start);

            for (size_t k = 0; k < groupSize; ++k)
            {
                const auto channel = static_cast<size_t>(groupStart) + k;
                kernels.sineFold(firstChannels[channel] + start, firstFolded[k].data(), count,
                                 static_cast<double>(firstDrive));
                kernels.sineFold(secondChannels[channel] + start, secondFolded[k].data(), count,
                                 static_cast<double>(secondDrive));
            }

            TrackerPair::removeDcTogether(firstTrackers, firstFolded, secondTrackers, secondFolded, groupSize,
                                          static_cast<size_t>(count));

            for (size_t k = 0; k < groupSize; ++k)
            {
                const auto channel = static_cast<size_t>(groupStart) + k;
                kernels.sineBlend(firstFolded[k].data(), firstChannels[channel] + start, count, kPlus4dB,
                                  static_cast<double>(1.0f - firstDrive));
                kernels.sineBlend(secondFolded[k].data(), secondChannels[channel] + start, count, kPlus4dB,
                                  static_cast<double>(1.0f - secondDrive));
            }
        }
    }
}

bool Ferrox::isActiveSine() const noexcept
{
    return processRoutine.load(std::memory_order_acquire) != &Ferrox::processBypassed &&
           shaper.load(std::memory_order_acquire) == &Ferrox::shapeSine;
}

bool Ferrox::isActiveCubic() const noexcept
{
    return processRoutine.load(std::memory_order_acquire) != &Ferrox::processBypassed &&
           shaper.load(std::memory_order_acquire) == &Ferrox::shapeCubic;
}

void Ferrox::processActive(Ferrox& stage, double& sample, int channel)
{
    const auto driveNow = stage.drive.load(std::memory_order_relaxed);
    const auto u = static_cast<float>(static_cast<double>(driveNow) * sample);
    const auto shaped = stage.shaper.load(std::memory_order_acquire)(stage, static_cast<double>(u), channel);
    sample = shaped + static_cast<double>(1.0f - driveNow) * sample;
}

void Ferrox::processBypassed(Ferrox&, double&, int) {}

double Ferrox::shapeCubic(Ferrox&, double u, int)
{
    return static_cast<double>(cubicCurve(u));
}

double Ferrox::shapeSine(Ferrox& stage, double u, int channel)
{
    auto e = sineFold(u);

    // Channels beyond the stereo pair have no tracker and keep the curve's DC.
    if (channel == 0 || channel == 1)
    {
        auto& tracker = stage.dcTrackers[static_cast<size_t>(channel)];
        e = removeTrackedDc(e, tracker.coefficient.load(std::memory_order_relaxed), tracker.state);
    }

    return static_cast<double>(kPlus4dB * e);
}

float Ferrox::trackerCoefficient(float cutoffHz, const DSPContext& context)
{
    const auto trackerRate = context.sampleRate / static_cast<double>(static_cast<float>(context.divisor));
    return static_cast<float>(std::exp((static_cast<double>(cutoffHz) * -6.283185307179586) / trackerRate));
}

void Ferrox::setTrackerCoefficients(float cutoffHz)
{
    for (auto& tracker : dcTrackers)
        tracker.coefficient.store(trackerCoefficient(cutoffHz, *tracker.context), std::memory_order_relaxed);
}

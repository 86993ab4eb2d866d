#include "dsp/Ferrox.h"

#include "processor/GlobalKeys.h"

#include <algorithm>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define ZELK_FERROX_SSE2 1
#else
#define ZELK_FERROX_SSE2 0
#endif

std::atomic<float> dcCutoffHz{3.0f};

namespace
{
// One pass of the soft clip 1.5b - 0.5b^3: the square rounded to float, the rest formed in double.
inline float softClip(float b) noexcept
{
    return static_cast<float>((1.0 - static_cast<double>(b * b) / 3.0) *
                              (static_cast<double>(b) * 3.0 * 0.5));
}

// The nested sine fold, all in single precision, cut into its three sines and the arguments between
// them, so that block loops run the plain float arithmetic vectorised and the sine calls back to back
// with exactly the per-sample operations.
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
// SSE2 path's maxpd/minpd) the clamp sends NaN to -1; a NaN sample stays NaN through the dry path.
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

constexpr int chunkSize = 64;
using FloatChunk = std::array<float, chunkSize>;

// The cubic stage over a chunk, pass by pass (input clamp, three soft clips, blend), so that every
// pass is a loop of independent samples: the divider stays busy instead of waiting out each sample's
// chain of dependent steps. The SSE2 paths do the very operations of the scalar ones, lane by lane.
void clampChunk(const double* dry, FloatChunk& clipped, size_t count, double drive) noexcept
{
    size_t i = 0;
#if ZELK_FERROX_SSE2
    const auto driveLanes = _mm_set1_pd(drive);
    const auto clampLanes = [&](__m128d x)
    {
        const auto u = _mm_cvtps_pd(_mm_cvtpd_ps(_mm_mul_pd(driveLanes, x)));
        // maxpd returns its second operand for NaN, like the scalar clamp.
        return _mm_cvtpd_ps(_mm_min_pd(_mm_max_pd(u, _mm_set1_pd(-1.0)), _mm_set1_pd(1.0)));
    };

    for (; i + 4 <= count; i += 4)
    {
        const auto low = clampLanes(_mm_loadu_pd(dry + i));
        const auto high = clampLanes(_mm_loadu_pd(dry + i + 2));
        _mm_storeu_ps(clipped.data() + i, _mm_movelh_ps(low, high));
    }
#endif
    for (; i < count; ++i)
        clipped[i] = clampUnit(static_cast<double>(static_cast<float>(drive * dry[i])));
}

void softClipChunk(FloatChunk& clipped, size_t count) noexcept
{
    size_t i = 0;
#if ZELK_FERROX_SSE2
    const auto softClipLanes = [](__m128 squares, __m128 b)
    {
        const auto factor = _mm_sub_pd(_mm_set1_pd(1.0), _mm_div_pd(_mm_cvtps_pd(squares), _mm_set1_pd(3.0)));
        // b * 3 * 0.5 as one product: both are exact in double for a float b, so the result is the same.
        return _mm_cvtpd_ps(_mm_mul_pd(factor, _mm_mul_pd(_mm_cvtps_pd(b), _mm_set1_pd(1.5))));
    };

    for (; i + 4 <= count; i += 4)
    {
        const auto b = _mm_loadu_ps(clipped.data() + i);
        const auto squares = _mm_mul_ps(b, b);
        const auto low = softClipLanes(squares, b);
        const auto high = softClipLanes(_mm_movehl_ps(squares, squares), _mm_movehl_ps(b, b));
        _mm_storeu_ps(clipped.data() + i, _mm_movelh_ps(low, high));
    }
#endif
    for (; i < count; ++i)
        clipped[i] = softClip(clipped[i]);
}

void blendCubicChunk(const FloatChunk& clipped, double* samples, size_t count, double dryWeight) noexcept
{
    size_t i = 0;
#if ZELK_FERROX_SSE2
    const auto dryLanes = _mm_set1_pd(dryWeight);
    for (; i + 4 <= count; i += 4)
    {
        const auto shaped = _mm_mul_ps(_mm_loadu_ps(clipped.data() + i), _mm_set1_ps(kMinus4dB));
        const auto low = _mm_cvtps_pd(shaped);
        const auto high = _mm_cvtps_pd(_mm_movehl_ps(shaped, shaped));
        _mm_storeu_pd(samples + i, _mm_add_pd(low, _mm_mul_pd(dryLanes, _mm_loadu_pd(samples + i))));
        _mm_storeu_pd(samples + i + 2, _mm_add_pd(high, _mm_mul_pd(dryLanes, _mm_loadu_pd(samples + i + 2))));
    }
#endif
    for (; i < count; ++i)
        samples[i] = static_cast<double>(clipped[i] * kMinus4dB) + dryWeight * samples[i];
}

void applySine(FloatChunk& values, size_t count) noexcept
{
    for (size_t i = 0; i < count; ++i)
        values[i] = sineOf(values[i]);
}

// The first two sines and the third sine's argument, step by step over the whole chunk: the sine calls
// of a step do not depend on each other, so the CPU overlaps them instead of waiting out chained sines.
void foldUpToThirdSine(const double* dry, FloatChunk& folded, size_t count, double drive) noexcept
{
    for (size_t i = 0; i < count; ++i)
        folded[i] = static_cast<float>(drive * dry[i]);
    applySine(folded, count);

    for (size_t i = 0; i < count; ++i)
        folded[i] = secondSineArgument(folded[i]);
    applySine(folded, count);

    for (size_t i = 0; i < count; ++i)
        folded[i] = thirdSineArgument(folded[i]);
}

void blendChunk(const FloatChunk& folded, double* samples, size_t count, double dryWeight) noexcept
{
    for (size_t i = 0; i < count; ++i)
        samples[i] = static_cast<double>(kPlus4dB * folded[i]) + dryWeight * samples[i];
}

// The trackers of up to two adjacent channels, held in locals for one block. Two tracked channels run
// their serial recursions side by side, which hides much of their latency.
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

    // The third sine, the final fold and the DC step in one loop: the trackers' serial recursions
    // advance while the independent sine calls of the next samples are already under way.
    void finishFold(std::array<FloatChunk, 2>& folded, size_t numLanes, size_t count) noexcept
    {
        if (numLanes == 2 && trackers[0] != nullptr && trackers[1] != nullptr)
        {
            for (size_t i = 0; i < count; ++i)
            {
                const auto e0 = finalFold(sineOf(folded[0][i]));
                const auto e1 = finalFold(sineOf(folded[1][i]));
                folded[0][i] = removeTrackedDc(e0, coefficients[0], states[0]);
                folded[1][i] = removeTrackedDc(e1, coefficients[1], states[1]);
            }
            return;
        }

        for (size_t k = 0; k < numLanes; ++k)
        {
            auto& values = folded[k];

            if (trackers[k] == nullptr)
            {
                for (size_t i = 0; i < count; ++i)
                    values[i] = finalFold(sineOf(values[i]));
            }
            else
            {
                for (size_t i = 0; i < count; ++i)
                    values[i] = removeTrackedDc(finalFold(sineOf(values[i])), coefficients[k], states[k]);
            }
        }
    }

private:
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
    // The trackers take their rate from the shared context, not from the spec.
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
    const auto driveWide = static_cast<double>(stageDrive);
    const auto dryWide = static_cast<double>(1.0f - stageDrive);
    FloatChunk clipped;

    for (int start = 0; start < numSamples; start += chunkSize)
    {
        auto* chunk = samples + start;
        const auto count = static_cast<size_t>(std::min(chunkSize, numSamples - start));

        clampChunk(chunk, clipped, count, driveWide);
        for (int pass = 0; pass < 3; ++pass)
            softClipChunk(clipped, count);
        blendCubicChunk(clipped, chunk, count, dryWide);
    }
}

void Ferrox::processSineBlock(double* const* channels, int firstChannel, int numChannels, int numSamples,
                              float stageDrive) noexcept
{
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
            const auto count = static_cast<size_t>(std::min(chunkSize, numSamples - start));

            for (size_t k = 0; k < groupSize; ++k)
                foldUpToThirdSine(group[k] + start, folded[k], count, driveWide);

            trackers.finishFold(folded, groupSize, count);

            for (size_t k = 0; k < groupSize; ++k)
                blendChunk(folded[k], group[k] + start, count, dryWide);
        }
    }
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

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
} // namespace

// Clamped soft clip applied three times, each pass rounded to float. The clamp is written as compares
// so that the block loop vectorises; like fmin/fmax it sends NaN to -1, and a NaN sample stays NaN
// through the dry path either way.
inline float Ferrox::cubicCurve(double u) noexcept
{
    const auto clamped = u > 1.0 ? 1.0 : (u > -1.0 ? u : -1.0);
    return softClip(softClip(softClip(static_cast<float>(clamped)))) * kMinus4dB;
}

// The nested sine fold, all in single precision, in its three sine steps and the final fold so that
// block loops can run each step over a chunk with exactly the per-sample arithmetic.
namespace
{
inline float firstSine(float u) noexcept
{
    return std::sin(u);
}

inline float secondSine(float s) noexcept
{
    auto s8 = s * s;
    s8 = s8 * s;
    s8 = s8 * s;
    s8 = s8 * s;
    s8 = s8 * s;
    s8 = s8 * s;
    s8 = s8 * s;
    return std::sin(std::fabs(s8) + s - 0.1f);
}

inline float thirdSine(float s) noexcept
{
    const auto s4 = ((s * s) * s) * s;
    return std::sin(std::fabs(s4) + s - 0.1f);
}

inline float finalFold(float s) noexcept
{
    return std::fabs(s * s) + s - 0.1f;
}
} // namespace

// The sine curve before its DC step and output scale.
inline float Ferrox::sineFold(double u) noexcept
{
    return finalFold(thirdSine(secondSine(firstSine(static_cast<float>(u)))));
}

// One step of the channel's one-pole tracker, then the curve minus it. Only a non-finite input can
// make the tracker non-finite; it then restarts from 0 instead of silencing the stage for good.
inline float Ferrox::removeTrackedDc(float e, float c, float& z) noexcept
{
    const auto next = static_cast<float>((1.0 - static_cast<double>(c)) * static_cast<double>(e) +
                                         static_cast<double>(c * z));
    z = std::isfinite(next) ? next : 0.0f;
    return e - z;
}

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
    int i = 0;

#if ZELK_FERROX_SSE2
    // Two samples at a time with the very operations of cubicCurve: the same IEEE roundings, lane by lane.
    const auto driveLanes = _mm_set1_pd(driveWide);
    const auto dryLanes = _mm_set1_pd(dryWide);
    const auto one = _mm_set1_pd(1.0);
    const auto minusOne = _mm_set1_pd(-1.0);
    const auto three = _mm_set1_pd(3.0);
    const auto half = _mm_set1_pd(0.5);
    const auto scale = _mm_set1_ps(kMinus4dB);

    const auto softClipLanes = [&](__m128 b)
    {
        const auto square = _mm_cvtps_pd(_mm_mul_ps(b, b));
        const auto wide = _mm_cvtps_pd(b);
        const auto factor = _mm_sub_pd(one, _mm_div_pd(square, three));
        return _mm_cvtpd_ps(_mm_mul_pd(factor, _mm_mul_pd(_mm_mul_pd(wide, three), half)));
    };

    for (; i + 2 <= numSamples; i += 2)
    {
        const auto x = _mm_loadu_pd(samples + i);
        const auto u = _mm_cvtps_pd(_mm_cvtpd_ps(_mm_mul_pd(driveLanes, x)));
        // maxpd returns its second operand for NaN, like the scalar clamp.
        const auto clamped = _mm_min_pd(_mm_max_pd(u, minusOne), one);
        const auto b = softClipLanes(softClipLanes(softClipLanes(_mm_cvtpd_ps(clamped))));
        const auto shaped = _mm_cvtps_pd(_mm_mul_ps(b, scale));
        _mm_storeu_pd(samples + i, _mm_add_pd(shaped, _mm_mul_pd(dryLanes, x)));
    }
#endif

    for (; i < numSamples; ++i)
    {
        const auto x = samples[i];
        const auto u = static_cast<double>(static_cast<float>(driveWide * x));
        samples[i] = static_cast<double>(cubicCurve(u)) + dryWide * x;
    }
}

void Ferrox::processSineBlock(double* const* channels, int firstChannel, int numChannels, int numSamples,
                              float stageDrive) noexcept
{
    const auto driveWide = static_cast<double>(stageDrive);
    const auto dryWide = static_cast<double>(1.0f - stageDrive);
    constexpr int chunkSize = 64;
    constexpr int lanes = 2;
    std::array<std::array<float, chunkSize>, lanes> folded;

    // Channels go in pairs so that the two trackers' serial recursions run side by side.
    for (int groupStart = 0; groupStart < numChannels; groupStart += lanes)
    {
        const int groupSize = std::min(lanes, numChannels - groupStart);
        std::array<OnePoleLP*, lanes> trackers{};
        std::array<float, lanes> coefficients{};
        std::array<float, lanes> states{};

        for (int k = 0; k < groupSize; ++k)
        {
            const int channel = firstChannel + groupStart + k;
            // Channels beyond the stereo pair have no tracker and keep the curve's DC.
            if (channel == 0 || channel == 1)
            {
                auto* tracker = &dcTrackers[static_cast<size_t>(channel)];
                trackers[static_cast<size_t>(k)] = tracker;
                coefficients[static_cast<size_t>(k)] = tracker->coefficient.load(std::memory_order_relaxed);
                states[static_cast<size_t>(k)] = tracker->state;
            }
        }

        const bool bothTracked = groupSize == 2 && trackers[0] != nullptr && trackers[1] != nullptr;

        for (int start = 0; start < numSamples; start += chunkSize)
        {
            const auto count = static_cast<size_t>(std::min(chunkSize, numSamples - start));

            // Each sine step runs over the whole chunk: its calls do not depend on each other, so the
            // CPU overlaps them instead of waiting out three chained sines a sample.
            for (size_t k = 0; k < static_cast<size_t>(groupSize); ++k)
            {
                const auto* chunk = channels[groupStart + static_cast<int>(k)] + start;
                auto& values = folded[k];

                for (size_t i = 0; i < count; ++i)
                    values[i] = firstSine(static_cast<float>(driveWide * chunk[i]));
                for (size_t i = 0; i < count; ++i)
                    values[i] = secondSine(values[i]);
                for (size_t i = 0; i < count; ++i)
                    values[i] = finalFold(thirdSine(values[i]));
            }

            if (bothTracked)
            {
                for (size_t i = 0; i < count; ++i)
                {
                    folded[0][i] = removeTrackedDc(folded[0][i], coefficients[0], states[0]);
                    folded[1][i] = removeTrackedDc(folded[1][i], coefficients[1], states[1]);
                }
            }
            else
            {
                for (size_t k = 0; k < static_cast<size_t>(groupSize); ++k)
                    if (trackers[k] != nullptr)
                        for (size_t i = 0; i < count; ++i)
                            folded[k][i] = removeTrackedDc(folded[k][i], coefficients[k], states[k]);
            }

            for (size_t k = 0; k < static_cast<size_t>(groupSize); ++k)
            {
                auto* chunk = channels[groupStart + static_cast<int>(k)] + start;
                for (size_t i = 0; i < count; ++i)
                    chunk[i] = static_cast<double>(kPlus4dB * folded[k][i]) + dryWide * chunk[i];
            }
        }

        for (size_t k = 0; k < static_cast<size_t>(groupSize); ++k)
            if (trackers[k] != nullptr)
                trackers[k]->state = states[k];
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

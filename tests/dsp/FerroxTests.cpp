/*
 * Checks the Ferrox saturation stage against curve formulas rewritten here in float. It covers the
 * cubic and sine curves at full drive, the dry blend below full drive, the drive threshold and
 * clamp, the DC trackers' coefficients, and exact agreement between block and per-sample
 * processing. Each check builds a DSPContext and a stage through StageFixture, then drives it
 * through process, either one sample on a chosen channel or a whole buffer. Tracker state on
 * channels 0 and 1 persists between calls, so curve comparisons use channel 2 where they must
 * avoid it, and the block check runs two identically set stages side by side.
 */
#include "dsp/Ferrox.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace
{
// Reference curves written straight from the formulas, in float where the sound is defined in float.
float minus4dB()
{
    // 10^(-0.2) is -4 dB in amplitude; it is computed in double and rounded once to float so it
    // can be compared exactly with the stage's float output.
    return static_cast<float>(std::pow(10.0, -0.2));
}
float plus4dB()
{
    return static_cast<float>(std::pow(10.0, 0.2));
}

float referenceCubic(double u)
{
    // Inputs beyond ±1 clamp to ±1 before shaping, so every |u| >= 1 gives the same ceiling; e.g.
    // u = 100 becomes b = 1, each pass maps 1 to (1 - 1/3) × 1.5 = 1, and the result is exactly
    // minus4dB().
    auto b = static_cast<float>(std::min(1.0, std::max(-1.0, u)));
    for (int pass = 0; pass < 3; ++pass)
    {
        const float square = b * b;
        // One pass of 1.5b - 0.5b^3 written as (1 - b²/3)·1.5b, with the square taken in float and
        // the rest in double then rounded back to float; the exact comparisons below depend on
        // these rounding points.
        b = static_cast<float>((1.0 - static_cast<double>(square) / 3.0) * (static_cast<double>(b) * 1.5));
    }
    return b * minus4dB();
}

float power(float s, int exponent)
{
    // Repeated float multiplication with a rounding after each step, so power(s, 8) is s times
    // itself seven more times; an exponent below 2 returns s unchanged.
    float p = s;
    for (int k = 1; k < exponent; ++k)
        p = p * s;
    return p;
}

// The sine curve before its DC step and output scale.
float referenceSineFold(double u)
{
    const float tenth = 0.1f;
    float s = sinf(static_cast<float>(u));
    s = sinf((std::abs(power(s, 8)) + s) - tenth);
    s = sinf((std::abs(power(s, 4)) + s) - tenth);
    return (std::abs(s * s) + s) - tenth;
}

float referenceTrackerCoefficient(double cutoffHz, double sampleRate)
{
    // One-pole coefficient exp(-2π fc / fs); e.g. 20 Hz at 48000 Hz gives exp(-0.0026180) ≈
    // 0.997385, matching the table further down.
    return static_cast<float>(std::exp(-2.0 * 3.14159265358979323846 * cutoffHz / sampleRate));
}

double processOne(Ferrox& stage, double x, int channel)
{
    // process takes the sample by reference and overwrites it, so the local copy x holds the
    // stage's output once it returns.
    stage.process(x, channel);
    return x;
}

struct StageFixture
{
    // The stage is given the context's address, so context is declared before stage and is
    // destroyed after it.
    explicit StageFixture(double rate = 48000.0)
    {
        context.setSampleRate(rate);
        stage = std::make_unique<Ferrox>(&context);
    }

    DSPContext context;
    std::unique_ptr<Ferrox> stage;
};

// Covers zero, tiny values of both signs, the region inside ±1, exactly ±1, just past 1, and large
// magnitudes where the cubic clamps.
const std::vector<double> curveInputs{0.0,   1e-6, -1e-6, 1e-3, -1e-3, 0.05, -0.05, 0.1,   -0.1,  0.25,
                                      -0.25, 0.5,  -0.5,  0.75, -0.75, 0.9,  -0.9,  1.0,   -1.0,  1.0001,
                                      -1.5,  2.0,  -2.0,  3.7,  -3.7,  10.0, -10.0, 100.0, -100.0};
} // namespace

TEST(FerroxCurves, OutputScalesAreFourDecibelsInSinglePrecision)
{
    // 10^(-0.2) and 10^(0.2) rounded to the nearest float.
    EXPECT_EQ(kMinus4dB, 0.63095737f);
    EXPECT_EQ(kPlus4dB, 1.5848932f);
}

// At full drive the dry weight is zero, so a stage outputs its curve alone.
TEST(FerroxCurves, CubicAtFullDriveMatchesTheCurveFormula)
{
    StageFixture f;
    f.stage->setShaperType(0);
    f.stage->setDrive(1.0f);

    // The cubic output must match the bare curve on tracked channels 0 and 1 as well as on channel
    // 2, so no DC step is subtracted for this type.
    for (const auto u : curveInputs)
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_EQ(processOne(*f.stage, u, channel), static_cast<double>(referenceCubic(u)))
                << "u = " << u << ", channel " << channel;
}

TEST(FerroxCurves, CubicSaturatesAtMinus4dBAndHasTheSoftClipSlope)
{
    StageFixture f;
    // No shaper type is set, so these expectations rely on a new stage starting on the cubic
    // curve.
    f.stage->setDrive(1.0f);

    // The float value of minus4dB(): a clamped input gives b = 1, so the output is 1 × 10^(-0.2).
    const float ceiling = 0.630957365f;
    for (const auto u : {1.0, 1.25, 2.0, 50.0})
    {
        EXPECT_EQ(processOne(*f.stage, u, 0), static_cast<double>(ceiling));
        EXPECT_EQ(processOne(*f.stage, -u, 0), -static_cast<double>(ceiling));
    }

    // Three passes of 1.5b - 0.5b^3 give a slope of 1.5^3 at the origin, scaled by -4 dB.
    EXPECT_NEAR(processOne(*f.stage, 1e-5, 0) / 1e-5, 3.375 * 0.630957344480193, 1e-4);
}

TEST(FerroxCurves, CubicCurveIsOdd)
{
    StageFixture f;
    f.stage->setDrive(1.0f);

    for (int i = 0; i <= 4000; ++i)
    {
        // 4001 points from -2 to 2 in steps of 0.001, crossing the clamp at ±1; equality is exact,
        // so sign must be handled symmetrically at every rounding step.
        const double u = -2.0 + i * 0.001;
        EXPECT_EQ(processOne(*f.stage, -u, 0), -processOne(*f.stage, u, 0)) << "u = " << u;
    }
}

// An unprepared stage's trackers have coefficient 1 and hold the silence value, so on channels 0 and 1
// the sine stage outputs the curve minus its value for silence; beyond them it keeps the curve's DC.
TEST(FerroxCurves, SineAtFullDriveMatchesTheCurveFormula)
{
    StageFixture f;
    f.stage->setShaperType(1);
    f.stage->setDrive(1.0f);
    const float silenceValue = referenceSineFold(0.0);

    for (const auto u : curveInputs)
    {
        const float fold = referenceSineFold(u);
        for (int channel = 0; channel < 2; ++channel)
            EXPECT_EQ(processOne(*f.stage, u, channel),
                      static_cast<double>(plus4dB() * (fold - silenceValue)))
                << "u = " << u << ", channel " << channel;

        EXPECT_EQ(processOne(*f.stage, u, 2), static_cast<double>(plus4dB() * fold)) << "u = " << u;
    }

    EXPECT_NEAR(silenceValue, -0.259, 1e-3);
}

TEST(FerroxCurves, ActiveStageBlendsCurveWithDrySample)
{
    for (const int type : {0, 1})
        for (const float drive : {0.023f, 0.1f, 0.5f})
        {
            StageFixture f;
            f.stage->setShaperType(type);
            f.stage->setDrive(drive);

            for (const double x : {0.3, -0.7, 1.9})
            {
                // The curve input is expected to be drive·x rounded to float; e.g. drive 0.5 and x
                // = 1.9 give u = 0.95, and the output is curve(0.95) + 0.5 × 1.9.
                const auto u = static_cast<double>(static_cast<float>(static_cast<double>(drive) * x));
                const auto curve = type == 0 ? static_cast<double>(referenceCubic(u))
                                             : static_cast<double>(plus4dB() * referenceSineFold(u));
                // Channel 2 is used so no tracker offset enters; the dry weight is 1 - drive
                // formed in float, multiplied by the unrounded double sample.
                EXPECT_EQ(processOne(*f.stage, x, 2), curve + static_cast<double>(1.0f - drive) * x)
                    << "type " << type << ", drive " << drive << ", x " << x;
            }
        }
}

struct DriveCase
{
    // requested is the value passed to setDrive, active says whether process should change the
    // sample, and drive is what getDrive must then report.
    float requested;
    bool active;
    float drive;
};

class FerroxDrive : public ::testing::TestWithParam<DriveCase>
{
};

TEST_P(FerroxDrive, ThresholdBypassesAndClampAtOne)
{
    const auto [requested, active, expectedDrive] = GetParam();
    StageFixture f;
    f.stage->setShaperType(1);
    f.stage->setDrive(requested);

    EXPECT_EQ(f.stage->getDrive(), expectedDrive);

    const double x = 0.4321;
    // Read before processing, so a bypassed stage is shown to leave channel 0's tracker untouched
    // as well as the sample.
    const float trackerBefore = f.stage->getDcTracker(0).state;
    const double y = processOne(*f.stage, x, 0);

    if (active)
        EXPECT_NE(y, x);
    else
    {
        EXPECT_EQ(y, x);
        EXPECT_EQ(f.stage->getDcTracker(0).state, trackerBefore);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ferrox, FerroxDrive,
    ::testing::Values(DriveCase{1e-4f, false, 0.0f},
                      DriveCase{std::nextafter(1e-4f, 1.0f), true, std::nextafter(1e-4f, 1.0f)},
                      DriveCase{0.0f, false, 0.0f}, DriveCase{-0.5f, false, 0.0f},
                      DriveCase{0.3f, true, 0.3f}, DriveCase{1.0f, true, 1.0f}, DriveCase{3.0f, true, 1.0f}));

TEST(FerroxShaperType, UnknownTypeKeepsTheCurrentCurve)
{
    StageFixture f;
    f.stage->setDrive(1.0f);
    const double u = 0.5;
    const double cubic = static_cast<double>(referenceCubic(u));
    const double sine = static_cast<double>(plus4dB() * referenceSineFold(u));

    f.stage->setShaperType(1);
    // An out-of-range type is stored and reported by getShaperType, yet the stage keeps shaping
    // with the sine curve chosen before it; setting 0 afterwards selects the cubic.
    f.stage->setShaperType(5);
    EXPECT_EQ(f.stage->getShaperType(), 5);
    EXPECT_EQ(processOne(*f.stage, u, 2), sine);

    f.stage->setShaperType(0);
    EXPECT_EQ(f.stage->getShaperType(), 0);
    EXPECT_EQ(processOne(*f.stage, u, 2), cubic);
}

struct TrackerCase
{
    double rate;
    float cutoffHz;
    float expected; // worked out separately from exp(-2 pi fc / fs)
};

class FerroxTracker : public ::testing::TestWithParam<TrackerCase>
{
};

TEST_P(FerroxTracker, CoefficientFollowsCutoffAndContextRate)
{
    const auto [rate, cutoffHz, expected] = GetParam();
    StageFixture f(rate);
    f.stage->setDcCutoff(cutoffHz);

    for (int channel = 0; channel < 2; ++channel)
    {
        // setDcCutoff alone, without prepare, must set both trackers from the context's rate; the
        // exact check pins the formula and its rounding, the near check ties it to the worked
        // values.
        EXPECT_EQ(f.stage->getDcTracker(channel).coefficient.load(),
                  referenceTrackerCoefficient(cutoffHz, rate));
        EXPECT_NEAR(f.stage->getDcTracker(channel).coefficient.load(), expected, 1e-8f);
    }

    // prepare starts from the cut-off that any stage set last.
    StageFixture other(rate);
    other.stage->prepare({rate, 512, 2});
    // This stage never had setDcCutoff called, so the matching coefficient shows the cut-off lives
    // in state shared by all stages; the check depends on f having set it just before.
    EXPECT_EQ(other.stage->getDcTracker(1).coefficient.load(), referenceTrackerCoefficient(cutoffHz, rate));
}

INSTANTIATE_TEST_SUITE_P(
    Ferrox, FerroxTracker,
    ::testing::Values(TrackerCase{44100.0, 20.0f, 0.997154534f}, TrackerCase{44100.0, 11.0f, 0.998434007f},
                      TrackerCase{44100.0, 3.0f, 0.999572635f}, TrackerCase{48000.0, 20.0f, 0.997385442f},
                      TrackerCase{48000.0, 11.0f, 0.998561144f}, TrackerCase{48000.0, 3.0f, 0.999607384f}));

TEST(DSPContextRate, OnlyPositiveRatesAreTaken)
{
    DSPContext context;
    // A new context starts at 44100 Hz with divisor 1; zero and negative rates are ignored and the
    // previous rate stays.
    EXPECT_EQ(context.sampleRate, 44100.0);
    EXPECT_EQ(context.divisor, 1u);

    context.setSampleRate(96000.0);
    EXPECT_EQ(context.sampleRate, 96000.0);
    context.setSampleRate(0.0);
    EXPECT_EQ(context.sampleRate, 96000.0);
    context.setSampleRate(-44100.0);
    EXPECT_EQ(context.sampleRate, 96000.0);
}

class FerroxSilence : public ::testing::TestWithParam<double>
{
};

TEST_P(FerroxSilence, NewSineStageMapsSilenceToSilenceOnBothChannels)
{
    const double rate = GetParam();

    for (const float cutoffHz : {3.0f, 11.0f, 20.0f})
        for (const float drive : {0.023f, 0.1f, 1.0f})
        {
            StageFixture f(rate);
            f.stage->prepare({rate, 512, 2});
            f.stage->setShaperType(1);
            f.stage->setDcCutoff(cutoffHz);
            f.stage->setDrive(drive);

            juce::AudioBuffer<double> buffer(2, 4096);
            buffer.clear();
            // 4096 zero samples through the block path, then 100 through the per-sample path:
            // exact zeros require the trackers to sit on the curve's silence value, so the
            // subtraction cancels with no decay to wait for.
            f.stage->process(buffer);

            for (int channel = 0; channel < 2; ++channel)
            {
                EXPECT_EQ(buffer.getMagnitude(channel, 0, buffer.getNumSamples()), 0.0)
                    << "block path, channel " << channel << ", " << cutoffHz << " Hz, drive " << drive;

                for (int i = 0; i < 100; ++i)
                    ASSERT_EQ(processOne(*f.stage, 0.0, channel), 0.0) << "sample path, channel " << channel;
            }
        }
}

INSTANTIATE_TEST_SUITE_P(Ferrox, FerroxSilence,
                         ::testing::Values(22050.0, 44100.0, 48000.0, 96000.0, 192000.0));

// The block loop must give exactly what the per-sample routine gives, on every channel and curve.
TEST(FerroxBlock, BlockProcessingEqualsSampleBySampleProcessing)
{
    // Fixed seed, so any failure repeats with the same noise.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> noise(-1.5, 1.5);
    // Not whole numbers of the block loops' chunks and lanes, so that every remainder path runs.
    for (const int blockSize : {257, 70})
        for (const int channels : {1, 2, 3})
            for (const int type : {0, 1})
                for (const float drive : {0.0f, 0.025f, 0.7f, 1.0f})
                {
                    // One stage gets each block through process(buffer), the other the same
                    // samples one at a time; trackers carry state across the four blocks, so any
                    // divergence between the paths shows up.
                    StageFixture blockStage, sampleStage;
                    for (auto* stage : {blockStage.stage.get(), sampleStage.stage.get()})
                    {
                        stage->prepare({48000.0, static_cast<juce::uint32>(blockSize),
                                        static_cast<juce::uint32>(channels)});
                        stage->setShaperType(type);
                        stage->setDcCutoff(20.0f);
                        stage->setDrive(drive);
                    }

                    juce::AudioBuffer<double> buffer(channels, blockSize);
                    for (int block = 0; block < 4; ++block)
                    {
                        // With 3 channels, channel 2 has no tracker, so the tracked and untracked
                        // paths are both compared.
                        for (int channel = 0; channel < channels; ++channel)
                            for (int i = 0; i < blockSize; ++i)
                                buffer.setSample(channel, i, noise(rng));

                        // Copied before the block stage runs in place, so both stages receive the
                        // same input.
                        juce::AudioBuffer<double> expected(buffer);
                        for (int channel = 0; channel < channels; ++channel)
                            for (int i = 0; i < blockSize; ++i)
                                sampleStage.stage->process(expected.getWritePointer(channel)[i], channel);

                        blockStage.stage->process(buffer);

                        for (int channel = 0; channel < channels; ++channel)
                            for (int i = 0; i < blockSize; ++i)
                                ASSERT_EQ(buffer.getSample(channel, i), expected.getSample(channel, i))
                                    << channels << " channels, type " << type << ", drive " << drive
                                    << ", channel " << channel << ", sample " << i;
                    }
                }
}

// A single non-finite sample may not leave the DC tracker poisoned: the stage recovers to silence.
TEST(FerroxBlock, NonFiniteSampleDoesNotSilenceTheStageForGood)
{
    const double badSamples[] = {std::numeric_limits<double>::quiet_NaN(),
                                 std::numeric_limits<double>::infinity(),
                                 -std::numeric_limits<double>::infinity()};

    for (const auto bad : badSamples)
    {
        StageFixture f;
        f.stage->prepare({48000.0, 512, 2});
        f.stage->setShaperType(1);
        f.stage->setDcCutoff(20.0f);
        f.stage->setDrive(0.1f);

        // A normal sample first moves the tracker off its resting value, then the non-finite one
        // passes through it.
        processOne(*f.stage, 0.5, 0);
        processOne(*f.stage, bad, 0);

        // One second of silence at 48000 Hz after a single 0.25 sample, long enough for the
        // tracker to settle.
        juce::AudioBuffer<double> buffer(1, 48000);
        buffer.clear();
        buffer.setSample(0, 0, 0.25);
        f.stage->process(buffer);

        for (int i = 0; i < buffer.getNumSamples(); ++i)
            ASSERT_TRUE(std::isfinite(buffer.getSample(0, i))) << "sample " << i << " after " << bad;

        // Settled into the float tracker's dead band: within 2^-25 / (1 - c) of its resting value, +4 dB.
        const double c = static_cast<double>(referenceTrackerCoefficient(20.0, 48000.0));
        EXPECT_LT(std::abs(buffer.getSample(0, buffer.getNumSamples() - 1)),
                  static_cast<double>(plus4dB()) * std::ldexp(1.0, -25) / (1.0 - c));
    }
}

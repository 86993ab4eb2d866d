/*
 * Checks BandModel<double> against the closed-form response of a bilinear state-variable filter,
 * and its block paths against its own per-sample processing. Most tests set mode, frequency and Q
 * before prepare, then set dry gain, drift percent and drift scale. The drift scale acts as the
 * filter amount, which steps at once or, after setUseRamp(true), glides over 11025 processSample
 * calls. AmountProbe reads that amount directly as the output of a DC-fed low shelf.
 * ScopedRandomSequence pins the random drift draws, and process, processInSeries and processEach
 * are compared with per-sample runs of identically built models.
 */
#include "dsp/BandModel.h"

#include "ScopedRandomSequence.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace
{
using Model = BandModel<double>;
using Complex = std::complex<double>;

constexpr double pi = 3.141592653589793;

// One channel with a 512-sample maximum block, although the response test then processes a single
// 65536-sample buffer.
juce::dsp::ProcessSpec monoSpec(double rate)
{
    return {rate, 512, 1};
}

// Response of the bilinear state-variable filter, from its analogue prototype: with the frequency
// pre-warped by g = tan(pi f0 / fs), s = (z - 1) / ((z + 1) g), and the high-, band- and low-pass
// outputs are s^2 / D, s / D and 1 / D with D = s^2 + s / Q + 1.
struct SvfResponse
{
    Complex hp, bp, lp;
};

// At f = f0 the pre-warping makes (z - 1) / (z + 1) = j g, so s = j and D = j / Q. The band-pass
// output is then exactly Q, and the high- and low-pass outputs are jQ and -jQ.
SvfResponse svfResponse(double f0, double q, double rate, double f)
{
    const double g = std::tan(pi * f0 / rate);
    const Complex z = std::polar(1.0, 2.0 * pi * f / rate);
    const Complex s = (z - 1.0) / ((z + 1.0) * g);
    const Complex d = s * s + s / q + 1.0;
    return {s * s / d, s / d, 1.0 / d};
}

struct ResponseCase
{
    const char* name;
    int mode;
    double frequency;
    double q;
    double amount;
    double dryGain;
    double rate;
    double soundingFrequency; // where the filter ends up (held below half the rate)
};

// Lets gtest print a case by its name instead of its raw bytes.
void PrintTo(const ResponseCase& c, std::ostream* os)
{
    *os << c.name;
}

// Maps mode to output: 1 is the scaled high-pass, 2 and 3 are shelves that add the scaled low- or
// high-pass over Q to the dry gain, and any other mode is a peak. For a cut, the peak divides by
// 3Q instead of Q. At f0, where band-pass equals Q, PeakBoost44k gives 1 + 1.021 = 2.021 and
// PeakCut48k gives 1 - 1.471 / 3 ≈ 0.510.
Complex expectedResponse(const ResponseCase& c, double f)
{
    const auto r = svfResponse(c.soundingFrequency, c.q, c.rate, f);
    switch (c.mode)
    {
    case 1:
        return c.amount * r.hp;
    case 2:
        // At DC the low-pass is 1, so LowShelfBoost48k settles at 1 + 0.042 / 0.159 ≈ 1.264.
        return c.amount * r.lp / c.q + c.dryGain;
    case 3:
        return c.amount * r.hp / c.q + c.dryGain;
    default:
        return c.dryGain + c.amount * r.bp / (c.amount >= 0.0 ? c.q : 3.0 * c.q);
    }
}

class BandModelResponse : public ::testing::TestWithParam<ResponseCase>
{
};

TEST_P(BandModelResponse, MatchesTheBilinearStateVariableFilter)
{
    const auto& c = GetParam();
    Model model("Test");
    model.setMode(c.mode);
    model.setFrequency(c.frequency);
    model.setQ(c.q);
    model.prepare(monoSpec(c.rate));
    model.setDryGain(c.dryGain);
    // Zero drift keeps the amount exactly at the scale, so the response is deterministic.
    model.setDriftPercent(0.0);
    model.setDriftScale(c.amount);

    // 65536 samples let even the 13.59 Hz high-pass decay to far below the 1e-9 tolerance before
    // the buffer ends.
    constexpr int length = 1 << 16;
    juce::AudioBuffer<double> impulse(1, length);
    impulse.clear();
    impulse.setSample(0, 0, 1.0);
    model.process(impulse);

    // 20 Hz and 0.45 of the rate are always probed; multiples of the sounding frequency are added
    // only while they stay below half the rate.
    std::vector<double> probes{20.0, 0.45 * c.rate};
    for (const double factor : {0.25, 0.5, 1.0, 2.0, 4.0})
        if (c.soundingFrequency * factor < 0.5 * c.rate)
            probes.push_back(c.soundingFrequency * factor);

    for (const double f : probes)
    {
        Complex measured;
        for (int n = 0; n < length; ++n)
            measured += impulse.getSample(0, n) * std::polar(1.0, -2.0 * pi * f * n / c.rate);

        const Complex expected = expectedResponse(c, f);
        // Relative tolerance for large responses and absolute tolerance for responses below 1.
        EXPECT_LT(std::abs(measured - expected), 1e-9 * std::max(1.0, std::abs(expected)))
            << "at " << f << " Hz: measured " << measured << ", expected " << expected;
    }
}

// Settings from the bands' and transformers' tables, at the rates the models run at.
INSTANTIATE_TEST_SUITE_P(
    Modes, BandModelResponse,
    ::testing::Values(
        ResponseCase{"PeakBoost44k", 5, 1000.0, 0.71, 1.021, 1.0, 44100.0, 1000.0},
        ResponseCase{"PeakCut48k", 5, 1000.0, 0.354, -1.471, 1.0, 48000.0, 1000.0},
        ResponseCase{"PeakBoost96k", 5, 12500.0, 0.7006, 1.06, 1.0, 96000.0, 12500.0},
        ResponseCase{"PeakCut192k", 5, 100.0, 0.3365, -0.598, 1.0, 192000.0, 100.0},
        ResponseCase{"PeakHighQ32k", 5, 5000.0, 2.2, 0.984, 1.0, 32000.0, 5000.0},
        ResponseCase{"UnknownModeIsPeak", 7, 3000.0, 1.0, -0.5, 1.0, 44100.0, 3000.0},
        ResponseCase{"LowShelfBoost48k", 2, 1115.05, 0.159, 0.042, 1.0, 48000.0, 1115.05},
        ResponseCase{"LowShelfCut96k", 2, 2355.302, 0.0652, -0.0142, 1.0, 96000.0, 2355.302},
        ResponseCase{"HighShelfBoost88k", 3, 150.0, 0.0731, 0.197, 0.5216, 88200.0, 150.0},
        ResponseCase{"HighShelfCut192k", 3, 550.0, 0.18, -0.011, 0.9583, 192000.0, 550.0},
        ResponseCase{"HighPass48k", 1, 13.59, 0.44, 1.0, 1.0, 48000.0, 13.59},
        ResponseCase{"HighPass88k", 1, 22.99, 0.575, 1.0, 1.0, 88200.0, 22.99},
        ResponseCase{"ShelfAboveNyquistHeldBelow", 2, 39878.01, 0.08, 0.0078, 1.0, 44100.0, 0.49 * 44100.0},
        ResponseCase{"PeakAtNyquistHeldBelow", 5, 16000.0, 0.5, 1.0, 1.0, 32000.0, 0.49 * 32000.0}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// The drift percent is nonzero, yet a scale of zero must remove the filter entirely. ASSERT_EQ
// demands bit-for-bit equality with the input, not just closeness.
TEST(BandModel, ZeroAmountPassesTheInputUnchanged)
{
    Model model("LBand");
    model.prepare(monoSpec(96000.0));
    model.setFrequency(200.0);
    model.setQ(0.5);
    model.updateCoefficients();
    model.setDriftPercent(1.8);
    model.setDriftScale(0.0);

    juce::Random random(7);
    juce::AudioBuffer<double> buffer(1, 2048);
    std::vector<double> input;
    for (int i = 0; i < 2048; ++i)
    {
        input.push_back(random.nextDouble() * 2.0 - 1.0);
        buffer.setSample(0, i, input.back());
    }
    model.process(buffer);
    for (int i = 0; i < 2048; ++i)
        ASSERT_EQ(buffer.getSample(0, i), input[static_cast<size_t>(i)]);
}

TEST(BandModel, GainDecibelsToDryGain)
{
    Model model("HBand");
    const std::pair<double, double> cases[] = {
        {0.0, 1.0}, {-100.0, 0.0}, {-120.0, 0.0}, {-99.9, std::pow(10.0, -99.9 / 20.0)}, {-5.65, 0.5218}};
    for (const auto& [decibels, expected] : cases)
    {
        model.setGainDecibels(decibels);
        EXPECT_NEAR(model.getDryGain(), expected, 1e-4 * std::max(expected, 1e-4)) << decibels << " dB";
    }
}

// Feeds DC through a low shelf that settles within a few samples and has no dry part, so each output
// sample equals the amount the model applies at that moment.
class AmountProbe
{
public:
    // The -100 dB gain makes the dry gain 0, and at DC the mode-2 output is amount * 1 / Q. With Q
    // = 1, each output sample is therefore exactly the amount in force.
    explicit AmountProbe(double rate, int numChannels = 1) : model("Probe")
    {
        model.setMode(2);
        model.setFrequency(0.2 * rate);
        model.setQ(1.0);
        model.prepare({rate, 512, static_cast<juce::uint32>(numChannels)});
        model.setGainDecibels(-100.0);
        model.setDriftPercent(0.0);
        model.setDriftScale(1.0);
        for (int i = 0; i < Model::rampLength + 300; ++i) // the glide from 0 to 1 after construction
            model.processSample(0, 1.0);
    }

    // Feeds one DC sample through channel 0 and returns the amount applied to it.
    double next() { return model.processSample(0, 1.0); }

    Model model;
};

struct GlideCase
{
    double rate;
    int callsToTarget;
};

void PrintTo(const GlideCase& c, std::ostream* os)
{
    *os << c.rate << " Hz";
}

class BandModelGlide : public ::testing::TestWithParam<GlideCase>
{
};

TEST_P(BandModelGlide, TakesElevenThousandTwentyFiveStepsAtAnyRate)
{
    const auto [rate, callsToTarget] = GetParam();
    AmountProbe probe(rate);
    probe.model.setUseRamp(true);
    probe.model.setDriftScale(2.0); // glides from 1 to 2

    // Each call advances the glide by max(1, int(rate * 1e-5)) of 11025 steps. At 44100 or 192000
    // that is 1, giving 11025 calls; at 250000 it is 2, giving ceil(11025 / 2) = 5513; at 384000
    // it is 3, giving 3675.
    const int step = std::max(1, static_cast<int>(rate * 1e-5));
    for (int call = 1; call < callsToTarget; ++call)
    {
        const double expected = 1.0 + static_cast<double>(call * step) / 11025.0;
        const double applied = probe.next();
        ASSERT_NEAR(applied, expected, 1e-9) << "call " << call;
        // The value must not reach the target early, for example through rounding up on the last
        // steps.
        ASSERT_LT(applied, 2.0 - 1e-6) << "call " << call;
    }
    // The value lands exactly on the target and then stays there.
    EXPECT_NEAR(probe.next(), 2.0, 1e-12);
    EXPECT_NEAR(probe.next(), 2.0, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Rates, BandModelGlide,
                         ::testing::Values(GlideCase{44100.0, 11025}, GlideCase{192000.0, 11025},
                                           GlideCase{250000.0, 5513}, GlideCase{384000.0, 3675}));

TEST(BandModel, StereoGlideLastsHalfTheStepsInFrames)
{
    // The glide advances once per sample and channel; a block runs channel 0, then channel 1.
    AmountProbe probe(44100.0, 2);
    probe.model.setUseRamp(true);
    probe.model.setDriftScale(2.0);

    juce::AudioBuffer<double> block(2, 512);
    for (int blockIndex = 0; blockIndex < 11; ++blockIndex)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                block.setSample(c, i, 1.0);
        probe.model.process(block);
    }
    // Call 11025 is the 11th block's channel 1, sample 11025 - 10 * 1024 - 512 - 1 = 272.
    EXPECT_NEAR(block.getSample(1, 271), 1.0 + 11024.0 / 11025.0, 1e-9);
    EXPECT_NEAR(block.getSample(1, 272), 2.0, 1e-12);
    // Channel 0's last sample in block 11 is call 10 * 1024 + 512 = 10752.
    EXPECT_NEAR(block.getSample(0, 511), 1.0 + 10752.0 / 11025.0, 1e-9);
}

struct RedrawCase
{
    const char* name;
    std::vector<double> amountsDrawn; // new amounts set at once in the middle of a glide
    double finalTarget;
    int callsToTarget;
};

void PrintTo(const RedrawCase& c, std::ostream* os)
{
    *os << c.name;
}

class BandModelRedraw : public ::testing::TestWithParam<RedrawCase>
{
};

TEST_P(BandModelRedraw, NewTargetRestartsTheGlideFromWhereItStands)
{
    const auto& c = GetParam();
    AmountProbe probe(48000.0);
    probe.model.setUseRamp(true);
    probe.model.setDriftScale(2.0); // glide 1 -> 2

    for (int call = 1; call <= 5000; ++call)
        probe.next();
    for (const double amount : c.amountsDrawn)
        probe.model.setDriftScale(amount);

    // The applied value after 5000 of the 11025 steps from 1 to 2, about 1.4535.
    const double from = 1.0 + 5000.0 / 11025.0;
    double applied = 0.0;
    // Runs to one call before the expected arrival. SameTargetKeepsGliding arrives on the original
    // schedule; the other cases need a full 11025 calls counted from call 5001.
    for (int call = 5001; call < c.callsToTarget; ++call)
        applied = probe.next();
    // Just before arrival the value must be closer to the target than it was at the draw, yet not
    // already on it.
    EXPECT_LT(std::abs(applied - c.finalTarget), std::abs(from - c.finalTarget));
    EXPECT_GT(std::abs(applied - c.finalTarget), 1e-6);
    EXPECT_NEAR(probe.next(), c.finalTarget, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Draws, BandModelRedraw,
                         ::testing::Values(RedrawCase{"SameTargetKeepsGliding", {2.0}, 2.0, 11025},
                                           RedrawCase{"NewTargetRestarts", {3.0}, 3.0, 5000 + 11025},
                                           RedrawCase{"AwayAndBackRestarts", {3.0, 2.0}, 2.0, 5000 + 11025},
                                           RedrawCase{"DownwardsRestarts", {0.5}, 0.5, 5000 + 11025}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST(BandModel, SteppedAmountJumpsAtTheDraw)
{
    AmountProbe probe(48000.0);
    EXPECT_NEAR(probe.next(), 1.0, 1e-12);
    probe.model.setDriftScale(-0.75);
    EXPECT_NEAR(probe.next(), -0.75, 1e-12);
}

TEST(BandModel, RandomDriftIsAFractionOfThePercent)
{
    const std::pair<int, double> cases[] = {
        {0, 0.0}, {1, 2.4e-6}, {5000, 0.012}, {9999, 0.023997600000000002}};
    for (const auto& [r, expected] : cases)
    {
        const ScopedRandomSequence sequence({r});
        EXPECT_NEAR(RandomDrift(2.4), expected, 1e-15) << "r = " << r;
    }
}

TEST(BandModel, RandomDriftStaysBelowThePercentWithTheSystemGenerator)
{
    double smallest = 1.0;
    double largest = 0.0;
    for (int i = 0; i < 20000; ++i)
    {
        const double drift = RandomDrift(1.6);
        smallest = std::min(smallest, drift);
        largest = std::max(largest, drift);
    }
    EXPECT_GE(smallest, 0.0);
    EXPECT_LT(largest, 0.016);
    EXPECT_GT(largest, 0.015); // the whole range is used, not only 0
}

TEST(BandModel, DriftFactorStaysWithinOneAndOnePlusThePercent)
{
    for (const double amount : {1.021, -1.471})
    {
        AmountProbe probe(96000.0);
        probe.model.setDriftPercent(2.4);
        probe.model.setDriftScale(amount);

        double smallest = 2.0;
        double largest = 0.0;
        for (int draw = 0; draw < 3000; ++draw)
        {
            // Passing the model's own timer id makes each call draw a new drift.
            probe.model.timerCallback(probe.model.getTimerId());
            // The probe's output is the applied amount, so dividing by the set amount isolates the
            // drift factor.
            const double factor = probe.next() / amount;
            smallest = std::min(smallest, factor);
            largest = std::max(largest, factor);
        }
        EXPECT_GE(smallest, 1.0 - 1e-12) << amount;
        EXPECT_LT(largest, 1.024) << amount;
        EXPECT_GT(largest, 1.02) << amount;
    }
}

TEST(BandModel, GlideTakesTheFirstDrawAndTheStepTheSecond)
{
    AmountProbe probe(44100.0);
    probe.model.setDriftPercent(2.0);
    {
        const ScopedRandomSequence sequence({2500, 7500});
        probe.model.timerCallback(probe.model.getTimerId());
    }
    EXPECT_NEAR(probe.next(), 1.015, 1e-12); // stepped: second draw, 1 + 0.75 * 2 %

    probe.model.setUseRamp(true);
    // A full glide length of calls, so the next call reads the settled glide target.
    for (int call = 0; call < 11025; ++call)
        probe.next();
    EXPECT_NEAR(probe.next(), 1.005, 1e-12); // glided: first draw, 1 + 0.25 * 2 %
}

TEST(BandModel, OtherTimerIdsDrawNothing)
{
    AmountProbe probe(44100.0);
    probe.model.setDriftPercent(50.0);
    const ScopedRandomSequence sequence({9999});
    probe.model.timerCallback(probe.model.getTimerId() + 1);
    EXPECT_NEAR(probe.next(), 1.0, 1e-12);
    probe.model.timerCallback(probe.model.getTimerId());
    EXPECT_NEAR(probe.next(), 1.49995, 1e-12);
}

// A low-pass state settles on the DC level it is fed; the block after it starts from that state.
struct FlushCase
{
    double level;
    bool flushed;
};

void PrintTo(const FlushCase& c, std::ostream* os)
{
    *os << c.level;
}

class BandModelFlush : public ::testing::TestWithParam<FlushCase>
{
};

TEST_P(BandModelFlush, TinyStatesBecomeZeroAfterABlock)
{
    const auto [level, flushed] = GetParam();
    Model model("Flush");
    model.setMode(2);
    model.setFrequency(4000.0);
    model.setQ(0.7);
    model.prepare(monoSpec(48000.0));
    model.setDriftScale(1.0);
    // A dry gain of 0 means the second block's output comes from the filter state alone.
    model.setGainDecibels(-100.0);

    juce::AudioBuffer<double> block(1, 4096);
    for (int i = 0; i < 4096; ++i)
        block.setSample(0, i, level);
    model.process(block);

    block.clear();
    model.process(block);
    const double tail = block.getSample(0, 0);
    // The first sample of a silent block is the decaying state left by the previous block.
    if (flushed)
        EXPECT_EQ(tail, 0.0);
    else
        EXPECT_GT(tail / level, 0.5); // the kept state still sounds
}

// The flush threshold as the float 1e-8 widened to double. The cases below sit a millionth inside
// and outside it, so the comparison is tested at the float value.
constexpr double flushLimit = static_cast<double>(1e-8f);

INSTANTIATE_TEST_SUITE_P(Levels, BandModelFlush,
                         ::testing::Values(FlushCase{5e-9, true}, FlushCase{-5e-9, true},
                                           FlushCase{flushLimit * (1.0 - 1e-6), true},
                                           FlushCase{-flushLimit * (1.0 - 1e-6), true},
                                           FlushCase{flushLimit * (1.0 + 1e-6), false},
                                           FlushCase{2e-8, false}, FlushCase{-2e-8, false}));

TEST(BandModel, NonFiniteInputDoesNotStick)
{
    const auto makeModel = []
    {
        auto model = std::make_unique<Model>("Bad");
        model->setFrequency(1000.0);
        model->prepare(monoSpec(44100.0));
        return model;
    };
    const auto impulseBlock = []
    {
        juce::AudioBuffer<double> block(1, 64);
        block.clear();
        block.setSample(0, 0, 0.5);
        return block;
    };

    auto reference = impulseBlock();
    // The reference comes from a fresh model given the same impulse.
    makeModel()->process(reference);

    for (const double bad :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
          -std::numeric_limits<double>::infinity()})
    {
        auto model = makeModel();
        juce::AudioBuffer<double> broken(1, 64);
        broken.clear();
        // The bad sample arrives mid-block, after ten clean zeros.
        broken.setSample(0, 10, bad);
        model->process(broken);

        // The block after the bad sample starts from clean states, as if the model were fresh.
        auto block = impulseBlock();
        model->process(block);
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ(block.getSample(0, i), reference.getSample(0, i)) << bad << " sample " << i;
    }
}

TEST(BandModel, PrepareClearsTheStatesButKeepsTheSettings)
{
    Model model("Prep");
    model.setFrequency(500.0);
    model.setQ(0.7);
    model.prepare(monoSpec(48000.0));
    model.setDriftScale(1.0);

    juce::AudioBuffer<double> first(1, 256);
    first.clear();
    first.setSample(0, 0, 1.0);
    model.process(first);

    juce::AudioBuffer<double> noise(1, 1000);
    juce::Random random(3);
    for (int i = 0; i < 1000; ++i)
        noise.setSample(0, i, random.nextDouble());
    model.process(noise);

    model.prepare(monoSpec(48000.0));
    juce::AudioBuffer<double> again(1, 256);
    again.clear();
    again.setSample(0, 0, 1.0);
    model.process(again);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(again.getSample(0, i), first.getSample(0, i));
    EXPECT_EQ(model.getFrequency(), 500.0);
}
} // namespace

namespace
{
// Four differently set models with glides running, built twice so that two ways of running them can be
// compared sample for sample.
struct ModelSet
{
    // Takes its mode, frequency, Q and amount settings from the response cases. Model 2 has a
    // -5.65 dB dry gain, model 1 steps its amount, and the other three glide.
    ModelSet(double rate, int numChannels)
    {
        const int modes[] = {5, 2, 3, 1};
        const double frequencies[] = {1000.0, 2355.302, 150.0, 22.99};
        const double qs[] = {0.354, 0.0652, 0.0731, 0.575};
        const double amounts[] = {-1.471, 0.042, 0.197, 1.0};
        for (size_t m = 0; m < models.size(); ++m)
        {
            models[m] = std::make_unique<Model>("Set");
            auto& model = *models[m];
            model.setMode(modes[m]);
            model.setFrequency(frequencies[m]);
            model.setQ(qs[m]);
            model.prepare({rate, 512, static_cast<juce::uint32>(numChannels)});
            model.setGainDecibels(m == 2 ? -5.65 : 0.0);
            model.setUseRamp(m != 1);
            model.setDriftScale(amounts[m]);
        }
    }

    void retarget(int blockIndex)
    {
        for (size_t m = 0; m < models.size(); ++m)
            models[m]->setDriftScale((blockIndex % 2 == 0 ? 1.5 : -0.5) * static_cast<double>(m + 1));
    }

    std::array<std::unique_ptr<Model>, 4> models;
};

juce::AudioBuffer<double> noiseBlock(int numChannels, int numSamples, int seed)
{
    juce::Random random(seed);
    juce::AudioBuffer<double> block(numChannels, numSamples);
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
            block.setSample(c, i, random.nextDouble() * 2.0 - 1.0);
    return block;
}

// The block paths regroup the filter's sums (no division, shorter chains from sample to sample), so they
// match the per-sample definition to the rounding of double arithmetic, not bit for bit: within a
// millionth of a millionth of the block's level, where a wrong coefficient, glide step or state hand-over
// shows by many orders of magnitude more.
void expectSameSamples(const juce::AudioBuffer<double>& a, const juce::AudioBuffer<double>& b, int blockIndex)
{
    // Tolerance scales with the largest magnitude over all channels. A block peaking at 3 allows
    // 3e-12; anything below 1 allows 1e-12.
    double level = 0.0;
    for (int c = 0; c < b.getNumChannels(); ++c)
        level = std::max(level, b.getMagnitude(c, 0, b.getNumSamples()));
    const double tolerance = 1.0e-12 * std::max(1.0, level);

    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            ASSERT_NEAR(a.getSample(c, i), b.getSample(c, i), tolerance)
                << "block " << blockIndex << ", channel " << c << ", sample " << i;
}
} // namespace

TEST(BandModel, SeriesRunEqualsModelAfterModelSampleBySample)
{
    for (const int numChannels : {2, 1})
    {
        ModelSet reference(96000.0, numChannels);
        ModelSet series(96000.0, numChannels);
        Model* seriesModels[4];
        for (size_t m = 0; m < 4; ++m)
            seriesModels[m] = series.models[m].get();

        for (int b = 0; b < 8; ++b)
        {
            auto expected = noiseBlock(numChannels, 1500, b);
            for (auto& model : reference.models)
                for (int i = 0; i < expected.getNumSamples(); ++i)
                    for (int c = 0; c < numChannels; ++c)
                        expected.setSample(c, i, model->processSample(c, expected.getSample(c, i)));

            auto actual = noiseBlock(numChannels, 1500, b);
            juce::dsp::AudioBlock<double> block(actual);
            Model::processInSeries(seriesModels, 4, block);

            expectSameSamples(actual, expected, b);
            // Both sets are retargeted identically, so gliding models must restart their glides in
            // step on both paths.
            reference.retarget(b);
            series.retarget(b);
        }
    }
}

TEST(BandModel, BlockRunEqualsChannelAfterChannelSampleBySample)
{
    // Three channels: a pair computed side by side and one on its own; the glide runs through all.
    ModelSet reference(48000.0, 3);
    ModelSet blockwise(48000.0, 3);
    for (int b = 0; b < 8; ++b)
    {
        auto expected = noiseBlock(3, 4000, b);
        auto actual = noiseBlock(3, 4000, b);
        for (size_t m = 0; m < 4; ++m)
        {
            for (int c = 0; c < 3; ++c)
                for (int i = 0; i < expected.getNumSamples(); ++i)
                    expected.setSample(c, i, reference.models[m]->processSample(c, expected.getSample(c, i)));
            blockwise.models[m]->process(actual);
        }
        expectSameSamples(actual, expected, b);
        reference.retarget(b);
        blockwise.retarget(b);
    }
}

namespace
{
struct EachCase
{
    const char* name;
    int numChannels;
    bool gliding; // glides running (the models then run one by one), else stepped amounts
    double level; // of the noise; a tiny one leaves states below the flush limit after every block
    std::vector<int> lengths;
};

void PrintTo(const EachCase& c, std::ostream* os)
{
    *os << c.name;
}

class BandModelEach : public ::testing::TestWithParam<EachCase>
{
};

juce::AudioBuffer<double> scaledNoiseBlock(int numChannels, int numSamples, int seed, double level)
{
    auto block = noiseBlock(numChannels, numSamples, seed);
    block.applyGain(level);
    return block;
}
} // namespace

// The base-rate models run as one group must give exactly what calling process of each model in turn
// gives (the glides carried on, each model's flush after its own block), and, where no flush acts, the
// per-sample definition channel after channel. The amounts change between some blocks, so the group's
// kept filter steps must follow them.
TEST_P(BandModelEach, GivesWhatProcessOfEachModelInTurnGives)
{
    // Three identical sets are built: one run through process model by model, one through
    // processEach, and one per sample as a definition.
    const auto& c = GetParam();
    ModelSet oneByOne(48000.0, c.numChannels);
    ModelSet grouped(48000.0, c.numChannels);
    ModelSet perSample(48000.0, c.numChannels);
    Model* groupedModels[4];
    for (size_t m = 0; m < 4; ++m)
    {
        groupedModels[m] = grouped.models[m].get();
        // The stepped cases switch off the glide in all three sets, so the sets stay alike.
        for (auto* set : {&oneByOne, &grouped, &perSample})
            if (!c.gliding)
                set->models[m]->setUseRamp(false);
    }

    for (size_t b = 0; b < c.lengths.size(); ++b)
    {
        const int blockIndex = static_cast<int>(b);
        const auto input = scaledNoiseBlock(c.numChannels, c.lengths[b], blockIndex, c.level);
        auto expected = input;
        for (auto& model : oneByOne.models)
            model->process(expected);

        auto actual = input;
        Model::processEach(groupedModels, 4, actual);

        for (int ch = 0; ch < c.numChannels; ++ch)
            for (int i = 0; i < input.getNumSamples(); ++i)
                ASSERT_EQ(actual.getSample(ch, i), expected.getSample(ch, i))
                    << "block " << b << ", channel " << ch << ", sample " << i;

        // At 1e-9 level the flush zeroes states after each block, which the per-sample path never
        // does, so only full-level cases are compared with it.
        if (c.level >= 1.0)
        {
            auto definition = input;
            for (auto& model : perSample.models)
                for (int ch = 0; ch < c.numChannels; ++ch)
                    for (int i = 0; i < definition.getNumSamples(); ++i)
                        definition.setSample(ch, i, model->processSample(ch, definition.getSample(ch, i)));
            expectSameSamples(actual, definition, blockIndex);
        }

        // Retargets after blocks 1, 4, 7 and so on, so amounts change between some blocks.
        if (b % 3 == 1)
            for (auto* set : {&oneByOne, &grouped, &perSample})
                set->retarget(blockIndex);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Groups, BandModelEach,
    ::testing::Values(EachCase{"stereoStepped", 2, false, 1.0, {64, 64, 7, 128, 1, 0, 64, 513}},
                      EachCase{"monoStepped", 1, false, 1.0, {64, 5, 64, 6, 100, 64}},
                      EachCase{"stereoGliding", 2, true, 1.0, {64, 64, 300, 64, 13}},
                      EachCase{"threeChannelsStepped", 3, false, 1.0, {64, 64, 77, 64}},
                      EachCase{"stereoBelowTheFlushLimit", 2, false, 1.0e-9, {64, 64, 64, 31, 64}},
                      EachCase{"monoBelowTheFlushLimit", 1, false, 1.0e-9, {64, 17, 64}}),
    [](const ::testing::TestParamInfo<EachCase>& caseInfo) { return std::string(caseInfo.param.name); });

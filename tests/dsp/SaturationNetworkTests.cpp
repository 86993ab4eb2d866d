/*
 * Checks the saturation stages against hand-built models. One group of tests reads back each
 * stage's voicing (curve type, drive, tracker coefficient) from a chain prepared the way the
 * processor prepares it. Others compare the compound pair and network, sample by sample, with
 * separately built stages. Small-signal tests measure complex gain at one frequency and compare it
 * with a linearised model built from the curve slopes at silence and the trackers' one-pole
 * high-pass. Further tests check that silence stays exactly silent, and that extreme drives stay
 * finite and settle into the trackers' float dead band.
 */
#include "dsp/SaturationStages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <random>

namespace
{
constexpr double pi = 3.14159265358979323846;
// Amplitude factors for -4 dB and +4 dB, since 20 * log10(10^±0.2) = ±4.
const double minus4dB = std::pow(10.0, -0.2);
const double plus4dB = std::pow(10.0, 0.2);

// The three colour stages between the bias gains, voiced as the processor voices them.
struct SaturationChain
{
    // Sets the rate on the shared context before preparing, so the stages see it. The bias drive
    // is applied after preparation, so it overrides whatever drive preparation gave the bias
    // stage.
    explicit SaturationChain(double rate, int channels = 2, float biasDrive = 0.025f)
    {
        context.setSampleRate(rate);
        prepareSaturationStages({rate, 512, static_cast<juce::uint32>(channels)}, pair, network, *bias);
        bias->setDrive(biasDrive);
    }

    // Same order as the processor: bias stage, then the pair, then the network.
    void process(juce::AudioBuffer<double>& buffer)
    {
        bias->process(buffer);
        pair.process(buffer);
        network.process(buffer);
    }

    DSPContext context;
    SaturatorPair pair{&context};
    HarmonicNetwork network{&context};
    // Held by pointer because prepareSaturationStages takes it by reference and tests replace its
    // drive later.
    std::unique_ptr<Ferrox> bias = std::make_unique<Ferrox>(&context);
};

float coefficientFor(float cutoffHz, double rate)
{
    // One-pole coefficient exp(-2πf/rate), rounded to float so it can be compared exactly with the
    // float stored in a stage. For example, 20 Hz at 48000 gives about 0.997385.
    return static_cast<float>(std::exp(-2.0 * pi * static_cast<double>(cutoffHz) / rate));
}

// Small-signal model of one stage, derived by hand from the curve formulas: the stage is
// (1 - d) x + d * slope * x, where the sine curve's slope passes the tracker's first-order high-pass.
double cubicSlope()
{
    // The cubic curve's slope at silence, 1.5³ = 3.375, scaled by -4 dB to about 2.13.
    return 1.5 * 1.5 * 1.5 * minus4dB;
}

double sineSlope()
{
    // The float value of 0.1 widened to double, so the derivative is taken at the point the float
    // curve actually uses.
    const double tenth = static_cast<double>(0.1f);
    const double s2 = std::sin(-tenth);
    const double a3 = std::pow(s2, 4) + s2 - tenth;
    const double s3 = std::sin(a3);
    const double ds2 = std::cos(-tenth);
    // Chain rule through sin(s2⁴ + s2 - 0.1), with s2 = sin(-0.1): the derivative of the inner
    // polynomial is 4·s2³ + 1.
    const double ds3 = std::cos(a3) * (4.0 * std::pow(s2, 3) + 1.0) * ds2;
    // The outer factor (2·s3 + 1) is the derivative of the final stage of the curve, evaluated at
    // its silence value.
    return plus4dB * (2.0 * s3 + 1.0) * ds3;
}

std::complex<double> trackerHighPass(double cutoffHz, double rate, double frequency)
{
    const double c = static_cast<double>(coefficientFor(static_cast<float>(cutoffHz), rate));
    const auto delay = std::polar(1.0, -2.0 * pi * frequency / rate);
    // Input minus a one-pole low-pass. At DC the delay is 1, so the result is 1 - (1 - c)/(1 - c)
    // = 0, and it tends to 1 well above the cut-off.
    return 1.0 - (1.0 - c) / (1.0 - c * delay);
}

// A float one-pole tracker stops moving once (1 - c) times its distance from the input is below one
// rounding step (2^-25 near the curve's silence value), so after a signal it may rest up to
// 2^-25 / (1 - c) away; the sine curve scales that by +4 dB.
double trackerDeadband(double cutoffHz, double rate)
{
    const double c = static_cast<double>(coefficientFor(static_cast<float>(cutoffHz), rate));
    // For example, at 20 Hz and 48000: 1 - c ≈ 0.002615, and 2⁻²⁵ ≈ 2.98e-8, so the dead band is
    // about 1.14e-5, or about 1.81e-5 after the +4 dB.
    return plus4dB * std::ldexp(1.0, -25) / (1.0 - c);
}

std::complex<double> cubicStage(double drive)
{
    // The cubic path has no tracker in this model, so its gain is flat across frequency.
    return 1.0 - drive + drive * cubicSlope();
}

std::complex<double> sineStage(double drive, double cutoffHz, double rate, double frequency)
{
    // At DC the high-pass term vanishes and the stage reduces to 1 - drive.
    return 1.0 - drive + drive * sineSlope() * trackerHighPass(cutoffHz, rate, frequency);
}

// Complex gain of a stage at an exact number of periods, after the trackers have settled.
std::complex<double> measureGain(const std::function<void(juce::AudioBuffer<double>&)>& process, double rate,
                                 double frequency, double amplitude)
{
    // One second of samples lets the trackers settle. The following second is the measurement
    // window.
    const int settle = static_cast<int>(rate);
    const int window = static_cast<int>(rate); // a whole number of periods for integer frequencies
    juce::AudioBuffer<double> block(1, 512);
    std::complex<double> sum;
    int n = 0;

    // Input is generated from the running sample index n, so the sine is continuous across
    // 512-sample blocks. The last block may run past the window, and its extra samples are
    // ignored.
    while (n < settle + window)
    {
        for (int i = 0; i < block.getNumSamples(); ++i)
            block.setSample(0, i, amplitude * std::sin(2.0 * pi * frequency * (n + i) / rate));
        process(block);

        for (int i = 0; i < block.getNumSamples(); ++i, ++n)
            if (n >= settle && n < settle + window)
            {
                const double phase = 2.0 * pi * frequency * n / rate;
                // For y = |H|·sin(phase + φ), the product with sin(phase) averages |H|·cos φ / 2
                // and the product with cos(phase) averages |H|·sin φ / 2. Their complex sum is
                // therefore |H|·e^{iφ} / 2.
                sum += block.getSample(0, i) * std::complex<double>(std::sin(phase), std::cos(phase));
            }
    }

    // Doubling the average and dividing by the input amplitude leaves the complex gain H itself.
    return sum * (2.0 / window) / amplitude;
}

struct VoicedStageCase
{
    const char* name;
    // The captureless lambdas in the table convert to this plain function pointer, and each one
    // selects one stage of a chain.
    const Ferrox& (*stage)(const SaturationChain&);
    int shaperType;
    float drive;
    float trackerCutoffHz;
};

// Expected voicing of each stage: curve type, drive and tracker cut-off. The two network B stages
// share a drive that differs from the 0.023 used elsewhere.
const VoicedStageCase voicedStages[] = {
    {"pair A", [](const SaturationChain& c) -> const Ferrox& { return c.pair.getStageA(); }, 1, 0.023f,
     20.0f},
    {"pair B", [](const SaturationChain& c) -> const Ferrox& { return c.pair.getStageB(); }, 0, 0.023f,
     20.0f},
    {"network A1", [](const SaturationChain& c) -> const Ferrox& { return c.network.getStageA1(); }, 0,
     0.023f, 20.0f},
    {"network B1", [](const SaturationChain& c) -> const Ferrox& { return c.network.getStageB1(); }, 0,
     0.02717999927699566f, 20.0f},
    {"network A2", [](const SaturationChain& c) -> const Ferrox& { return c.network.getStageA2(); }, 1,
     0.023f, 20.0f},
    {"network B2", [](const SaturationChain& c) -> const Ferrox& { return c.network.getStageB2(); }, 1,
     0.02717999927699566f, 20.0f},
    {"bias", [](const SaturationChain& c) -> const Ferrox& { return *c.bias; }, 1, 0.025f, 11.0f},
};
} // namespace

TEST(SaturationVoicing, StagesGetTheirCurvesDrivesAndCutoffs)
{
    for (const double rate : {44100.0, 96000.0})
    {
        SaturationChain chain(rate);

        for (const auto& expected : voicedStages)
        {
            const auto& stage = expected.stage(chain);
            EXPECT_EQ(stage.getShaperType(), expected.shaperType) << expected.name;
            // Exact equality, so the drives must be these float constants bit for bit.
            EXPECT_EQ(stage.getDrive(), expected.drive) << expected.name;
            // Each of the two channels has its own tracker, and both must carry the rate-dependent
            // coefficient.
            for (int channel = 0; channel < 2; ++channel)
                EXPECT_EQ(stage.getDcTracker(channel).coefficient.load(),
                          coefficientFor(expected.trackerCutoffHz, rate))
                    << expected.name << " at " << rate;
        }

        EXPECT_NEAR(chain.network.getGain(), 0.99454629f, 1e-8f);
        // The shared cut-off value is read after a chain is prepared. It must equal the bias
        // stage's 11 Hz cut-off at both rates.
        EXPECT_EQ(dcCutoffHz.load(), 11.0f);
    }
}

TEST(SaturationVoicing, PairTrimIsMinusPointOneDecibelAfterBothStages)
{
    DSPContext context;
    SaturatorPair pair(&context);
    pair.prepare({48000.0, 64, 2}); // both stages bypassed, so only the trim acts

    juce::AudioBuffer<double> buffer(2, 64);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < 64; ++i)
            buffer.setSample(channel, i, std::sin(0.1 * i + channel) * 0.8);
    const juce::AudioBuffer<double> input(buffer);

    pair.process(buffer);

    // Exact equality below means the trim is a single multiply by this float constant widened to
    // double.
    const double trim = static_cast<double>(0.98855311f);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ(buffer.getSample(channel, i), input.getSample(channel, i) * trim);
}

// Without setAmounts, every stage keeps its prepared default. The output must then equal the input
// bit for bit, so neither the stages nor the gain may change any sample.
TEST(SaturationVoicing, NetworkWithBypassedStagesPassesTheDrySignal)
{
    DSPContext context;
    HarmonicNetwork network(&context);
    network.prepare({48000.0, 64, 1});

    juce::AudioBuffer<double> buffer(1, 64);
    for (int i = 0; i < 64; ++i)
        buffer.setSample(0, i, std::cos(0.37 * i) * 1.3);
    const juce::AudioBuffer<double> input(buffer);

    network.process(buffer);

    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(buffer.getSample(0, i), input.getSample(0, i));
}

// Block processing against the per-sample definitions y = A(B(x)) * trim and
// y = gain * (x + B2(B1(x)) - A2(A1(x))), built from separately voiced stages.
TEST(SaturationVoicing, CompoundStagesEqualTheirPerSampleDefinitions)
{
    DSPContext context;
    context.setSampleRate(48000.0);
    SaturatorPair pair(&context);
    HarmonicNetwork network(&context);
    // Three channels and a 300-sample block, so per-channel state is exercised beyond stereo.
    const juce::dsp::ProcessSpec spec{48000.0, 300, 3};
    pair.prepare(spec);
    pair.setDrives(0.4f, 0.6f);
    network.prepare(spec);
    network.setAmounts(0.5f, 0.3f, 0.45f);

    auto makeStage = [&](int type, float drive)
    {
        auto stage = std::make_unique<Ferrox>(&context);
        stage->prepare(spec);
        stage->setShaperType(type);
        stage->setDcCutoff(20.0f);
        stage->setDrive(drive);
        return stage;
    };
    // setDrives(0.4, 0.6) gives 0.4 to the B stage and 0.6 to the A stage. The pair runs B first,
    // then A.
    auto refA = makeStage(1, 0.6f), refB = makeStage(0, 0.4f);
    auto refA1 = makeStage(0, 0.3f), refA2 = makeStage(1, 0.45f);
    // The B drives' own rounding is checked with the voicing; here only the block structure is.
    auto refB1 = makeStage(0, network.getStageB1().getDrive()),
         refB2 = makeStage(1, network.getStageB2().getDrive());
    // With amounts (0.5, 0.3, 0.45), the B1 drive is 0.3 + 0.22·0.5 = 0.41 and the B2 drive is
    // 0.45 + 0.11 = 0.56.
    EXPECT_NEAR(network.getStageB1().getDrive(), 0.3f + 0.22f * 0.5f, 1e-7f);
    EXPECT_NEAR(network.getStageB2().getDrive(), 0.45f + 0.22f * 0.5f, 1e-7f);
    const double trim = static_cast<double>(0.98855311f);
    const double gain = static_cast<double>(network.getGain());
    EXPECT_NEAR(gain, std::pow(10.0, -1.25 / 20.0), 1e-7);

    // Noise up to ±2 pushes the curves well past their linear range, so the comparison covers the
    // nonlinear parts too.
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> noise(-2.0, 2.0);
    juce::AudioBuffer<double> pairBuffer(3, 300), networkBuffer(3, 300), input(3, 300);

    // Three blocks without resetting the reference stages, so tracker state must carry across
    // block boundaries in the same way.
    for (int block = 0; block < 3; ++block)
    {
        for (int channel = 0; channel < 3; ++channel)
            for (int i = 0; i < 300; ++i)
                input.setSample(channel, i, noise(rng));
        pairBuffer.makeCopyOf(input);
        networkBuffer.makeCopyOf(input);
        pair.process(pairBuffer);
        network.process(networkBuffer);

        for (int i = 0; i < 300; ++i)
            for (int channel = 0; channel < 3; ++channel)
            {
                const double x = input.getSample(channel, i);
                double viaPair = x;
                refB->process(viaPair, channel);
                refA->process(viaPair, channel);
                // Bitwise equality requires the block code to apply the trim after both stages, in
                // the same order as this reference.
                ASSERT_EQ(pairBuffer.getSample(channel, i), viaPair * trim) << "pair, channel " << channel;

                double viaB = x, viaA = x;
                refB1->process(viaB, channel);
                refB2->process(viaB, channel);
                refA1->process(viaA, channel);
                refA2->process(viaA, channel);
                // Operands are grouped exactly as the block code is expected to round them: the
                // difference first, then the dry input, then the gain.
                ASSERT_EQ(networkBuffer.getSample(channel, i), ((viaB - viaA) + x) * gain)
                    << "network, channel " << channel;
            }
    }
}

class SaturationSilence : public ::testing::TestWithParam<double>
{
};

// A fresh chain fed zeros for 20 blocks must output exact zeros. Trackers and curves starting from
// rest must therefore map silence to silence with no offset, at every rate, both channel counts
// and both bias drives.
TEST_P(SaturationSilence, NewChainGivesSilenceForSilenceInMonoAndStereo)
{
    const double rate = GetParam();

    for (const int channels : {1, 2})
        for (const float biasDrive : {0.025f, 0.1f})
        {
            SaturationChain chain(rate, channels, biasDrive);
            juce::AudioBuffer<double> buffer(channels, 512);

            for (int block = 0; block < 20; ++block)
            {
                buffer.clear();
                chain.process(buffer);
                for (int channel = 0; channel < channels; ++channel)
                    ASSERT_EQ(buffer.getMagnitude(channel, 0, 512), 0.0)
                        << channels << " channels, bias drive " << biasDrive << ", block " << block;
            }
        }
}

INSTANTIATE_TEST_SUITE_P(Saturation, SaturationSilence,
                         ::testing::Values(22050.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0));

struct SmallSignalCase
{
    const char* stage;
    double rate;
    double frequency;
};

class SaturationSmallSignal : public ::testing::TestWithParam<SmallSignalCase>
{
};

// At low level the colour stages are nearly transparent; their exact gain and phase follow from the
// drives, the curve slopes at silence and the trackers' cut-offs (which shape the low end).
TEST_P(SaturationSmallSignal, GainMatchesTheLinearisedStages)
{
    // The stage name selects which part of the chain is measured and which linear model it is
    // compared with.
    const auto [stageName, rate, frequency] = GetParam();
    const std::string which(stageName);
    SaturationChain chain(rate, 1);
    // The B drive is the float constant widened, so the model uses the stage's exact value.
    const double dA = 0.023, dB = static_cast<double>(0.02717999927699566f);

    std::function<void(juce::AudioBuffer<double>&)> process;
    std::complex<double> expected;

    if (which == "pair")
    {
        process = [&](juce::AudioBuffer<double>& b) { chain.pair.process(b); };
        expected = static_cast<double>(0.98855311f) * cubicStage(dA) * sineStage(dA, 20.0, rate, frequency);
    }
    else if (which == "network")
    {
        process = [&](juce::AudioBuffer<double>& b) { chain.network.process(b); };
        const auto chainB = cubicStage(dB) * sineStage(dB, 20.0, rate, frequency);
        const auto chainA = cubicStage(dA) * sineStage(dA, 20.0, rate, frequency);
        // The network's linear form is gain·(x + B2(B1(x)) - A2(A1(x))), with each chain the
        // product of its cubic and sine stage gains.
        expected = static_cast<double>(0.99454629f) * (1.0 + chainB - chainA);
    }
    else
    {
        // The case name only chooses between the two drives, 0.025 and 0.1.
        const float biasDrive = which == "bias 0 dB" ? 0.025f : 0.1f;
        chain.bias->setDrive(biasDrive);
        process = [&](juce::AudioBuffer<double>& b) { chain.bias->process(b); };
        expected = sineStage(static_cast<double>(biasDrive), 11.0, rate, frequency);
    }

    // Loud enough that the trackers' float rounding is far below the signal, quiet enough that the curves
    // are still linear to within 1e-5.
    const auto measured = measureGain(process, rate, frequency, 0.1);
    // The error is measured as a complex distance, so gain and phase are both checked to 1e-5.
    EXPECT_LT(std::abs(measured - expected), 1e-5)
        << which << " at " << frequency << " Hz, " << rate << " Hz: measured " << measured << ", expected "
        << expected;
}

INSTANTIATE_TEST_SUITE_P(Saturation, SaturationSmallSignal,
                         ::testing::Values(SmallSignalCase{"pair", 48000.0, 1000.0},
                                           SmallSignalCase{"pair", 44100.0, 40.0},
                                           SmallSignalCase{"network", 48000.0, 1000.0},
                                           SmallSignalCase{"network", 48000.0, 40.0},
                                           SmallSignalCase{"network", 96000.0, 30.0},
                                           SmallSignalCase{"bias 0 dB", 44100.0, 1000.0},
                                           SmallSignalCase{"bias 0 dB", 48000.0, 20.0},
                                           SmallSignalCase{"bias 36 dB", 48000.0, 20.0},
                                           SmallSignalCase{"bias 36 dB", 192000.0, 5000.0}));

TEST(SaturationSmallSignal, NetworkIsWithinATenthOfADecibelOfUnityAtLowLevel)
{
    SaturationChain chain(48000.0, 1);
    const auto gain =
        measureGain([&](juce::AudioBuffer<double>& b) { chain.network.process(b); }, 48000.0, 1000.0, 0.001);
    // At 0.001 amplitude the curves are almost linear. The network's overall level must stay
    // within ±0.1 dB.
    EXPECT_NEAR(20.0 * std::log10(std::abs(gain)), 0.0, 0.1);
}

class SaturationStability : public ::testing::TestWithParam<double>
{
};

// Extreme drives on loud noise and a large impulse: every output stays finite and bounded, and in the
// silence that follows the DC trackers' tail dies away into their float dead band (bias stage at 11 Hz,
// three sine stages at 20 Hz).
TEST_P(SaturationStability, ExtremeDrivesStayFiniteAndSettle)
{
    const double rate = GetParam();
    std::mt19937 rng(11);

    struct Input
    {
        const char* name;
        double level;
        bool impulse;
    };
    const Input inputs[] = {{"noise", 2.0, false}, {"loud noise", 1000.0, false}, {"impulse", 1000.0, true}};

    for (const auto& input : inputs)
        for (const bool extreme : {false, true})
        {
            // The extreme case raises the bias drive to 1.0 as well as the pair and network
            // drives.
            SaturationChain chain(rate, 2, extreme ? 1.0f : 0.1f);
            if (extreme)
            {
                chain.pair.setDrives(1.0f, 1.0f);
                chain.network.setAmounts(1.0f, 1.0f, 1.0f);
            }

            std::uniform_real_distribution<double> noise(-input.level, input.level);
            juce::AudioBuffer<double> buffer(2, 512);
            // Half a second of signal and then half a second of silence. For example, at 48000
            // this is 46 blocks each.
            const int signalBlocks = static_cast<int>(0.5 * rate / 512.0);
            const int silentBlocks = static_cast<int>(0.5 * rate / 512.0);

            for (int block = 0; block < signalBlocks + silentBlocks; ++block)
            {
                buffer.clear();
                if (block < signalBlocks && !input.impulse)
                    for (int channel = 0; channel < 2; ++channel)
                        for (int i = 0; i < 512; ++i)
                            buffer.setSample(channel, i, noise(rng));
                // The impulse has opposite signs in the two channels, so both polarities go
                // through the curves.
                if (block == 0 && input.impulse)
                    buffer.setSample(0, 0, input.level), buffer.setSample(1, 0, -input.level);

                chain.process(buffer);

                for (int channel = 0; channel < 2; ++channel)
                    for (int i = 0; i < 512; ++i)
                    {
                        const double y = buffer.getSample(channel, i);
                        ASSERT_TRUE(std::isfinite(y)) << input.name << ", block " << block;
                        // A loose ceiling: 10% above the input peak plus 20, which covers any DC
                        // the trackers may carry.
                        ASSERT_LE(std::abs(y), 1.1 * input.level + 20.0) << input.name << ", block " << block;
                    }
            }

            // After the silence, channel 0 of the last block may hold only the residue of the four
            // trackers: one 11 Hz bias tracker and three 20 Hz sine trackers, each at most its
            // dead band, with 10% margin.
            const double bound = 1.1 * (trackerDeadband(11.0, rate) + 3.0 * trackerDeadband(20.0, rate));
            EXPECT_LT(buffer.getMagnitude(0, 512), bound)
                << input.name << (extreme ? ", extreme" : ", voiced");
        }
}

INSTANTIATE_TEST_SUITE_P(Saturation, SaturationStability,
                         ::testing::Values(22050.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0));

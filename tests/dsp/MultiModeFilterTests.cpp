/*
 * Checks MultiModeFilter as a low-pass section that is prepared with a rate, block size and
 * channel count, then given a Q and a target cut-off. Each later process call filters a block and
 * moves the cut-off along a glide. The tests compare the settled cut-off, Q and per-channel
 * coefficients with JUCE's low-pass design, and measure the impulse response against the
 * pre-warped bilinear analogue prototype. They also trace the glide from 100 Hz on a first prepare
 * or from the stored cut-off on later ones. Channels past the second leave the section untouched.
 */
#include "dsp/MultiModeFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace
{
constexpr double pi = 3.141592653589793;

// Uses 512-sample blocks and asks for Q 0.707 and 40 kHz. Where 0.476 times the rate is lower, the
// cut-off settles there instead, as the cases below expect.
void prepareAsTheChainDoes(MultiModeFilter& section, double rate, int numChannels = 2)
{
    section.prepare({rate, 512, static_cast<juce::uint32>(numChannels)});
    section.setQ(0.707f);
    section.setFrequency(40000.0f);
}

// Clearing before every call keeps the previous block's output from being fed back in as input, so
// the glide advances on pure silence.
void processSilence(MultiModeFilter& section, int numBlocks, int numChannels = 2)
{
    juce::AudioBuffer<double> block(numChannels, 512);
    for (int b = 0; b < numBlocks; ++b)
    {
        block.clear();
        section.process(block);
    }
}

struct SectionCase
{
    double rate;
    float expectedCutoff; // 40 kHz, or 0.476 times the rate where that lies lower
};

void PrintTo(const SectionCase& c, std::ostream* os)
{
    *os << c.rate << " Hz";
}

class SectionCoefficients : public ::testing::TestWithParam<SectionCase>
{
};

TEST_P(SectionCoefficients, SettleOnTheFrameworksLowPassDesign)
{
    const auto [rate, expectedCutoff] = GetParam();
    MultiModeFilter section;
    prepareAsTheChainDoes(section, rate);
    // Twelve silent blocks let the glide finish before any value is read.
    processSilence(section, 12);

    for (int c = 0; c < 2; ++c)
    {
        EXPECT_EQ(section.getCutoff(c), expectedCutoff);
        EXPECT_EQ(section.getQ(c), 0.707f);

        const auto design = juce::dsp::IIR::ArrayCoefficients<double>::makeLowPass(
            rate, static_cast<double>(expectedCutoff), static_cast<double>(0.707f));
        // Takes entries 0, 1, 2, 4 and 5 of the design, skipping index 3 (a0), which
        // getCoefficients leaves out.
        const juce::Array<double> expected(design[0], design[1], design[2], design[4], design[5]);
        EXPECT_EQ(section.getFilter(c).getCoefficients(), expected);
    }
}

TEST_P(SectionCoefficients, RespondsAsTheBilinearSecondOrderLowPass)
{
    const auto [rate, expectedCutoff] = GetParam();
    MultiModeFilter section;
    prepareAsTheChainDoes(section, rate);
    processSilence(section, 12);

    constexpr int length = 8192;
    juce::AudioBuffer<double> impulse(2, length);
    impulse.clear();
    impulse.setSample(0, 0, 1.0);
    impulse.setSample(1, 0, 1.0);
    // A unit impulse on both channels in one 8192-sample block makes each channel's output its
    // impulse response.
    section.process(impulse);

    // Analogue 1 / (s^2 + s / Q + 1), pre-warped at the cut-off and mapped with s = (z - 1) / ((z + 1) g).
    const double g = std::tan(pi * static_cast<double>(expectedCutoff) / rate);
    const double q = static_cast<double>(0.707f);
    // Frequencies from 100 Hz up to 0.49 of the rate, the cut-off itself included.
    for (const double f : {100.0, 1000.0, 10000.0, 20000.0, static_cast<double>(expectedCutoff), 0.49 * rate})
    {
        const std::complex<double> z = std::polar(1.0, 2.0 * pi * f / rate);
        // At f equal to the cut-off, s = j tan(πf/rate) / g = j, so the expected response is 1 /
        // (j / q), with magnitude q, about 0.707.
        const std::complex<double> s = (z - 1.0) / ((z + 1.0) * g);
        const std::complex<double> expected = 1.0 / (s * s + s / q + 1.0);

        for (int c = 0; c < 2; ++c)
        {
            std::complex<double> measured;
            // Sums the impulse response against e^(-jωn) to get the measured response at f.
            for (int n = 0; n < length; ++n)
                measured += impulse.getSample(c, n) * std::polar(1.0, -2.0 * pi * f * n / rate);
            EXPECT_LT(std::abs(measured - expected), 1e-9) << f << " Hz, channel " << c;
        }
    }
}

// Below about 84 kHz (40000 / 0.476), the cap of 0.476 × rate is under 40 kHz. At 64 kHz it gives
// 30464 Hz.
INSTANTIATE_TEST_SUITE_P(Rates, SectionCoefficients,
                         ::testing::Values(SectionCase{88200.0, 40000.0f}, SectionCase{96000.0, 40000.0f},
                                           SectionCase{176400.0, 40000.0f}, SectionCase{192000.0, 40000.0f},
                                           SectionCase{64000.0, static_cast<float>(64000.0 * 0.476)},
                                           SectionCase{48001.0, static_cast<float>(48001.0 * 0.476)}));

TEST(MultiModeFilter, FirstPrepareGlidesFromOneHundredHertzOneBlockBehind)
{
    // 96 kHz: a ramp of 96 steps, 9 per block, increment (40000 - 100) / 96 = 415.625 Hz.
    MultiModeFilter section;
    prepareAsTheChainDoes(section, 96000.0);

    std::vector<float> used;
    for (int b = 0; b < 14; ++b)
    {
        // Read before each block, so used[b] is the value in place when block b begins.
        used.push_back(section.getCutoff(0));
        processSilence(section, 1);
    }

    EXPECT_EQ(used[0], 100.0f);
    // Block b has taken 9·b steps, so used[1] = 100 + 9 × 415.625 = 3840.625 Hz and used[10] =
    // 37506.25 Hz.
    for (int b = 1; b <= 10; ++b)
        EXPECT_NEAR(used[static_cast<size_t>(b)], 100.0 + 9.0 * 415.625 * b, 0.01) << "block " << b + 1;
    EXPECT_NEAR(used[1], 3840.625, 0.01);
    EXPECT_NEAR(used[2], 7581.25, 0.01);
    // Ten blocks give 90 of the 96 steps and the eleventh gives the last six, so from the twelfth
    // read on the cut-off stays at the target.
    EXPECT_EQ(used[11], 40000.0f);
    EXPECT_EQ(used[13], 40000.0f);
}

TEST(MultiModeFilter, FirstBlockIsFilteredAtOneHundredHertz)
{
    MultiModeFilter section;
    prepareAsTheChainDoes(section, 96000.0);

    juce::AudioBuffer<double> block(1, 512);
    block.clear();
    block.setSample(0, 0, 1.0);
    section.process(block);

    // JUCE's own low-pass at 100 Hz, run sample by sample over the same impulse. Agreement within
    // 1e-15 across all 512 samples shows the whole first block uses the starting cut-off.
    juce::dsp::IIR::Filter<double> reference(
        juce::dsp::IIR::Coefficients<double>::makeLowPass(96000.0, 100.0, static_cast<double>(0.707f)));
    for (int i = 0; i < 512; ++i)
        EXPECT_NEAR(block.getSample(0, i), reference.processSample(i == 0 ? 1.0 : 0.0), 1e-15) << i;
}

struct GlideLengthCase
{
    double rate;
    int blocksToTarget;
};

class SectionGlideLength : public ::testing::TestWithParam<GlideLengthCase>
{
};

TEST_P(SectionGlideLength, ReachesTheTargetAfterAFixedNumberOfBlocks)
{
    const auto [rate, blocksToTarget] = GetParam();
    MultiModeFilter section;
    prepareAsTheChainDoes(section, rate);

    // One block short of the count, the cut-off is still below target; the next block reaches it
    // exactly on both channels.
    processSilence(section, blocksToTarget - 1);
    EXPECT_LT(section.getCutoff(0), 40000.0f);
    processSilence(section, 1);
    EXPECT_EQ(section.getCutoff(0), 40000.0f);
    EXPECT_EQ(section.getCutoff(1), 40000.0f);
}

// Eleven blocks at each of these four rates, from 88.2 to 192 kHz.
INSTANTIATE_TEST_SUITE_P(Rates, SectionGlideLength,
                         ::testing::Values(GlideLengthCase{88200.0, 11}, GlideLengthCase{96000.0, 11},
                                           GlideLengthCase{176400.0, 11}, GlideLengthCase{192000.0, 11}),
                         [](const auto& paramInfo)
                         { return std::to_string(static_cast<int>(paramInfo.param.rate)) + "Hz"; });

TEST(MultiModeFilter, RePrepareStartsFromTheStoredCutoff)
{
    MultiModeFilter section;
    prepareAsTheChainDoes(section, 64000.0); // settles on the cap, 30464 Hz
    processSilence(section, 12);

    // Re-preparing at another rate starts from the held 30464 Hz, not from 100 Hz, and the next
    // block moves it up toward 40 kHz.
    prepareAsTheChainDoes(section, 96000.0);
    EXPECT_EQ(section.getCutoff(0), static_cast<float>(64000.0 * 0.476));
    processSilence(section, 1);
    EXPECT_GT(section.getCutoff(0), static_cast<float>(64000.0 * 0.476));
}

TEST(MultiModeFilter, FiltersOnlyTheFirstTwoChannels)
{
    MultiModeFilter section;
    prepareAsTheChainDoes(section, 96000.0, 3);
    // Prepared for three channels and settled, so the first two hold their target coefficients.
    processSilence(section, 12, 3);

    juce::AudioBuffer<double> block(3, 64);
    block.clear();
    for (int c = 0; c < 3; ++c)
        block.setSample(c, 0, 1.0);
    section.process(block);

    // The first two channels come out attenuated and identical, while the third keeps its impulse
    // exactly: 1, then 0.
    EXPECT_LT(block.getSample(0, 0), 1.0);
    EXPECT_EQ(block.getSample(0, 0), block.getSample(1, 0));
    EXPECT_EQ(block.getSample(2, 0), 1.0);
    EXPECT_EQ(block.getSample(2, 1), 0.0);

    // A one-channel buffer is accepted too, and its first output matches channel 0's first output
    // from the three-channel block.
    juce::AudioBuffer<double> mono(1, 64);
    mono.clear();
    mono.setSample(0, 0, 1.0);
    section.process(mono);
    EXPECT_EQ(mono.getSample(0, 0), block.getSample(0, 0));
}
} // namespace

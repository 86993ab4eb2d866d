#include "dsp/InstructionSet.h"
#include "dsp/SaturationSection.h"
#include "dsp/SaturationStages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
// The colour stages voiced as the processor voices them.
struct Stages
{
    Stages(double rate, int channels, float biasDrive)
    {
        context.setSampleRate(rate);
        prepareSaturationStages({rate, 512, static_cast<juce::uint32>(channels)}, pair, network, *bias);
        bias->setDrive(biasDrive);
    }

    DSPContext context;
    SaturatorPair pair{&context};
    HarmonicNetwork network{&context};
    std::unique_ptr<Ferrox> bias = std::make_unique<Ferrox>(&context);
};

using Level = InstructionSet::Level;

struct SectionCase
{
    int numChannels;
    float biasDrive;
    Level level;
};

class SaturationSectionRun : public testing::TestWithParam<SectionCase>
{
protected:
    void TearDown() override { InstructionSet::removeLimit(); }
};

// The pipelined section against the three stages one after the other, block after block, with block
// lengths around its stretches (one sample, a stretch less or more one, two or three stretches, several
// stretches and a tail),
// a loud block that drives every curve hard and a block with a NaN and an infinity in it, after which
// the trackers restart: the same samples bit for bit (NaN where NaN), and the same tracker states
// afterwards, since the next block starts from them.
TEST_P(SaturationSectionRun, GivesTheSamplesOfTheStagesRunOneAfterTheOther)
{
    const auto& c = GetParam();
    if (InstructionSet::highest() < c.level)
        GTEST_SKIP() << "this processor has no " << InstructionSet::nameOf(c.level);
    InstructionSet::limitTo(c.level);
    Stages sequential(48000.0, c.numChannels, c.biasDrive);
    Stages pipelined(48000.0, c.numChannels, c.biasDrive);

    juce::Random random(17);
    int blockIndex = 0;
    for (const int length : {1, 63, 64, 65, 130, 512, 7, 200, 64, 1000, 16, 20, 40, 9})
    {
        juce::AudioBuffer<double> expected(c.numChannels, length);
        for (int channel = 0; channel < c.numChannels; ++channel)
            for (int i = 0; i < length; ++i)
                expected.setSample(channel, i,
                                   (random.nextDouble() * 2.0 - 1.0) * (blockIndex == 5 ? 40.0 : 0.7));
        if (blockIndex == 7)
        {
            expected.setSample(0, 50, std::numeric_limits<double>::quiet_NaN());
            expected.setSample(c.numChannels - 1, 121, std::numeric_limits<double>::infinity());
        }
        juce::AudioBuffer<double> actual(expected);

        sequential.bias->process(expected);
        sequential.pair.process(expected);
        sequential.network.process(expected);
        SaturationSection::process(*pipelined.bias, pipelined.pair, pipelined.network, actual);

        for (int channel = 0; channel < c.numChannels; ++channel)
            for (int i = 0; i < length; ++i)
            {
                const auto a = actual.getSample(channel, i);
                const auto e = expected.getSample(channel, i);
                ASSERT_TRUE(a == e || (std::isnan(a) && std::isnan(e)))
                    << a << " for " << e << " in block " << blockIndex << ", channel " << channel
                    << ", sample " << i;
            }
        ++blockIndex;
    }

    for (int channel = 0; channel < c.numChannels; ++channel)
    {
        EXPECT_EQ(pipelined.bias->getDcTracker(channel).state, sequential.bias->getDcTracker(channel).state);
        EXPECT_EQ(pipelined.pair.getStageA().getDcTracker(channel).state,
                  sequential.pair.getStageA().getDcTracker(channel).state);
        EXPECT_EQ(pipelined.network.getStageA2().getDcTracker(channel).state,
                  sequential.network.getStageA2().getDcTracker(channel).state);
        EXPECT_EQ(pipelined.network.getStageB2().getDcTracker(channel).state,
                  sequential.network.getStageB2().getDcTracker(channel).state);
    }
}

std::vector<SectionCase> sectionCases()
{
    std::vector<SectionCase> cases;
    for (const auto level : {Level::baseline, Level::avx2Fma, Level::avx512})
        for (const int numChannels : {2, 1})
            for (const float biasDrive : {0.025f, 0.1f})
                cases.push_back({numChannels, biasDrive, level});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Layouts, SaturationSectionRun, testing::ValuesIn(sectionCases()),
                         [](const testing::TestParamInfo<SectionCase>& layout)
                         {
                             return std::string(layout.param.numChannels == 1 ? "mono" : "stereo") +
                                    (layout.param.biasDrive > 0.05f ? "FullBias" : "NoBias") + "_" +
                                    InstructionSet::nameOf(layout.param.level);
                         });

// With the bias stage bypassed (a drive of 0), the section falls back to the stages one after the other.
TEST(SaturationSection, WithABypassedStageRunsTheStagesInTurn)
{
    Stages sequential(96000.0, 2, 0.0f);
    Stages section(96000.0, 2, 0.0f);
    juce::AudioBuffer<double> expected(2, 300);
    juce::Random random(3);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < 300; ++i)
            expected.setSample(channel, i, random.nextDouble() - 0.5);
    juce::AudioBuffer<double> actual(expected);

    sequential.bias->process(expected);
    sequential.pair.process(expected);
    sequential.network.process(expected);
    SaturationSection::process(*section.bias, section.pair, section.network, actual);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < 300; ++i)
            ASSERT_EQ(actual.getSample(channel, i), expected.getSample(channel, i));
}
} // namespace

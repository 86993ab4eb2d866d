#include "ProcessorTestSupport.h"
#include "dsp/ScopedRandomSequence.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

using namespace processor_test;

namespace
{
std::unique_ptr<PluginProcessor> preparedProcessor()
{
    return makeProcessor(48000.0, 512);
}
} // namespace

struct LevelCase
{
    float bias;
    float output;
    double pre;
    double post;
    float drive;
    double outputGain;
};

class LevelTargets : public ::testing::TestWithParam<LevelCase>
{
};

TEST_P(LevelTargets, FollowBiasAndOutputInSinglePrecision)
{
    const auto c = GetParam();
    auto processor = preparedProcessor();
    setParameter(*processor, kBiasId, c.bias);
    setParameter(*processor, kOutputId, c.output);

    EXPECT_NEAR(processor->biasPreGain->getTargetGain(), c.pre, c.pre * 1e-6);
    EXPECT_NEAR(processor->biasPostGain->getTargetGain(), c.post, c.post * 1e-6);
    EXPECT_FLOAT_EQ(processor->biasSaturator->getDrive(), c.drive);
    EXPECT_NEAR(processor->outputGain->getTargetGain(), c.outputGain, c.outputGain * 1e-6);
}

INSTANTIATE_TEST_SUITE_P(
    Values, LevelTargets,
    ::testing::Values(LevelCase{36.0f, -12.0f, 63.0957344, 0.0158489319, 0.1f, 0.2511886432},
                      LevelCase{-36.0f, 12.0f, 0.0158489319, 63.0957344, 0.1f, 3.9810717055},
                      LevelCase{0.0f, 0.0f, 1.0, 1.0, 0.025f, 1.0}));

TEST(ParameterChanges, SmoothSwitchesEveryModelBetweenGlideAndStep)
{
    auto processor = preparedProcessor();
    const auto models = {&processor->lowBand,  &processor->lowMidBand, &processor->midHighBand,
                         &processor->highBand, &processor->txtrModel,  &processor->txhpModel};

    setParameter(*processor, kBoostEngineId, 1.0f);
    for (auto* model : models)
        EXPECT_TRUE(model->getUseRamp()) << model->getName();

    setParameter(*processor, kBoostEngineId, 0.0f);
    for (auto* model : models)
        EXPECT_FALSE(model->getUseRamp()) << model->getName();
}

TEST(ParameterChanges, EqMultiplierSelectsTheTransformerRowAndRescalesTheBands)
{
    const ScopedRandomSequence noDrift({0});
    auto processor = preparedProcessor();
    setParameter(*processor, kLowGainId, 4.0f);
    setParameter(*processor, kEqMultId, 1.0f);

    EXPECT_EQ(processor->txEmuValue.load(), 1.0f);
    EXPECT_DOUBLE_EQ(processor->txhpModel.getFrequency(), static_cast<double>(17.5f));
    EXPECT_DOUBLE_EQ(processor->txtrModel.getFrequency(), 23.0);
    EXPECT_DOUBLE_EQ(processor->txtrModel.getAmount(), static_cast<double>(1.082f));
    EXPECT_EQ(processor->eqMultiplier.load(), 0.5f);
    // +9 dB at x0.5 is 4.5 dB: the 3 x 5 tables' x0.5 row, fourth column.
    EXPECT_DOUBLE_EQ(processor->lowBand.getAmount(), static_cast<double>(0.67f));
    EXPECT_DOUBLE_EQ(processor->lowBand.getQ(), static_cast<double>(0.55f));
}

TEST(ParameterChanges, HighBandLeavingShelfModeDropsTheShelfDryGain)
{
    auto processor = preparedProcessor();
    setParameter(*processor, kHighShapeId, 0.0f);
    setParameter(*processor, kHighGainId, 5.0f);
    EXPECT_NEAR(processor->highBand.getDryGain(), std::pow(10.0, -5.65 / 20.0), 1e-6);
    EXPECT_EQ(processor->highBand.getMode(), 3);

    setParameter(*processor, kHighShapeId, 1.0f);
    EXPECT_EQ(processor->highBand.getMode(), 5);
    EXPECT_EQ(processor->highBand.getDryGain(), 1.0);
}

TEST(ParameterChanges, BandMuteFlattensTheBandAndBringsItBack)
{
    const ScopedRandomSequence noDrift({0});
    auto processor = preparedProcessor();
    setParameter(*processor, kLowGainId, 3.0f);

    processor->setBandActive("KX_ZELK_EQ_LGAIN_SLDR", 0);
    EXPECT_FALSE(processor->isBandActive(kLowGainId));
    EXPECT_TRUE(processor->isBandActive(kLowFreqId));
    EXPECT_EQ(processor->lowBand.getAmount(), 0.0);
    EXPECT_EQ(processor->lowBand.getDryGain(), 1.0);

    processor->setBandActive(kLowFreqId, 1);
    EXPECT_DOUBLE_EQ(processor->lowBand.getAmount(), static_cast<double>(1.021f));
    EXPECT_FALSE(processor->isBandActive(kLowGainId)); // the flags are per knob

    processor->setBandActive(kBiasId, 0);
    EXPECT_TRUE(processor->isBandActive(kBiasId));
}

// The editor holds a band muted while the host re-prepares (a new block size, a preset load):
// the band must stay silent in the output, not come back with its boost.
TEST(ParameterChanges, BandMuteLastsThroughPrepareToPlay)
{
    const ScopedRandomSequence noDrift({0});
    const double rate = 48000.0;
    auto processor = preparedProcessor();

    const double probe = 30.0; // the L band at its first frequency step
    const auto gainAtProbe = [&]
    {
        const int settle = static_cast<int>(rate / 2);
        const int length = static_cast<int>(rate);
        const auto input = sine(probe, rate, settle + length, 0.01);
        const auto output = process(*processor, input, 256);
        return decibels(std::abs(phasorAt(output, probe, rate, settle, settle + length) /
                                 phasorAt(input, probe, rate, settle, settle + length)));
    };

    const double flat = gainAtProbe();
    setParameter(*processor, kLowGainId, 5.0f); // +12 dB
    const double boosted = gainAtProbe();
    ASSERT_GT(boosted - flat, 9.0);

    processor->setBandActive(kLowGainId, 0);
    processor->setBandActive(kLowFreqId, 0);
    EXPECT_NEAR(gainAtProbe(), flat, 0.1);

    processor->prepareToPlay(rate, 256);
    EXPECT_FALSE(processor->isBandActive(kLowGainId));
    EXPECT_NEAR(gainAtProbe(), flat, 0.1);

    // And the switch still brings the band back afterwards, with its boost.
    processor->setBandActive(kLowGainId, 1);
    processor->setBandActive(kLowFreqId, 1);
    EXPECT_NEAR(gainAtProbe(), boosted, 0.1);
}

// The gains before and after the saturators change together: a BIAS change made on another
// thread than the message thread (host automation, maybe on the audio thread) waits for the start
// of the next block, so no block runs with one gain moved and the other not.
TEST(ParameterChanges, BiasOffTheMessageThreadMovesBothGainsAtTheNextBlock)
{
    auto processor = preparedProcessor();
    std::thread([&] { setParameter(*processor, kBiasId, 36.0f); }).join();
    EXPECT_EQ(processor->biasPreGain->getTargetGain(), 1.0);
    EXPECT_EQ(processor->biasPostGain->getTargetGain(), 1.0);

    process(*processor, std::vector<float>(64, 0.0f), 64);
    EXPECT_NEAR(processor->biasPreGain->getTargetGain(), 63.0957, 63.0957 * 1e-6);
    EXPECT_NEAR(processor->biasPostGain->getTargetGain(), 0.0158489, 0.0158489 * 1e-5);
    EXPECT_FLOAT_EQ(processor->biasSaturator->getDrive(), 0.1f);
}

// A host shows a parameter's text as it last read it. The band gains' texts follow EQ Mult., so a
// change of the multiplier tells the host to read the texts again: at once on the message thread,
// and from the message thread's meter timer for a change applied on any other (the audio thread
// takes VST3 automation). Other changes tell it nothing.
class TextNoticeListener : public juce::AudioProcessorListener
{
public:
    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (!details.parameterInfoChanged)
            return;
        ++notices;
        if (!juce::MessageManager::getInstance()->isThisTheMessageThread())
            ++offTheMessageThread;
    }
    int notices = 0;
    int offTheMessageThread = 0;
};

TEST(ParameterTexts, EqMultTellsTheHostFromTheMessageThreadToReadTheGainTextsAgain)
{
    auto processor = preparedProcessor();
    TextNoticeListener listener;
    processor->addListener(&listener);
    auto* lowGain = processor->valueTreeState.getParameter(kLowGainId);

    struct Step
    {
        const juce::String& id;
        float value;
        bool onTheMessageThread;
        int noticesAtOnce;
        int noticesAfterTheTimer;
        const char* lowGainText; // EQ L Gain at +9 dB (step 4) times the multiplier
    };
    const Step steps[] = {
        {kLowGainId, 4.0f, true, 0, 0, "9.00"},     {kEqMultId, 1.0f, true, 1, 1, "4.50"},
        {kEqMultId, 0.0f, false, 0, 1, "2.25"},     {kOutputId, -3.0f, true, 0, 0, "2.25"},
        {kLowMidGainId, 2.0f, false, 0, 0, "2.25"}, {kEqMultId, 2.0f, false, 0, 1, "9.00"},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.id + " " + juce::String(step.value));
        listener.notices = 0;
        if (step.onTheMessageThread)
            setParameter(*processor, step.id, step.value);
        else
            std::thread([&] { setParameter(*processor, step.id, step.value); }).join();
        EXPECT_EQ(listener.notices, step.noticesAtOnce);

        for (int tick = 0; tick < 2; ++tick)
            processor->timerCallback(PluginProcessor::meterRampTimerId);
        EXPECT_EQ(listener.notices, step.noticesAfterTheTimer);
        EXPECT_EQ(lowGain->getCurrentValueAsText(), step.lowGainText);
    }
    EXPECT_EQ(listener.offTheMessageThread, 0);

    processor->removeListener(&listener);
}

TEST(ParameterChanges, OnlyRealChangesWhileThePanelRunsMarkTheStateModified)
{
    auto processor = preparedProcessor();
    processor->startTimer(PluginProcessor::modifiedMarkerTimerId, 1000);

    processor->prepareToPlay(48000.0, 512);
    EXPECT_FALSE(processor->pendingModified.load());

    // InfoDump is the editor's notice to the host, no setting of the user's.
    processor->parameterChanged(kInfoDumpId, 1.0f);
    EXPECT_FALSE(processor->pendingModified.load());
    EXPECT_EQ(processor->infoDumpValue.load(), 0.0f);

    processor->parameterChanged(kOutputId, 1.0f);
    EXPECT_TRUE(processor->pendingModified.load());

    processor->stopTimer(PluginProcessor::modifiedMarkerTimerId);
}

TEST(ParameterChanges, PrepareResetsTheTransformerTypeAndReappliesTheSettings)
{
    auto processor = preparedProcessor();
    processor->txEmuTypeValue.store(3.0f);
    setParameter(*processor, kHpfId, 2.0f);
    processor->prepareToPlay(96000.0, 256);

    EXPECT_EQ(processor->txEmuTypeValue.load(), 0.0f);
    EXPECT_EQ(processor->hpfValue.load(), 2.0f);
    EXPECT_EQ(processor->lowBand.getSampleRate(), 192000.0);
    EXPECT_EQ(processor->txtrModel.getSampleRate(), 96000.0);
}

// BIAS raises the level into the saturation stages and lowers it by as much after them, so a jump of
// BIAS from one end to the other must not make the two gains swell the level while they glide.
TEST(ParameterChanges, BiasJumpUpKeepsTheLevel)
{
    using namespace processor_test;
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;
    auto processor = makeProcessor(rate, blockSize);
    setParameter(*processor, kBiasId, -36.0f);

    constexpr double level = 0.25;
    constexpr int numBlocks = 40;
    const auto input = sine(1000.0, rate, blockSize * numBlocks, level);
    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::MidiBuffer midi;
    float peak = 0.0f;
    for (int block = 0; block < numBlocks; ++block)
    {
        if (block == numBlocks / 2)
            setParameter(*processor, kBiasId, 36.0f);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample(channel, i, input[static_cast<size_t>(block * blockSize + i)]);
        processor->processBlock(buffer, midi);
        peak = std::max(peak, buffer.getMagnitude(0, blockSize));
    }
    EXPECT_LE(peak, 1.5 * level);
}

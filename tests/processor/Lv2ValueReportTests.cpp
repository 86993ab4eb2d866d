#include "processor/GlobalKeys.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

// What JUCE's LV2 wrapper hears of the processor's parameters: it listens to the processor and
// sends the host every value it is told of.
namespace
{
struct Report
{
    int parameterIndex;
    float value;
};

class ReportedValues : public juce::AudioProcessorListener
{
public:
    void audioProcessorParameterChanged(juce::AudioProcessor*, int parameterIndex, float newValue) override
    {
        reports.push_back({parameterIndex, newValue});
    }
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}

    // Every parameter reported exactly once, each with its current value.
    bool everyParameterOnceAsItIs(const juce::AudioProcessor& processor) const
    {
        std::map<int, int> counts;
        for (const auto& report : reports)
        {
            if (report.value != processor.getParameters()[report.parameterIndex]->getValue())
                return false;
            ++counts[report.parameterIndex];
        }
        if (static_cast<int>(counts.size()) != processor.getParameters().size())
            return false;
        for (const auto& [index, count] : counts)
            if (count != 1)
                return false;
        return true;
    }

    std::vector<Report> reports;
};

std::unique_ptr<PluginProcessor> processorFor(juce::AudioProcessor::WrapperType wrapper)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin(wrapper);
    auto processor = std::make_unique<PluginProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Undefined);
    return processor;
}

void playBlock(PluginProcessor& processor)
{
    juce::AudioBuffer<float> block(2, 256);
    block.clear();
    juce::MidiBuffer midi;
    processor.processBlock(block, midi);
}

class Lv2ValueReportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        processor = processorFor(juce::AudioProcessor::wrapperType_LV2);
        processor->addListener(&heard);
        processor->prepareToPlay(48000.0, 256);
    }

    void TearDown() override { processor->removeListener(&heard); }

    void meterTimer() { processor->timerCallback(PluginProcessor::meterRampTimerId); }

    std::unique_ptr<PluginProcessor> processor;
    ReportedValues heard;
};
} // namespace

// After the wrapper's prepare, and twice more once the host has run a block since the last report
// (a host may not read what its first block sends), then no more.
TEST_F(Lv2ValueReportTest, EveryValueIsReportedAfterPrepareAndTwiceMoreAfterBlocks)
{
    EXPECT_TRUE(heard.everyParameterOnceAsItIs(*processor));

    for (int repeat = 0; repeat < 2; ++repeat)
    {
        SCOPED_TRACE("repeat " + std::to_string(repeat));
        heard.reports.clear();
        meterTimer();
        EXPECT_TRUE(heard.reports.empty()) << "no block since the last report";

        playBlock(*processor);
        meterTimer();
        EXPECT_TRUE(heard.everyParameterOnceAsItIs(*processor));
    }

    heard.reports.clear();
    playBlock(*processor);
    meterTimer();
    EXPECT_TRUE(heard.reports.empty());
}

TEST_F(Lv2ValueReportTest, EveryValueIsReportedAfterARestore)
{
    juce::MemoryBlock state;
    processor->getStateInformation(state);
    heard.reports.clear();

    processor->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    EXPECT_TRUE(heard.everyParameterOnceAsItIs(*processor));
}

// The host's own change is not echoed while it is a step; set between steps, the step the
// parameter took goes back.
TEST_F(Lv2ValueReportTest, AHostValueBetweenStepsIsAnsweredWithTheStepTaken)
{
    for (int i = 0; i < 3; ++i)
    {
        playBlock(*processor);
        meterTimer();
    }

    auto* hpf = processor->valueTreeState.getParameter(kHpfId);
    hpf->setValueNotifyingHost(0.5f);
    heard.reports.clear();
    meterTimer();
    EXPECT_TRUE(heard.reports.empty());

    hpf->setValueNotifyingHost(0.3f); // 1.2 of 0..4
    heard.reports.clear();
    meterTimer();
    ASSERT_EQ(heard.reports.size(), 1u);
    EXPECT_EQ(heard.reports[0].parameterIndex, hpf->getParameterIndex());
    EXPECT_EQ(heard.reports[0].value, 0.25f);
}

// Other wrappers would take a report for an edit by the user.
TEST(Lv2ValueReport, NothingIsReportedInOtherWrappers)
{
    for (const auto wrapper :
         {juce::AudioProcessor::wrapperType_VST3, juce::AudioProcessor::wrapperType_Standalone})
    {
        auto processor = processorFor(wrapper);
        ReportedValues heard;
        processor->addListener(&heard);
        processor->prepareToPlay(48000.0, 256);
        playBlock(*processor);
        processor->timerCallback(PluginProcessor::meterRampTimerId);
        processor->valueTreeState.getParameter(kHpfId)->setValueNotifyingHost(0.3f);
        processor->timerCallback(PluginProcessor::meterRampTimerId);
        processor->removeListener(&heard);

        EXPECT_EQ(heard.reports.size(), 1u)
            << juce::AudioProcessor::getWrapperTypeDescription(wrapper) << ": only the host's own change";
    }
}

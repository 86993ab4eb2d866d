/*
 * Checks the processor's answers to a host: name, MIDI and tail, the single fixed program, stereo
 * buses, which layouts it accepts, what prepareToPlay stores and resets, the wrapper and system
 * names, the factory function, and for each wrapper whether the plug-in's own Bypass becomes the
 * host's bypass. A fresh processor is built in each test, and the only global it changes, the type
 * given to the next new plug-in, is set back to undefined right after construction.
 */
#include "processor/GlobalKeys.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
juce::AudioProcessor::BusesLayout layoutOf(const juce::AudioChannelSet& input,
                                           const juce::AudioChannelSet& output)
{
    // One input and one output bus, matching the single pair the processor creates.
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(input);
    layout.outputBuses.add(output);
    return layout;
}
} // namespace

TEST(PluginProcessor, AnswersHostQueriesAsAnEffectWithoutMidi)
{
    PluginProcessor processor;

    EXPECT_EQ(processor.getName(), "Zelk Qir EQ");
    EXPECT_EQ(processor.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE(processor.acceptsMidi());
    EXPECT_FALSE(processor.producesMidi());
    EXPECT_FALSE(processor.isMidiEffect());
    // With no wrapper set, no bypass parameter is handed to the host.
    EXPECT_EQ(processor.getBypassParameter(), nullptr);
    EXPECT_TRUE(processor.hasEditor());
    EXPECT_FALSE(processor.supportsDoublePrecisionProcessing());
    EXPECT_EQ(processor.getLatencySamples(), 0);

    EXPECT_EQ(processor.getNumPrograms(), 1);
    EXPECT_EQ(processor.getCurrentProgram(), 0);
    EXPECT_EQ(processor.getProgramName(0), "Default");
    processor.setCurrentProgram(0);
    // Renaming is ignored: the one program keeps its name.
    processor.changeProgramName(0, "Renamed");
    EXPECT_EQ(processor.getProgramName(0), "Default");
}

// The wrapper a processor is built for decides which bypass its host drives: VST3 and AAX take the
// plug-in's own Bypass, so that the host's button and IN are one switch; LV2's wrapper would set a
// returned parameter from its "enabled" port before every block, so there the host keeps its own.
struct HostBypassCase
{
    juce::AudioProcessor::WrapperType wrapper;
    bool ownBypassIsTheHosts;
};

class PluginProcessorHostBypass : public ::testing::TestWithParam<HostBypassCase>
{
};

TEST_P(PluginProcessorHostBypass, IsTheOwnBypassOnlyWhereTheWrapperLeavesItToTheHost)
{
    // The wrapper type is read when a processor is built, so it is set just before construction
    // and reset right after so later tests build undefined processors.
    juce::AudioProcessor::setTypeOfNextNewPlugin(GetParam().wrapper);
    PluginProcessor processor;
    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Undefined);
    ASSERT_EQ(processor.wrapperType, GetParam().wrapper);

    auto* hostBypass = processor.getBypassParameter();
    if (!GetParam().ownBypassIsTheHosts)
    {
        EXPECT_EQ(hostBypass, nullptr);
        return;
    }

    ASSERT_NE(hostBypass, nullptr);
    EXPECT_EQ(hostBypass, processor.valueTreeState.getParameter(kBypassId));
    // The host's bypass is the plug-in's own Bypass, second in the parameter list.
    EXPECT_EQ(hostBypass, processor.getParameters()[1]);

    // The host's bypass button is IN: both read and write the one value.
    hostBypass->setValueNotifyingHost(1.0f);
    EXPECT_EQ(processor.bypassValue.load(), 1.0f);
    EXPECT_EQ(hostBypass->getCurrentValueAsText(), "ON");
}

INSTANTIATE_TEST_SUITE_P(
    Wrappers, PluginProcessorHostBypass,
    ::testing::Values(HostBypassCase{juce::AudioProcessor::wrapperType_VST3, true},
                      HostBypassCase{juce::AudioProcessor::wrapperType_AAX, true},
                      HostBypassCase{juce::AudioProcessor::wrapperType_LV2, false},
                      HostBypassCase{juce::AudioProcessor::wrapperType_Standalone, false},
                      HostBypassCase{juce::AudioProcessor::wrapperType_Undefined, false}),
    [](const ::testing::TestParamInfo<HostBypassCase>& testCase)
    { return std::string(juce::AudioProcessor::getWrapperTypeDescription(testCase.param.wrapper)); });

TEST(PluginProcessor, StartsWithStereoInputAndOutputBuses)
{
    PluginProcessor processor;

    ASSERT_EQ(processor.getBusCount(true), 1);
    ASSERT_EQ(processor.getBusCount(false), 1);
    EXPECT_EQ(processor.getBus(true, 0)->getName(), "Input");
    EXPECT_EQ(processor.getBus(false, 0)->getName(), "Output");
    EXPECT_EQ(processor.getMainBusNumInputChannels(), 2);
    EXPECT_EQ(processor.getMainBusNumOutputChannels(), 2);
    EXPECT_TRUE(processor.getBus(true, 0)->isEnabledByDefault());
    EXPECT_TRUE(processor.getBus(false, 0)->isEnabledByDefault());
}

TEST(PluginProcessor, AcceptsOnlyMonoToMonoAndStereoToStereo)
{
    using Set = juce::AudioChannelSet;
    PluginProcessor processor;

    EXPECT_TRUE(processor.isBusesLayoutSupported(layoutOf(Set::mono(), Set::mono())));
    EXPECT_TRUE(processor.isBusesLayoutSupported(layoutOf(Set::stereo(), Set::stereo())));

    // Refused layouts include mismatched counts, a disabled bus on either side, more than two
    // channels, and two discrete channels that are not the stereo set.
    const std::pair<Set, Set> refused[] = {
        {Set::mono(), Set::stereo()},
        {Set::stereo(), Set::mono()},
        {Set::disabled(), Set::stereo()},
        {Set::stereo(), Set::disabled()},
        {Set::disabled(), Set::disabled()},
        {Set::createLCR(), Set::createLCR()},
        {Set::quadraphonic(), Set::quadraphonic()},
        {Set::create5point1(), Set::create5point1()},
        {Set::stereo(), Set::createLCR()},
        {Set::discreteChannels(2), Set::discreteChannels(2)},
    };

    for (const auto& [input, output] : refused)
        EXPECT_FALSE(processor.isBusesLayoutSupported(layoutOf(input, output)))
            << input.getDescription() << " -> " << output.getDescription();
}

TEST(PluginProcessor, PrepareStoresTheProcessSpecOfTheMainBus)
{
    PluginProcessor processor;
    // A mono layout makes the stored channel count 1, not the default 2.
    ASSERT_TRUE(
        processor.setBusesLayout(layoutOf(juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono())));

    processor.prepareToPlay(96000.0, 256);

    EXPECT_EQ(processor.currentSampleRate, 96000.0);
    EXPECT_EQ(processor.currentBlockSize, 256);
    EXPECT_EQ(processor.currentNumChannels, 1);
}

TEST(PluginProcessor, PrepareResetsTheTransformerType)
{
    PluginProcessor processor;
    // The transformer type starts at 3, and each prepareToPlay sets it back to 0, even after it
    // was changed to 2.
    EXPECT_EQ(processor.txEmuTypeValue.load(), 3.0f);

    processor.prepareToPlay(44100.0, 512);
    EXPECT_EQ(processor.txEmuTypeValue.load(), 0.0f);

    processor.txEmuTypeValue = 2.0f;
    processor.prepareToPlay(48000.0, 64);
    EXPECT_EQ(processor.txEmuTypeValue.load(), 0.0f);
}

TEST(PluginProcessor, ReportsWrapperAndOperatingSystem)
{
    PluginProcessor processor;

    // Outside any plug-in wrapper the framework reports the undefined wrapper type.
    EXPECT_EQ(processor.wrapperTypeName, "Undefined");
    EXPECT_EQ(processor.osName, juce::SystemStats::getOperatingSystemName());
    EXPECT_FALSE(processor.osName.isEmpty());
}

TEST(PluginProcessor, FactoryBuildsAFreshProcessor)
{
    std::unique_ptr<juce::AudioProcessor> processor(createPluginFilter());

    ASSERT_NE(dynamic_cast<PluginProcessor*>(processor.get()), nullptr);
    // A processor made by the factory exposes 20 parameters.
    EXPECT_EQ(processor->getParameters().size(), 20);
}

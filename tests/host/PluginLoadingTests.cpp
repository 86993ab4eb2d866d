#include "tests/host/BuiltPlugin.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using Format = BuiltPlugin::Format;

struct ExpectedParameter
{
    const char* name;
    float minimum;
    float maximum;
    float defaultValue;
    const char* defaultText;
};

// The plug-in's parameters as the host's parameter list shows them, in the plug-in's order.
const ExpectedParameter expectedParameters[] = {
    {"InfoDump", 0.0f, 1.0f, 0.0f, " "},        {"Bypass", 0.0f, 1.0f, 0.0f, "OFF"},
    {"Polarity Flip", 0.0f, 1.0f, 0.0f, "OFF"}, {"OS SW", 0.0f, 1.0f, 1.0f, "ON"},
    {"HPF", 0.0f, 4.0f, 0.0f, "OFF"},           {"LPF", 0.0f, 4.0f, 4.0f, "OFF"},
    {"EQ Mult.", 0.0f, 2.0f, 2.0f, "1.00"},     {"EQ L Band", 0.0f, 1.0f, 1.0f, "Peak"},
    {"EQ H Band", 0.0f, 1.0f, 1.0f, "Peak"},    {"EQ L Freq", 0.0f, 6.0f, 0.0f, "30"},
    {"EQ LM Freq", 0.0f, 6.0f, 0.0f, "75"},     {"EQ MH Freq", 0.0f, 6.0f, 0.0f, "800"},
    {"EQ H Freq", 0.0f, 6.0f, 0.0f, "2500"},    {"EQ L Gain", -5.0f, 5.0f, 0.0f, "0.00"},
    {"EQ LM Gain", -5.0f, 5.0f, 0.0f, "0.00"},  {"EQ MH Gain", -5.0f, 5.0f, 0.0f, "0.00"},
    {"EQ H Gain", -5.0f, 5.0f, 0.0f, "0.00"},   {"M. Out", -12.0f, 12.0f, 0.0f, "0.00 dB"},
    {"BIAS", -36.0f, 36.0f, 0.0f, "0.00"},      {"Smooth", 0.0f, 1.0f, 0.0f, "OFF"},
};

class HostedPluginTest : public ::testing::TestWithParam<Format>
{
protected:
    std::unique_ptr<juce::AudioPluginInstance> load()
    {
        juce::String error;
        auto instance = BuiltPlugin::instantiate(GetParam(), 44100.0, 512, error);
        EXPECT_NE(instance, nullptr) << error;
        return instance;
    }

    // The plug-in's own parameters: the host wrappers add a host-bypass parameter of their own.
    static juce::Array<juce::AudioProcessorParameter*> pluginParameters(juce::AudioPluginInstance& instance)
    {
        auto parameters = instance.getParameters();
        parameters.removeFirstMatchingValue(instance.getBypassParameter());
        return parameters;
    }

    static juce::AudioProcessor::BusesLayout layoutOf(const juce::AudioChannelSet& input,
                                                      const juce::AudioChannelSet& output)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add(input);
        layout.outputBuses.add(output);
        return layout;
    }
};

std::string nameOfFormat(const ::testing::TestParamInfo<Format>& info)
{
    return BuiltPlugin::formatName(info.param).toStdString();
}

float rms(const float* samples, int numSamples)
{
    double sum = 0.0;
    for (int i = 0; i < numSamples; ++i)
        sum += static_cast<double>(samples[i]) * samples[i];
    return static_cast<float>(std::sqrt(sum / numSamples));
}
} // namespace

TEST_P(HostedPluginTest, ScanDescribesAStereoEqualiserByKorvinTessel)
{
    juce::String error;
    const auto description = BuiltPlugin::describe(GetParam(), error);
    ASSERT_NE(description, nullptr) << error;

    EXPECT_EQ(description->name, "Zelk Qir EQ");
    EXPECT_EQ(description->manufacturerName, "Korvin Tessel");
    EXPECT_EQ(description->pluginFormatName, BuiltPlugin::formatName(GetParam()));
    EXPECT_FALSE(description->isInstrument);
    EXPECT_EQ(description->numInputChannels, 2);
    EXPECT_EQ(description->numOutputChannels, 2);

    if (GetParam() == Format::vst3)
    {
        EXPECT_EQ(description->version, "1.1.1");
        EXPECT_EQ(description->category, "Fx|EQ");
    }
    else
    {
        // JUCE's LV2 host reads no version; the bundle declares it, checked below.
        EXPECT_EQ(description->category, "Equaliser Plugin");
    }
}

TEST(HostedLv2Bundle, DeclaresVersionOneOneOne)
{
    const auto ttl = juce::File(ZELK_BUILT_LV2).getChildFile("dsp.ttl").loadFileAsString();

    EXPECT_TRUE(ttl.contains("doap:revision \"1.1.1\""));
    EXPECT_TRUE(ttl.contains("lv2:minorVersion 1 ;"));
    EXPECT_TRUE(ttl.contains("lv2:microVersion 1 ;"));
}

TEST_P(HostedPluginTest, IsAnEffectWithoutMidiOrTail)
{
    const auto instance = load();
    ASSERT_NE(instance, nullptr);

    EXPECT_EQ(instance->getName(), "Zelk Qir EQ");
    EXPECT_FALSE(instance->acceptsMidi());
    EXPECT_FALSE(instance->producesMidi());
    EXPECT_EQ(instance->getTailLengthSeconds(), 0.0);
}

TEST_P(HostedPluginTest, ShowsTheTwentyParametersWithTheirDefaults)
{
    const auto instance = load();
    ASSERT_NE(instance, nullptr);

    const auto parameters = pluginParameters(*instance);
    ASSERT_EQ(parameters.size(), static_cast<int>(std::size(expectedParameters)));

    for (const auto& expected : expectedParameters)
    {
        SCOPED_TRACE(expected.name);

        // JUCE's LV2 host lists parameters by URI rather than in the plug-in's order.
        const auto position =
            GetParam() == Format::vst3
                ? static_cast<int>(&expected - expectedParameters)
                : static_cast<int>(std::find_if(parameters.begin(), parameters.end(),
                                                [&](auto* p) { return p->getName(100) == expected.name; }) -
                                   parameters.begin());
        auto* parameter = parameters[position];
        ASSERT_NE(parameter, nullptr);
        EXPECT_EQ(parameter->getName(100), expected.name);

        const auto normalisedDefault =
            (expected.defaultValue - expected.minimum) / (expected.maximum - expected.minimum);
        EXPECT_NEAR(parameter->getDefaultValue(), normalisedDefault, 1.0e-6f);
        EXPECT_NEAR(parameter->getValue(), normalisedDefault, 1.0e-6f);

        // Only VST3 carries the plug-in's own display texts; LV2 hosts format the raw number.
        if (GetParam() == Format::vst3)
        {
            EXPECT_EQ(parameter->getCurrentValueAsText(), expected.defaultText);
        }
    }
}

TEST_P(HostedPluginTest, AcceptsMatchingMonoAndStereoLayoutsOnly)
{
    using Set = juce::AudioChannelSet;
    const auto instance = load();
    ASSERT_NE(instance, nullptr);

    EXPECT_TRUE(instance->checkBusesLayoutSupported(layoutOf(Set::stereo(), Set::stereo())));

    // An LV2 plug-in has a fixed set of audio ports, so JUCE exports only the default stereo one.
    if (GetParam() == Format::vst3)
    {
        EXPECT_TRUE(instance->checkBusesLayoutSupported(layoutOf(Set::mono(), Set::mono())));
    }

    for (const auto& [input, output] :
         {std::pair{Set::mono(), Set::stereo()}, std::pair{Set::stereo(), Set::mono()},
          std::pair{Set::createLCR(), Set::createLCR()}})
        EXPECT_FALSE(instance->checkBusesLayoutSupported(layoutOf(input, output)))
            << input.getDescription() << " -> " << output.getDescription();
}

TEST_P(HostedPluginTest, StereoBlocksPassThroughAtTheirLevel)
{
    constexpr double sampleRate = 44100.0;
    constexpr int blockSize = 512;
    constexpr int numBlocks = 40;

    const auto instance = load();
    ASSERT_NE(instance, nullptr);
    ASSERT_TRUE(
        instance->setBusesLayout(layoutOf(juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo())));
    instance->prepareToPlay(sampleRate, blockSize);

    // Different tones left and right, 12 dB below full scale, so a swap or a silenced channel shows.
    const double frequencies[] = {1000.0, 440.0};
    juce::AudioBuffer<float> input(2, blockSize * numBlocks);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < input.getNumSamples(); ++i)
            input.setSample(channel, i,
                            0.25f * static_cast<float>(std::sin(juce::MathConstants<double>::twoPi *
                                                                frequencies[channel] * i / sampleRate)));

    juce::AudioBuffer<float> output(input);
    juce::MidiBuffer midi;
    for (int block = 0; block < numBlocks; ++block)
    {
        juce::AudioBuffer<float> view(output.getArrayOfWritePointers(), 2, block * blockSize, blockSize);
        instance->processBlock(view, midi);
    }
    instance->releaseResources();

    for (int channel = 0; channel < 2; ++channel)
    {
        SCOPED_TRACE(channel);
        for (int i = 0; i < output.getNumSamples(); ++i)
            ASSERT_TRUE(std::isfinite(output.getSample(channel, i))) << "sample " << i;

        // Past start-up ramps and latency, the level with every setting at its default.
        const int settled = blockSize * numBlocks / 2;
        const auto inputLevel = rms(input.getReadPointer(channel, settled), input.getNumSamples() - settled);
        const auto outputLevel =
            rms(output.getReadPointer(channel, settled), output.getNumSamples() - settled);
        EXPECT_NEAR(juce::Decibels::gainToDecibels(outputLevel / inputLevel), 0.0f, 1.0f);

        // The other channel's tone must not have leaked in: correlate with this channel's input.
        double correlation = 0.0;
        for (int i = settled; i < output.getNumSamples(); ++i)
            correlation +=
                static_cast<double>(output.getSample(channel, i)) * input.getSample(1 - channel, i);
        EXPECT_LT(std::abs(correlation) / (output.getNumSamples() - settled), 0.01 * inputLevel * inputLevel);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, HostedPluginTest, ::testing::Values(Format::vst3, Format::lv2),
                         nameOfFormat);

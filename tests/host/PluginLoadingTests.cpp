/*
 * Loads the built plug-in through JUCE's VST3 and LV2 hosts and checks what a host sees before and
 * during playback: the scanned description, the version the LV2 bundle declares, no MIDI or tail,
 * which bus layouts are accepted, and that default settings pass two stereo tones at their level
 * without mixing the channels. HostedPluginTest is instantiated once per format, so each TEST_P
 * runs for both. load instantiates at 44.1 kHz with 512-sample blocks, and callers still ASSERT on
 * its result because its EXPECT_NE does not end the test.
 */
#include "tests/host/BuiltPlugin.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using Format = BuiltPlugin::Format;

class HostedPluginTest : public ::testing::TestWithParam<Format>
{
protected:
    BuiltPlugin::Instance load()
    {
        juce::String error;
        auto instance = BuiltPlugin::instantiate(GetParam(), 44100.0, 512, error);
        EXPECT_NE(instance, nullptr) << error;
        return instance;
    }

    // Builds a layout with exactly one input and one output bus, so each check varies only the
    // channel sets.
    static juce::AudioProcessor::BusesLayout layoutOf(const juce::AudioChannelSet& input,
                                                      const juce::AudioChannelSet& output)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add(input);
        layout.outputBuses.add(output);
        return layout;
    }
};

// Gives each generated test the format's name as its suffix instead of a numeric index.
std::string nameOfFormat(const ::testing::TestParamInfo<Format>& info)
{
    return BuiltPlugin::formatName(info.param).toStdString();
}

// Accumulates the squares in double so long buffers lose no precision. numSamples must be
// positive, since zero gives 0/0. Example: a 0.25-amplitude sine over whole cycles gives about
// 0.177.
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
    // Reads the bundle's dsp.ttl as text. A missing file gives an empty string, so every contains
    // check below fails rather than the test crashing.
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

    // Mismatched channel counts and a three-channel set must all be refused.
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
    // The layout must be set before prepareToPlay so the blocks are processed with two channels.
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
        // Each view points into output at the block's offset, so processing happens in place and
        // output ends up holding the consecutive processed blocks, as a host's successive
        // callbacks would.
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
        // The output level must be within 1 dB of the input level.
        EXPECT_NEAR(juce::Decibels::gainToDecibels(outputLevel / inputLevel), 0.0f, 1.0f);

        // The other channel's tone must not have leaked in: correlate with this channel's input.
        double correlation = 0.0;
        for (int i = settled; i < output.getNumSamples(); ++i)
            correlation +=
                static_cast<double>(output.getSample(channel, i)) * input.getSample(1 - channel, i);
        // The sum is divided by the sample count to give an average product. A fully leaked
        // 0.25-amplitude tone would average about 0.25² / 2 ≈ 0.031, which equals inputLevel². The
        // bound therefore allows 1% of that, about 3.1e-4, while the unrelated 1000 Hz and 440 Hz
        // tones average to nearly zero.
        EXPECT_LT(std::abs(correlation) / (output.getNumSamples() - settled), 0.01 * inputLevel * inputLevel);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, HostedPluginTest, ::testing::Values(Format::vst3, Format::lv2),
                         nameOfFormat);

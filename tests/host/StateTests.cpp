#include "tests/host/BuiltPlugin.h"
#include "tests/host/HostedAudio.h"
#include "tests/support/ProcessorState.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
using Format = BuiltPlugin::Format;

std::string nameOfFormat(const ::testing::TestParamInfo<Format>& info)
{
    return BuiltPlugin::formatName(info.param).toStdString();
}

// A legal value of every one of our parameters (a whole step of its interval), drawn at random,
// as normalised values in the order of expectedParameters.
std::vector<float> randomSettings(juce::Random& random)
{
    std::vector<float> settings;
    for (const auto& expected : expectedParameters)
    {
        const auto step = random.nextInt(expected.numSteps());
        settings.push_back(
            expected.normalised(expected.minimum + static_cast<float>(step) * expected.interval));
    }
    return settings;
}

class HostedStateTest : public ::testing::TestWithParam<Format>
{
protected:
    BuiltPlugin::Instance load()
    {
        juce::String error;
        auto loaded = BuiltPlugin::instantiate(GetParam(), 44100.0, 256, error);
        EXPECT_NE(loaded, nullptr) << error;
        if (loaded != nullptr)
            loaded->prepareToPlay(44100.0, 256);
        return loaded;
    }

    // Set as a host's automation would, then one block so that the plug-in has received them.
    static void apply(juce::AudioPluginInstance& instance, const std::vector<float>& settings)
    {
        for (size_t i = 0; i < settings.size(); ++i)
            BuiltPlugin::findParameter(instance, expectedParameters[i])->setValue(settings[i]);
        playSilence(instance, 256);
    }

    static void playSilence(juce::AudioPluginInstance& instance, int numSamples)
    {
        juce::AudioBuffer<float> audio(2, numSamples);
        audio.clear();
        HostedAudio::process(instance, audio, 256);
    }

    // An LV2 plug-in tells the host about parameters its state changed with the next block.
    static void restoreAndPlay(juce::AudioPluginInstance& instance, const juce::MemoryBlock& state)
    {
        setState(instance, state);
        playSilence(instance, 256);
    }

    static void expectSettings(juce::AudioPluginInstance& instance, const std::vector<float>& settings)
    {
        for (size_t i = 0; i < settings.size(); ++i)
            EXPECT_NEAR(BuiltPlugin::findParameter(instance, expectedParameters[i])->getValue(), settings[i],
                        1.0e-6f)
                << expectedParameters[i].id;
    }
};
} // namespace

TEST_P(HostedStateTest, SavedRestoredIntoANewInstanceAndSavedAgainIsByteIdentical)
{
    juce::Random random(0x5eed0201);

    for (int round = 0; round < 4; ++round)
    {
        SCOPED_TRACE(round == 0 ? juce::String("defaults") : "random settings, round " + juce::String(round));
        const auto original = load();
        ASSERT_NE(original, nullptr);
        if (round > 0)
            apply(*original, randomSettings(random));

        const auto saved = stateOf(*original);
        ASSERT_GT(saved.getSize(), 0u);

        const auto restored = load();
        ASSERT_NE(restored, nullptr);
        setState(*restored, saved);
        EXPECT_TRUE(stateOf(*restored) == saved) << "first save:\n"
                                                 << saved.toString() << "\nsecond save:\n"
                                                 << stateOf(*restored).toString();
    }
}

TEST_P(HostedStateTest, EveryParameterIsRestored)
{
    juce::Random random(0x5eed0202);

    for (int round = 0; round < 8; ++round)
    {
        SCOPED_TRACE("round " + juce::String(round));
        const auto settings = randomSettings(random);

        const auto original = load();
        ASSERT_NE(original, nullptr);
        apply(*original, settings);
        {
            SCOPED_TRACE("set");
            expectSettings(*original, settings);
        }

        // Restored into an instance that was set differently, so that no value survives by chance.
        const auto restored = load();
        ASSERT_NE(restored, nullptr);
        apply(*restored, randomSettings(random));
        restoreAndPlay(*restored, stateOf(*original));
        {
            SCOPED_TRACE("restored");
            expectSettings(*restored, settings);
        }

        // The plug-in itself has the values, not only the host's view: a save gives them back.
        const auto again = load();
        ASSERT_NE(again, nullptr);
        restoreAndPlay(*again, stateOf(*restored));
        SCOPED_TRACE("restored from the restored instance's save");
        expectSettings(*again, settings);
    }
}

// Hosts restore projects and presets while the transport runs; the plug-in must keep producing
// clean audio and end up with exactly the state restored last.
TEST_P(HostedStateTest, RestoringWhileTheAudioThreadPlays)
{
    juce::Random random(0x5eed0203);
    std::vector<juce::MemoryBlock> states;
    for (int i = 0; i < 4; ++i)
    {
        const auto source = load();
        ASSERT_NE(source, nullptr);
        apply(*source, randomSettings(random));
        states.push_back(stateOf(*source));
    }

    const auto instance = load();
    ASSERT_NE(instance, nullptr);

    std::atomic<bool> playing{true};
    std::atomic<bool> clean{true};
    std::thread audioThread(
        [&]
        {
            juce::Random noise(0x5eed0204);
            juce::AudioBuffer<float> block(2, 256);
            while (playing)
            {
                HostedAudio::fillNoise(block, 0, 256, 0.25f, noise);
                HostedAudio::processBlock(*instance, block, 0, 256);
                if (HostedAudio::findUnusableSample(block).has_value())
                    clean = false;
            }
        });

    for (int i = 0; i < 200; ++i)
    {
        setState(*instance, states[static_cast<size_t>(i) % states.size()]);
        juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
    }
    const auto& last = states[199 % states.size()];

    playing = false;
    audioThread.join();
    EXPECT_TRUE(clean.load());

    playSilence(*instance, 1024);
    EXPECT_TRUE(stateOf(*instance) == last) << "restored:\n"
                                            << last.toString() << "\nsaved:\n"
                                            << stateOf(*instance).toString();
}

INSTANTIATE_TEST_SUITE_P(Formats, HostedStateTest, ::testing::Values(Format::vst3, Format::lv2),
                         nameOfFormat);

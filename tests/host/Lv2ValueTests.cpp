#include "tests/host/BuiltPlugin.h"
#include "tests/host/ExpectedParameters.h"
#include "tests/host/HostedAudio.h"

#include <gtest/gtest.h>

// What an LV2 host learns of the plug-in's parameters from the bundle's control ports: JUCE's LV2
// host reads their steps and texts the way LV2 defines them.
namespace
{
using Format = BuiltPlugin::Format;

class HostedLv2ValueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        juce::String error;
        instance = BuiltPlugin::instantiate(Format::lv2, 48000.0, blockSize, error);
        ASSERT_NE(instance, nullptr) << error;
        instance->prepareToPlay(48000.0, blockSize);
    }

    juce::AudioProcessorParameter& parameter(const char* id)
    {
        auto* found = BuiltPlugin::findParameter(*instance, expectedParameter(id));
        EXPECT_NE(found, nullptr) << id;
        return found != nullptr ? *found : *instance->getParameters().getFirst();
    }

    // The host plays on and runs its message loop until the condition holds: the plug-in's
    // reports leave with the blocks it processes.
    bool playUntil(const std::function<bool()>& condition)
    {
        juce::AudioBuffer<float> silence(2, blockSize);
        return HostedAudio::dispatchMessagesUntil(
            [&]
            {
                silence.clear();
                HostedAudio::process(*instance, silence, blockSize);
                return condition();
            },
            3000);
    }

    static constexpr int blockSize = 256;
    BuiltPlugin::Instance instance;
};

bool isStepped(const ExpectedParameter& expected)
{
    return expected.interval == 1.0f;
}

// The band gains' texts follow EQ Mult., and InfoDump shows a blank at both steps: the bundle names
// none of their steps.
bool hasNamedSteps(const ExpectedParameter& expected)
{
    const juce::String id(expected.id);
    return isStepped(expected) && !id.endsWith("gain_sldr") && id != "kx_zelk_infodump_btn";
}

} // namespace

// Each stepped parameter is whole steps to the host, each step named by the plug-in's own text where
// one text names it, and a named step chosen in the host is that step in the plug-in.
TEST_F(HostedLv2ValueTest, SteppedParametersOfferTheirWholeStepsByTheirTexts)
{
    for (const auto& expected : expectedParameters)
    {
        SCOPED_TRACE(expected.id);
        auto& hosted = parameter(expected.id);
        EXPECT_EQ(hosted.isDiscrete(), isStepped(expected));
        if (!isStepped(expected))
            continue;

        EXPECT_EQ(hosted.getNumSteps(), expected.numSteps());
        if (!hasNamedSteps(expected))
            continue;

        const auto& texts = expectedStepTextsOf(expected.id);
        ASSERT_EQ(static_cast<int>(texts.size()), expected.numSteps());
        for (size_t step = 0; step < texts.size(); ++step)
        {
            const auto value = expected.normalised(expected.minimum + static_cast<float>(step));
            EXPECT_EQ(hosted.getText(value, 1024), texts[step]);
            EXPECT_NEAR(hosted.getValueForText(texts[step]), value, 1.0e-6f) << texts[step];
        }
    }

    // Chosen by its text in the host, "3K" is the 3 kHz low-pass in the plug-in.
    auto& lpf = parameter("kx_zelk_eq_lpf_sldr");
    lpf.setValue(lpf.getValueForText("3K"));
    auto& highShape = parameter("kx_zelk_eq_peakhighshelf_sldr");
    highShape.setValue(highShape.getValueForText("Highshelf"));
    EXPECT_TRUE(playUntil([&] { return lpf.getCurrentValueAsText() == "3K"; }));
    EXPECT_EQ(highShape.getCurrentValueAsText(), "Highshelf");
}

#include "tests/host/BuiltPlugin.h"
#include "tests/host/ExpectedParameters.h"
#include "tests/host/HostedAudio.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace
{
using Format = BuiltPlugin::Format;

class HostedParameterTest : public ::testing::TestWithParam<Format>
{
protected:
    void SetUp() override
    {
        juce::String error;
        instance = BuiltPlugin::instantiate(GetParam(), 44100.0, 512, error);
        ASSERT_NE(instance, nullptr) << error;
    }

    juce::AudioProcessorParameter& parameter(const ExpectedParameter& expected)
    {
        auto* found = BuiltPlugin::findParameter(*instance, expected);
        EXPECT_NE(found, nullptr) << expected.id;
        return found != nullptr ? *found : *instance->getParameters().getFirst();
    }

    BuiltPlugin::Instance instance;
};

std::string nameOfFormat(const ::testing::TestParamInfo<Format>& info)
{
    return BuiltPlugin::formatName(info.param).toStdString();
}

// Texts a user may type into a host's parameter field: a text the plug-in shows names its step;
// any other text gives its leading number, which the parameter's range limits.
struct TypedText
{
    const char* id;
    const char* text;
    float expectedValue;
};

const TypedText typedTexts[] = {
    {"kx_zelk_bypass_btn", "ON", 1.0f},
    {"kx_zelk_bypass_btn", "1", 1.0f},
    {"kx_zelk_eq_peaklowshelf_sldr", "Peak", 1.0f},
    {"kx_zelk_eq_peaklowshelf_sldr", "lowshelf", 0.0f},
    {"kx_zelk_eq_hpf_sldr", "30.0", 1.0f},
    {"kx_zelk_eq_hpf_sldr", "2", 2.0f},
    {"kx_zelk_eq_lpf_sldr", "3K", 1.0f},
    {"kx_zelk_eq_lpf_sldr", "800", 0.0f},
    {"kx_zelk_eq_hfreq_sldr", "5000", 1.0f},
    {"kx_zelk_eq_lgain_sldr", "9", 4.0f},
    {"kx_zelk_eq_lgain_sldr", "-3", -3.0f},
    {"kx_zelk_output_sldr", "12.00 dB", 12.0f},
    {"kx_zelk_output_sldr", "-7.25 dB", -7.25f},
    {"kx_zelk_output_sldr", "-40", -12.0f},
    {"kx_zelk_bias_sldr", "  +3.5e1", 35.0f},
    {"kx_zelk_bias_sldr", "abc", 0.0f},
    {"kx_zelk_bias_sldr", "", 0.0f},
};
} // namespace

TEST_P(HostedParameterTest, ListsOurTwentyParametersByIdWithNamesAndDefaults)
{
    // VST3 hosts take our Bypass as their own, so they list exactly our parameters with one of them
    // flagged as the bypass. The LV2 wrapper adds its own host bypass, the "enabled" port.
    auto* hostBypass = instance->getBypassParameter();
    ASSERT_NE(hostBypass, nullptr);
    auto* ourBypass = BuiltPlugin::findParameter(*instance, expectedParameter("kx_zelk_bypass_btn"));
    if (GetParam() == Format::vst3)
    {
        EXPECT_EQ(instance->getParameters().size(), numExpectedParameters);
        EXPECT_EQ(hostBypass, ourBypass);
    }
    else
    {
        EXPECT_EQ(instance->getParameters().size(), numExpectedParameters + 1);
        EXPECT_NE(hostBypass, ourBypass);
    }
    int namedBypass = 0;
    for (auto* listed : instance->getParameters())
        namedBypass += listed->getName(100) == "Bypass" ? 1 : 0;
    EXPECT_EQ(namedBypass, GetParam() == Format::vst3 ? 1 : 2);
    EXPECT_EQ(BuiltPlugin::ourParameters(*instance).size(), numExpectedParameters);

    for (const auto& expected : expectedParameters)
    {
        SCOPED_TRACE(expected.id);
        auto& hosted = parameter(expected);
        EXPECT_EQ(hosted.getName(100), expected.name);
        EXPECT_NEAR(hosted.getDefaultValue(), expected.normalised(expected.defaultValue), 1.0e-6f);
        EXPECT_NEAR(hosted.getValue(), expected.normalised(expected.defaultValue), 1.0e-6f);
        EXPECT_TRUE(hosted.isAutomatable());

        // A host offers a stepped parameter's steps, not a continuous range that lands between them.
        const bool stepped = expected.interval == 1.0f;
        EXPECT_EQ(hosted.isDiscrete(), stepped);
        if (stepped)
        {
            EXPECT_EQ(hosted.getNumSteps(), expected.numSteps());
        }

        // VST3 carries the plug-in's own display texts; an LV2 host has the texts of the steps from
        // the bundle (see Lv2ValueTests) and formats every other value itself.
        if (GetParam() == Format::vst3)
        {
            EXPECT_EQ(hosted.getCurrentValueAsText(), expected.defaultText);
        }
    }

    // VST3 hosts list the parameters in the plug-in's order.
    if (GetParam() == Format::vst3)
    {
        const auto ours = BuiltPlugin::ourParameters(*instance);
        for (int i = 0; i < numExpectedParameters; ++i)
            EXPECT_EQ(ours[i]->getName(100), expectedParameters[i].name) << "position " << i;
    }
}

TEST_P(HostedParameterTest, EveryDefaultIsNormalisedWithinZeroToOne)
{
    for (auto* hosted : instance->getParameters())
    {
        SCOPED_TRACE(hosted->getName(100));
        EXPECT_GE(hosted->getDefaultValue(), 0.0f);
        EXPECT_LE(hosted->getDefaultValue(), 1.0f);
    }
}

// A host asks for texts anywhere in 0..1 (sliders, automation lanes) and parses whatever the user
// types; neither may crash or give a value outside the range.
TEST_P(HostedParameterTest, TextsAndParsedValuesStayValidOverTheWholeRange)
{
    constexpr int numPositions = 400;

    for (auto* hosted : instance->getParameters())
    {
        SCOPED_TRACE(hosted->getName(100));
        for (int position = 0; position <= numPositions; ++position)
        {
            const auto value = static_cast<float>(position) / numPositions;
            const auto text = hosted->getText(value, 1024);
            const auto parsed = hosted->getValueForText(text);

            ASSERT_TRUE(std::isfinite(parsed)) << "text \"" << text << "\" at " << value;
            ASSERT_GE(parsed, 0.0f) << "text \"" << text << "\" at " << value;
            ASSERT_LE(parsed, 1.0f) << "text \"" << text << "\" at " << value;
        }
    }
}

// What a user may type into a VST3 host's parameter field reaches the plug-in's own parser (JUCE's
// LV2 host parses texts itself): whatever it is, the host must get a value it can set.
TEST_P(HostedParameterTest, AnyTypedTextGivesAValueWithinZeroToOne)
{
    if (GetParam() != Format::vst3)
        GTEST_SKIP() << "JUCE's LV2 host parses texts itself";

    const char* const typedTexts[] = {"",
                                      " ",
                                      "-",
                                      "+",
                                      ".",
                                      "e",
                                      "1e40",
                                      "-1e40",
                                      "nan",
                                      "NaN dB",
                                      "-nan",
                                      "inf",
                                      "-Infinity",
                                      "ON",
                                      "\xc3\xa9t\xc3\xa9",
                                      "99999999999999999999999999999999999999999",
                                      "0x10",
                                      "1,5"};

    for (const auto& expected : expectedParameters)
    {
        SCOPED_TRACE(expected.id);
        for (const auto* typed : typedTexts)
        {
            const auto parsed = parameter(expected).getValueForText(juce::String::fromUTF8(typed));
            EXPECT_TRUE(std::isfinite(parsed) && parsed >= 0.0f && parsed <= 1.0f)
                << "typed \"" << typed << "\" gives " << parsed;
        }
    }
}

// Each step's text, as the host shows it, typed back into the host gives that step again.
TEST_P(HostedParameterTest, StepTextsNameEverySettingAndTypeBackAsIt)
{
    if (GetParam() != Format::vst3)
        GTEST_SKIP() << "the LV2 steps' texts come from the bundle; Lv2ValueTests checks them";

    for (const auto& [id, texts] : expectedStepTexts)
    {
        SCOPED_TRACE(id);
        const auto& expected = expectedParameter(id);
        ASSERT_EQ(static_cast<int>(texts.size()), expected.numSteps());

        for (size_t step = 0; step < texts.size(); ++step)
        {
            const auto value = expected.normalised(expected.minimum + static_cast<float>(step));
            const auto shown = parameter(expected).getText(value, 1024);
            EXPECT_EQ(shown, texts[step]) << "step " << step;

            // InfoDump shows the same blank at both steps, which names neither.
            if (juce::String(id) != "kx_zelk_infodump_btn")
            {
                EXPECT_NEAR(parameter(expected).getValueForText(shown), value, 1.0e-6f)
                    << "\"" << shown << "\"";
            }
        }
    }
}

TEST_P(HostedParameterTest, ContinuousTextsReadBackAsTheirValues)
{
    if (GetParam() != Format::vst3)
        GTEST_SKIP() << "JUCE's LV2 host shows a continuous value as a number of its own";

    for (const auto* id : {"kx_zelk_output_sldr", "kx_zelk_bias_sldr"})
    {
        SCOPED_TRACE(id);
        const auto& expected = expectedParameter(id);
        auto& hosted = parameter(expected);
        const auto numSteps = expected.numSteps();

        for (int step = 0; step < numSteps; step += 7)
        {
            const auto plain = expected.minimum + static_cast<float>(step) * expected.interval;
            const auto text = hosted.getText(expected.normalised(plain), 1024);

            const auto unit = juce::String(id) == "kx_zelk_output_sldr" ? " dB" : "";
            EXPECT_EQ(text, juce::String(plain, 2) + unit);
            EXPECT_NEAR(hosted.getValueForText(text), expected.normalised(plain), 1.0e-6f) << text;
        }
    }
}

TEST_P(HostedParameterTest, TypedTextsNameTheirStepElseUseTheirLeadingNumber)
{
    if (GetParam() != Format::vst3)
        GTEST_SKIP() << "JUCE's LV2 host parses texts itself";

    for (const auto& typed : typedTexts)
    {
        const auto& expected = expectedParameter(typed.id);
        EXPECT_NEAR(parameter(expected).getValueForText(typed.text), expected.normalised(typed.expectedValue),
                    1.0e-6f)
            << typed.id << " \"" << typed.text << "\"";
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, HostedParameterTest, ::testing::Values(Format::vst3, Format::lv2),
                         nameOfFormat);

namespace
{
// Counts the notices that JUCE's VST3 host passes on from the plug-in's restarts of its component.
class ParameterInfoNotices : public juce::AudioProcessorListener
{
public:
    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.parameterInfoChanged)
            ++count;
    }
    std::atomic<int> count{0};
};
} // namespace

// A VST3 host shows a band gain's text as it last read it, and the texts follow EQ Mult.: when the
// multiplier changes, the plug-in restarts its component with "values changed" (JUCE's host passes
// that on as a parameter-info notice), and the host reads the new text. Stopped, the change arrives
// on the message thread; playing, it may first arrive on the host's audio thread.
TEST(HostedGainTexts, AHostIsToldToReadThemAgainWhenEqMultChanges)
{
    for (const bool playing : {false, true})
    {
        SCOPED_TRACE(playing ? "playing" : "stopped");
        juce::String error;
        auto instance = BuiltPlugin::instantiate(Format::vst3, 44100.0, 512, error);
        ASSERT_NE(instance, nullptr) << error;
        instance->prepareToPlay(44100.0, 512);
        const auto& gainExpected = expectedParameter("kx_zelk_eq_lgain_sldr");
        const auto& multExpected = expectedParameter("kx_zelk_eq_gainx_sldr");
        auto* lowGain = BuiltPlugin::findParameter(*instance, gainExpected);
        auto* multiplier = BuiltPlugin::findParameter(*instance, multExpected);
        ASSERT_NE(lowGain, nullptr);
        ASSERT_NE(multiplier, nullptr);

        lowGain->setValue(gainExpected.normalised(4.0f));
        ASSERT_TRUE(HostedAudio::dispatchMessagesUntil(
            [&] { return lowGain->getCurrentValueAsText() == "9.00"; }, 3000));

        std::atomic<bool> keepPlaying{playing};
        std::thread audioThread(
            [&]
            {
                juce::AudioBuffer<float> block(2, 512);
                while (keepPlaying)
                {
                    block.clear();
                    HostedAudio::processBlock(*instance, block, 0, 512);
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
            });

        ParameterInfoNotices notices;
        instance->addListener(&notices);
        for (const auto& [step, text] :
             {std::pair{1.0f, "4.50"}, std::pair{0.0f, "2.25"}, std::pair{2.0f, "9.00"}})
        {
            SCOPED_TRACE(text);
            notices.count = 0;
            multiplier->setValue(multExpected.normalised(step));
            EXPECT_TRUE(HostedAudio::dispatchMessagesUntil([&] { return notices.count > 0; }, 3000));
            EXPECT_EQ(lowGain->getCurrentValueAsText(), text);
        }

        keepPlaying = false;
        audioThread.join();
        instance->removeListener(&notices);
    }
}

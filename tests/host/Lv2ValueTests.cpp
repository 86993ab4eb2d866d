#include "tests/host/BuiltPlugin.h"
#include "tests/host/ExpectedParameters.h"
#include "tests/host/HostedAudio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

// What an LV2 host learns of the plug-in's parameters: JUCE's LV2 wrapper tells a host a value only
// when the plug-in changes it, and the bundle's description of the stepped parameters had their
// steps at normalised values. JUCE's LV2 host reads the description and the plug-in's reports the
// way LV2 defines them.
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

// The state block of a preset holding the given values and defaults for the rest.
juce::MemoryBlock presetWith(const std::map<juce::String, float>& values)
{
    juce::XmlElement root("Zelk");
    for (const auto& [id, value] : values)
    {
        auto* child = root.createNewChildElement("PARAM");
        child->setAttribute("id", id);
        child->setAttribute("value", static_cast<double>(value));
    }
    const auto text = root.toString(juce::XmlElement::TextFormat().singleLine());

    juce::MemoryOutputStream block;
    block.write("VC2!", 4);
    block.writeInt(static_cast<int>(text.getNumBytesAsUTF8()));
    block.write(text.toRawUTF8(), text.getNumBytesAsUTF8());
    block.writeByte(0);
    return block.getMemoryBlock();
}

juce::File defaultPresetFile()
{
    return juce::File::getSpecialLocation(juce::File::userHomeDirectory)
        .getChildFile("Documents/Korvin Tessel/Zelk Qir EQ/Presets/Default.ZelkPreset");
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

    // Chosen by its text in the host, "3K" is the 3 kHz low-pass in the plug-in, which reports it.
    auto& lpf = parameter("kx_zelk_eq_lpf_sldr");
    lpf.setValue(lpf.getValueForText("3K"));
    auto& highShape = parameter("kx_zelk_eq_peakhighshelf_sldr");
    highShape.setValue(highShape.getValueForText("Highshelf"));
    EXPECT_TRUE(playUntil([&] { return lpf.getCurrentValueAsText() == "3K"; }));
    EXPECT_EQ(highShape.getCurrentValueAsText(), "Highshelf");
}

// A host may set a parameter between its steps (a drawn automation line, a slider of its own): it is
// told the step the plug-in took. The bundle declares the stepped parameters as integers, which
// JUCE's LV2 host sends as whole numbers; the finer steps of M. Out it sends as they are.
TEST_F(HostedLv2ValueTest, AValueBetweenStepsComesBackAsTheStepTaken)
{
    const auto& hpf = expectedParameter("kx_zelk_eq_hpf_sldr");
    parameter(hpf.id).setValue(hpf.normalised(1.237f));
    EXPECT_TRUE(playUntil([&] { return parameter(hpf.id).getValue() == hpf.normalised(1.0f); }))
        << parameter(hpf.id).getValue();

    const auto& output = expectedParameter("kx_zelk_output_sldr");
    parameter(output.id).setValue(output.normalised(-3.14159f));
    EXPECT_TRUE(playUntil(
        [&] { return std::abs(parameter(output.id).getValue() - output.normalised(-3.14f)) < 1.0e-6f; }))
        << parameter(output.id).getCurrentValueAsText();
}

// The values an instance starts with (here its Default preset's, which the user may have saved
// with other settings) reach the host, which would otherwise show the bundle's defaults.
TEST(HostedLv2Values, TheHostLearnsTheValuesANewInstanceStartsWith)
{
    const std::map<juce::String, float> saved{
        {"kx_zelk_eq_hpf_sldr", 2.0f},   {"kx_zelk_eq_lpf_sldr", 1.0f},
        {"kx_vorn_os_btn", 0.0f},        {"kx_zelk_eq_lgain_sldr", -3.0f},
        {"kx_zelk_output_sldr", -4.5f},  {"kx_zelk_eq_peaklowshelf_sldr", 0.0f},
        {"kx_zelk_eq_gainx_sldr", 1.0f}, {"kx_zelk_bias_sldr", 7.25f}};
    const auto preset = defaultPresetFile();
    ASSERT_TRUE(preset.getParentDirectory().createDirectory());
    const auto block = presetWith(saved);
    ASSERT_TRUE(preset.replaceWithData(block.getData(), block.getSize()));

    juce::String error;
    auto instance = BuiltPlugin::instantiate(Format::lv2, 48000.0, 256, error);
    ASSERT_NE(instance, nullptr) << error;
    instance->prepareToPlay(48000.0, 256);

    const auto learned = [&]
    {
        for (const auto& expected : expectedParameters)
        {
            const auto it = saved.find(expected.id);
            const auto value = it != saved.end() ? it->second : expected.defaultValue;
            if (std::abs(BuiltPlugin::findParameter(*instance, expected)->getValue() -
                         expected.normalised(value)) > 1.0e-6f)
                return false;
        }
        return true;
    };

    juce::AudioBuffer<float> silence(2, 256);
    const auto learnedInTime = HostedAudio::dispatchMessagesUntil(
        [&]
        {
            silence.clear();
            HostedAudio::process(*instance, silence, 256);
            return learned();
        },
        3000);

    // The next instance starts from the plain defaults again.
    instance.reset();
    preset.deleteFile();

    EXPECT_TRUE(learnedInTime);
}

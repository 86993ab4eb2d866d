/*
 * Checks the host-visible parameter list of PluginProcessor against a fixed table, and then how
 * each parameter turns values into display text and typed text back into values. A fixture gives
 * each test a fresh processor and looks parameters up through its valueTreeState. Its helpers
 * convert between real parameter units and JUCE's 0..1 normalised values, so the tables can be
 * written in real units. The gain texts depend on processor.eqMultiplier, which tests set directly
 * before they read or parse text. The last tests call parseParameterText and findShownStep on
 * their own.
 */
#include "processor/GlobalKeys.h"
#include "processor/ParameterText.h"
#include "processor/PluginProcessor.h"
#include "processor/StepMappings.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
// One row per host parameter: its id, display name, range and step interval in real units, its
// default, and the text shown at that default.
struct ParameterRow
{
    const char* id;
    const char* name;
    float minimum;
    float maximum;
    // An interval of 1 makes a stepped choice or switch; output and bias move in steps of 0.01.
    float interval;
    float defaultValue;
    const char* defaultText;
};

// The host-visible parameter list, in the order hosts and saved projects know it.
const ParameterRow parameterTable[] = {
    {"kx_zelk_infodump_btn", "InfoDump", 0.0f, 1.0f, 1.0f, 0.0f, " "},
    {"kx_zelk_bypass_btn", "Bypass", 0.0f, 1.0f, 1.0f, 0.0f, "OFF"},
    {"kx_zelk_pol_btn", "Polarity Flip", 0.0f, 1.0f, 1.0f, 0.0f, "OFF"},
    {"kx_vorn_os_btn", "OS SW", 0.0f, 1.0f, 1.0f, 1.0f, "ON"},
    {"kx_zelk_eq_hpf_sldr", "HPF", 0.0f, 4.0f, 1.0f, 0.0f, "OFF"},
    {"kx_zelk_eq_lpf_sldr", "LPF", 0.0f, 4.0f, 1.0f, 4.0f, "OFF"},
    {"kx_zelk_eq_gainx_sldr", "EQ Mult.", 0.0f, 2.0f, 1.0f, 2.0f, "1.00"},
    {"kx_zelk_eq_peaklowshelf_sldr", "EQ L Band", 0.0f, 1.0f, 1.0f, 1.0f, "Peak"},
    {"kx_zelk_eq_peakhighshelf_sldr", "EQ H Band", 0.0f, 1.0f, 1.0f, 1.0f, "Peak"},
    {"kx_zelk_eq_lfreq_sldr", "EQ L Freq", 0.0f, 6.0f, 1.0f, 0.0f, "30"},
    {"kx_zelk_eq_lmfreq_sldr", "EQ LM Freq", 0.0f, 6.0f, 1.0f, 0.0f, "75"},
    {"kx_zelk_eq_mhfreq_sldr", "EQ MH Freq", 0.0f, 6.0f, 1.0f, 0.0f, "800"},
    {"kx_zelk_eq_hfreq_sldr", "EQ H Freq", 0.0f, 6.0f, 1.0f, 0.0f, "2500"},
    {"kx_zelk_eq_lgain_sldr", "EQ L Gain", -5.0f, 5.0f, 1.0f, 0.0f, "0.00"},
    {"kx_zelk_eq_lmgain_sldr", "EQ LM Gain", -5.0f, 5.0f, 1.0f, 0.0f, "0.00"},
    {"kx_zelk_eq_mhgain_sldr", "EQ MH Gain", -5.0f, 5.0f, 1.0f, 0.0f, "0.00"},
    {"kx_zelk_eq_hgain_sldr", "EQ H Gain", -5.0f, 5.0f, 1.0f, 0.0f, "0.00"},
    {"kx_zelk_output_sldr", "M. Out", -12.0f, 12.0f, 0.01f, 0.0f, "0.00 dB"},
    {"kx_zelk_bias_sldr", "BIAS", -36.0f, 36.0f, 0.01f, 0.0f, "0.00"},
    {"kx_zelk_boostengine_sldr", "Smooth", 0.0f, 1.0f, 1.0f, 0.0f, "OFF"},
};

// gtest builds a new fixture for each test, so a change to eqMultiplier or a parameter in one test
// cannot reach another.
class ParameterLayoutTest : public ::testing::Test
{
protected:
    // Throws instead of dereferencing null, so a mistyped id fails its test with the id in the
    // message.
    juce::RangedAudioParameter& parameter(const juce::String& id)
    {
        auto* found = processor.valueTreeState.getParameter(id);
        if (found == nullptr)
            throw std::runtime_error(("no parameter " + id).toStdString());
        return *found;
    }

    // Converts a real value to normalised form first, because getText takes a normalised value.
    // 1024 is the maximum text length, far more than any text here needs.
    juce::String textAt(const juce::String& id, float value)
    {
        auto& p = parameter(id);
        return p.getText(p.convertTo0to1(value), 1024);
    }

    // The inverse of textAt: getValueForText gives a normalised value, which is mapped back to
    // real units.
    float valueForText(const juce::String& id, const juce::String& text)
    {
        auto& p = parameter(id);
        return p.convertFrom0to1(p.getValueForText(text));
    }

    // Never prepared to play; these tests use only the parameters and text conversion.
    PluginProcessor processor;
};
} // namespace

TEST_F(ParameterLayoutTest, HostSeesTwentyParametersInTableOrder)
{
    const auto& parameters = processor.getParameters();
    // ASSERT stops the test on a count mismatch, so parameterTable[i] below stays in range.
    ASSERT_EQ(parameters.size(), static_cast<int>(std::size(parameterTable)));
    // The processor keeps its own id list, which must have the same length and, as checked below,
    // the same order.
    ASSERT_EQ(processor.parameterIds.size(), parameters.size());

    for (int i = 0; i < parameters.size(); ++i)
    {
        const auto& row = parameterTable[i];
        SCOPED_TRACE(row.id);

        // Every parameter, switches included, must be an AudioParameterFloat; a null cast fails
        // here before any use.
        auto* floatParameter = dynamic_cast<juce::AudioParameterFloat*>(parameters[i]);
        ASSERT_NE(floatParameter, nullptr);
        const juce::RangedAudioParameter* p = floatParameter;
        EXPECT_EQ(p->getParameterID(), row.id);
        EXPECT_EQ(processor.parameterIds[i], row.id);
        EXPECT_EQ(p->getVersionHint(), 1);
        EXPECT_EQ(p->getName(100), row.name);
        EXPECT_EQ(p->getLabel(), "");
        EXPECT_EQ(p->getCategory(), juce::AudioProcessorParameter::genericParameter);
        EXPECT_TRUE(p->isAutomatable());

        const auto& range = p->getNormalisableRange();
        EXPECT_EQ(range.start, row.minimum);
        EXPECT_EQ(range.end, row.maximum);
        EXPECT_EQ(range.interval, row.interval);
        // Skew 1 gives a linear mapping, so normalised = (v - min) / (max - min); HPF step 2 of
        // 0..4, for example, maps to 0.5.
        EXPECT_EQ(range.skew, 1.0f);
        EXPECT_FALSE(range.symmetricSkew);

        // The default is compared in real units. get() must already equal it, since nothing has
        // set the parameter.
        EXPECT_EQ(p->convertFrom0to1(p->getDefaultValue()), row.defaultValue);
        EXPECT_EQ(floatParameter->get(), row.defaultValue);
        EXPECT_EQ(p->getCurrentValueAsText(), row.defaultText);
    }
}

namespace
{
// Used both for value-to-text checks here and for typed-text-to-value checks further down.
struct TextCase
{
    const char* id;
    float value;
    const char* text;
};

const TextCase displayTexts[] = {
    {"kx_zelk_infodump_btn", 1.0f, " "},
    {"kx_zelk_bypass_btn", 1.0f, "ON"},
    {"kx_zelk_pol_btn", 1.0f, "ON"},
    {"kx_vorn_os_btn", 0.0f, "OFF"},
    {"kx_zelk_eq_hpf_sldr", 1.0f, "30.0"},
    {"kx_zelk_eq_hpf_sldr", 2.0f, "50.0"},
    {"kx_zelk_eq_hpf_sldr", 3.0f, "80"},
    {"kx_zelk_eq_hpf_sldr", 4.0f, "120"},
    {"kx_zelk_eq_lpf_sldr", 0.0f, "800"},
    {"kx_zelk_eq_lpf_sldr", 1.0f, "3K"},
    {"kx_zelk_eq_lpf_sldr", 2.0f, "8K"},
    {"kx_zelk_eq_lpf_sldr", 3.0f, "15K"},
    {"kx_zelk_eq_gainx_sldr", 0.0f, "0.25"},
    {"kx_zelk_eq_gainx_sldr", 1.0f, "0.50"},
    {"kx_zelk_eq_peaklowshelf_sldr", 0.0f, "Lowshelf"},
    {"kx_zelk_eq_peakhighshelf_sldr", 0.0f, "Highshelf"},
    {"kx_zelk_eq_lfreq_sldr", 3.0f, "100"},
    {"kx_zelk_eq_lfreq_sldr", 6.0f, "400"},
    {"kx_zelk_eq_lmfreq_sldr", 1.0f, "150"},
    {"kx_zelk_eq_lmfreq_sldr", 6.0f, "1000"},
    {"kx_zelk_eq_mhfreq_sldr", 2.0f, "3000"},
    {"kx_zelk_eq_mhfreq_sldr", 6.0f, "12500"},
    {"kx_zelk_eq_hfreq_sldr", 2.0f, "7000"},
    {"kx_zelk_eq_hfreq_sldr", 6.0f, "20000"},
    {"kx_zelk_eq_lgain_sldr", 5.0f, "12.00"},
    {"kx_zelk_eq_lmgain_sldr", -5.0f, "-12.00"},
    {"kx_zelk_eq_mhgain_sldr", 4.0f, "9.00"},
    {"kx_zelk_eq_hgain_sldr", -1.0f, "-2.00"},
    {"kx_zelk_output_sldr", -12.0f, "-12.00 dB"},
    {"kx_zelk_output_sldr", 12.0f, "12.00 dB"},
    {"kx_zelk_output_sldr", -3.5f, "-3.50 dB"},
    {"kx_zelk_bias_sldr", -36.0f, "-36.00"},
    {"kx_zelk_bias_sldr", 7.25f, "7.25"},
    {"kx_zelk_bias_sldr", 36.0f, "36.00"},
    {"kx_zelk_boostengine_sldr", 1.0f, "ON"},
};
} // namespace

TEST_F(ParameterLayoutTest, DisplayTextsOfTellingValues)
{
    for (const auto& c : displayTexts)
        EXPECT_EQ(textAt(c.id, c.value), c.text) << c.id << " at " << c.value;
}

// Every case is the multiplier times the x1 text: step -5 shows -12 at x1, so -6.00 at x0.5. Step
// -4 shows -9, so -4.50 at x0.5.
TEST_F(ParameterLayoutTest, GainTextsFollowTheEqMultiplier)
{
    struct Case
    {
        float multiplier;
        float step;
        const char* text;
    };
    const Case cases[] = {
        {0.5f, -5.0f, "-6.00"}, {0.25f, -5.0f, "-3.00"}, {0.25f, 5.0f, "3.00"},
        {0.5f, -4.0f, "-4.50"}, {0.25f, 0.0f, "0.00"},   {1.0f, 3.0f, "6.00"},
    };

    for (const auto& c : cases)
    {
        // eqMultiplier is a plain member of the processor, written directly and not through the EQ
        // Mult parameter.
        processor.eqMultiplier = c.multiplier;
        for (const auto* id : {"kx_zelk_eq_lgain_sldr", "kx_zelk_eq_lmgain_sldr", "kx_zelk_eq_mhgain_sldr",
                               "kx_zelk_eq_hgain_sldr"})
            EXPECT_EQ(textAt(id, c.step), c.text) << id << " step " << c.step << " x" << c.multiplier;
    }
}

// Whatever the plug-in shows for a value, typed back into a host, gives that value: every step of
// every parameter, and the gains at each EQ multiplier. InfoDump shows the same blank for both of
// its steps, which names neither.
TEST_F(ParameterLayoutTest, EveryShownTextTypesBackAsItsValue)
{
    for (const float multiplier : {0.25f, 0.5f, 1.0f})
    {
        processor.eqMultiplier = multiplier;
        for (const auto& row : parameterTable)
        {
            // InfoDump is skipped because its two steps show the same blank, so its text cannot
            // name either step.
            if (juce::String(row.id) == "kx_zelk_infodump_btn")
                continue;

            // For example, HPF gives (4 - 0) / 1 = 4, which means 5 values, and output gives 24 /
            // 0.01 = 2400, which means 2401 values. The rounding absorbs float error in the
            // division.
            const auto numSteps = juce::roundToInt((row.maximum - row.minimum) / row.interval);
            for (int i = 0; i <= numSteps; ++i)
            {
                auto& p = parameter(row.id);
                // RangedAudioParameter::convertFrom0to1 snaps to the range's interval. The value
                // tested is therefore the one the parameter can hold, not min + i * 0.01 with its
                // accumulated error.
                const auto value =
                    p.convertFrom0to1(p.convertTo0to1(row.minimum + static_cast<float>(i) * row.interval));
                const auto text = textAt(row.id, value);
                // ASSERT stops at the first failure, so a broken parameter does not flood the log
                // with thousands of messages.
                ASSERT_EQ(valueForText(row.id, text), value)
                    << row.id << " shows \"" << text << "\" at " << value << " x" << multiplier;
            }
        }
    }
}

// What a user may type for a shown text: any letter case, blanks, a unit, a K for thousands, a
// number written with other decimals. Anything else still reads its leading number.
TEST_F(ParameterLayoutTest, TypedTextsNameTheStepThatShowsThemElseTheirLeadingNumber)
{
    // Texts that name a step are matched by value or word. The rest fall back to their leading
    // number, which the parameter then limits and snaps. LPF "2.6" snaps to step 3, output "40"
    // limits to 12, "-100 dB" to -12, "loud" reads as 0, and "1e1" reads as 10.
    const TextCase cases[] = {
        {"kx_zelk_bypass_btn", 1.0f, "ON"},
        {"kx_zelk_bypass_btn", 1.0f, " on "},
        {"kx_zelk_bypass_btn", 0.0f, "Off"},
        {"kx_zelk_bypass_btn", 1.0f, "1"},
        {"kx_zelk_pol_btn", 1.0f, "oN"},
        {"kx_vorn_os_btn", 0.0f, "OFF"},
        {"kx_zelk_boostengine_sldr", 1.0f, "ON"},
        {"kx_zelk_eq_peaklowshelf_sldr", 1.0f, "Peak"},
        {"kx_zelk_eq_peaklowshelf_sldr", 1.0f, "PEAK"},
        {"kx_zelk_eq_peaklowshelf_sldr", 0.0f, "low shelf"},
        {"kx_zelk_eq_peakhighshelf_sldr", 0.0f, "Highshelf"},
        {"kx_zelk_eq_peakhighshelf_sldr", 0.0f, "High Shelf"},
        {"kx_zelk_eq_hpf_sldr", 1.0f, "30.0"},
        {"kx_zelk_eq_hpf_sldr", 1.0f, "30"},
        {"kx_zelk_eq_hpf_sldr", 1.0f, "30 Hz"},
        {"kx_zelk_eq_hpf_sldr", 3.0f, "80hz"},
        {"kx_zelk_eq_hpf_sldr", 0.0f, "off"},
        {"kx_zelk_eq_hpf_sldr", 2.0f, "2"},
        {"kx_zelk_eq_lpf_sldr", 0.0f, "800"},
        {"kx_zelk_eq_lpf_sldr", 1.0f, "3K"},
        {"kx_zelk_eq_lpf_sldr", 1.0f, "3k"},
        {"kx_zelk_eq_lpf_sldr", 1.0f, "3000"},
        {"kx_zelk_eq_lpf_sldr", 1.0f, "3 kHz"},
        {"kx_zelk_eq_lpf_sldr", 3.0f, "15 K"},
        {"kx_zelk_eq_lpf_sldr", 4.0f, "OFF"},
        {"kx_zelk_eq_lpf_sldr", 3.0f, "2.6"},
        {"kx_zelk_eq_gainx_sldr", 1.0f, "0.5"},
        {"kx_zelk_eq_gainx_sldr", 2.0f, "1"},
        {"kx_zelk_eq_lfreq_sldr", 3.0f, "100 Hz"},
        {"kx_zelk_eq_lmfreq_sldr", 6.0f, "1K"},
        {"kx_zelk_eq_lmfreq_sldr", 6.0f, "1 kHz"},
        {"kx_zelk_eq_mhfreq_sldr", 1.0f, "1.5k"},
        {"kx_zelk_eq_mhfreq_sldr", 6.0f, "12.5 kHz"},
        {"kx_zelk_eq_hfreq_sldr", 1.0f, "5000"},
        {"kx_zelk_eq_hfreq_sldr", 1.0f, "5K"},
        {"kx_zelk_eq_hfreq_sldr", 6.0f, "20000 Hz"},
        {"kx_zelk_eq_hgain_sldr", 4.0f, "9"},
        {"kx_zelk_eq_hgain_sldr", 5.0f, "12.00 dB"},
        {"kx_zelk_eq_lgain_sldr", -1.0f, "-2"},
        {"kx_zelk_eq_lgain_sldr", -3.0f, "-3"},
        {"kx_zelk_eq_lgain_sldr", 0.0f, "0 dB"},
        {"kx_zelk_output_sldr", 12.0f, "12.00 dB"},
        {"kx_zelk_output_sldr", 12.0f, "12 DB"},
        {"kx_zelk_output_sldr", 12.0f, "40"},
        {"kx_zelk_output_sldr", -12.0f, "-100 dB"},
        {"kx_zelk_output_sldr", -3.25f, "  -3.25dB"},
        {"kx_zelk_output_sldr", 0.0f, "loud"},
        {"kx_zelk_bias_sldr", 7.25f, "7.25"},
        {"kx_zelk_bias_sldr", 10.0f, "1e1"},
    };

    // EXPECT_FLOAT_EQ allows a few units of float rounding, unlike the exact comparisons elsewhere
    // in this file.
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(valueForText(c.id, c.text), c.value) << c.id << " <- \"" << c.text << "\"";
}

// The gain texts follow the EQ multiplier, and so does what a typed gain means: "-4.5" is the -9 dB
// step at x0.5; "-4.4" is no step at x1, where it reads its leading number.
TEST_F(ParameterLayoutTest, TypedGainsAreReadAtTheCurrentMultiplier)
{
    struct Case
    {
        float multiplier;
        const char* text;
        float step;
    };
    // At x0.25 step 5 shows 12 * 0.25 = 3, so "3" names step 5. "-2.25" is -9 * 0.25, so it names
    // step -4. At x1 "-4.4" matches no text and snaps to -4.
    const Case cases[] = {
        {0.5f, "-4.5", -4.0f},   {0.5f, "6", 5.0f},     {0.5f, "3.00", 3.0f}, {0.25f, "3", 5.0f},
        {0.25f, "-2.25", -4.0f}, {1.0f, "-4.4", -4.0f}, {1.0f, "3", 3.0f},
    };

    for (const auto& c : cases)
    {
        processor.eqMultiplier = c.multiplier;
        EXPECT_FLOAT_EQ(valueForText("kx_zelk_eq_mhgain_sldr", c.text), c.step)
            << c.text << " x" << c.multiplier;
    }
}

// Only the leading number is read, with no unit scaling: "3K" gives 3. Thousands are recognised by
// findShownStep, not here. Empty text and words give 0.
TEST(ParameterText, ParserReadsOnlyTheLeadingNumber)
{
    const std::pair<const char*, float> cases[] = {
        {"", 0.0f},   {"OFF", 0.0f},     {"12.00 dB", 12.0f}, {"  -4.5", -4.5f},
        {"+3", 3.0f}, {"1e2Hz", 100.0f}, {"7.25", 7.25f},     {"3K", 3.0f},
    };

    for (const auto& [text, value] : cases)
        EXPECT_EQ(parseParameterText(text), value) << "\"" << text << "\"";
}

// Words that JUCE's number reader takes for NaN or infinity are no numbers to the plug-in; a
// number beyond float's range is limited, never turned into an infinity.
TEST(ParameterText, ParserGivesAFiniteValueForAnyText)
{
    // Out-of-range numbers are expected to be limited to this value in either sign.
    const float largest = std::numeric_limits<float>::max();
    const std::pair<const char*, float> cases[] = {
        {"nan", 0.0f},     {"NaN dB", 0.0f},     {" -nan", 0.0f}, {"inf", 0.0f},
        {"-INF", 0.0f},    {"Infinity", 0.0f},   {"+", 0.0f},     {"-", 0.0f},
        {"1e40", largest}, {"-1e400", -largest}, {".5", 0.5f},    {"-.25dB", -0.25f},
    };

    for (const auto& [text, value] : cases)
        EXPECT_EQ(parseParameterText(text), value) << "\"" << text << "\"";
}

// A number matches by value and a word by its letters, whatever the case, blanks or unit; a text that
// two steps show (InfoDump's blank) names neither, and so does a text no step shows.
TEST(ParameterText, ShownStepIsFoundOnlyWhenExactlyOneStepShowsTheText)
{
    // Adapts filterChoiceText to the two-argument text function that findShownStep takes. The int
    // argument is unused. The result is an optional step value.
    const auto lpfText = [](float v, int) { return filterChoiceText(v, kLpfChoices); };
    EXPECT_EQ(findShownStep("3 kHz", 0.0f, 4.0f, lpfText), 1.0f);
    EXPECT_EQ(findShownStep("3000.0", 0.0f, 4.0f, lpfText), 1.0f);
    EXPECT_EQ(findShownStep("oFf", 0.0f, 4.0f, lpfText), 4.0f);
    // Matching is by value, and no LPF step shows 3 (its nearest text, "3K", is 3000), so this
    // names no step.
    EXPECT_EQ(findShownStep("3", 0.0f, 4.0f, lpfText), std::nullopt);
    EXPECT_EQ(findShownStep("3Kx", 0.0f, 4.0f, lpfText), std::nullopt);
    EXPECT_EQ(findShownStep("1.2.3", 0.0f, 4.0f, lpfText), std::nullopt);
    // Both steps of blankText show the same blank, so no single step is named.
    EXPECT_EQ(findShownStep(" ", 0.0f, 1.0f, blankText), std::nullopt);
    EXPECT_EQ(findShownStep("ON", 0.0f, 1.0f, onOffText), 1.0f);
    // "-" is neither a number nor a word any step shows.
    EXPECT_EQ(findShownStep("-", 0.0f, 1.0f, onOffText), std::nullopt);
}

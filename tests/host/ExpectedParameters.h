/*
 * Holds the plug-in's parameters as a host should list them, and the display text of each step of
 * its stepped ones, for the host tests to compare against. Both tables are looked up by ID:
 * expectedParameter and expectedStepTextsOf search linearly with strcmp and throw
 * std::invalid_argument carrying the ID when nothing matches, so a misspelt ID fails the test
 * loudly instead of yielding a null. normalised and numSteps turn an entry into the host's 0..1
 * value and its step count.
 */
#pragma once

#include <cstring>
#include <iterator>
#include <stdexcept>
#include <vector>

// The plug-in's 20 parameters as a host sees them, in the plug-in's order. The IDs are stored in
// hosts' projects and automation, so they are part of the plug-in's interface.
struct ExpectedParameter
{
    // The ID as the plug-in declares it; the LV2 host lists it with a "sym:" prefix.
    const char* id;
    // The number JUCE's VST3 wrapper gives the parameter (the 31-multiplier hash of the ID, top
    // bit cleared), worked out by hand: VST3 hosts store automation and projects under it.
    unsigned int vst3Id;
    const char* name;
    // Minimum, maximum, interval and default are in the plug-in's own units, not the host's 0..1.
    float minimum;
    float maximum;
    // An interval of 1 marks a stepped parameter; 0.01 marks the two continuous ones.
    float interval;
    float defaultValue;
    // The text shown at defaultValue, which equals that step's entry in expectedStepTexts.
    const char* defaultText;

    // Linear map onto 0..1: for EQ L Gain (-5..5), 0 gives 0.5 and 5 gives 1.
    float normalised(float value) const { return (value - minimum) / (maximum - minimum); }
    // Counts values from minimum to maximum inclusive; the added 0.5 rounds the float division, so
    // M. Out's 24 / 0.01 gives 2400 even if it comes out 2399.99, hence 2401 steps, and HPF gives
    // 4 + 1 = 5.
    int numSteps() const { return static_cast<int>((maximum - minimum) / interval + 0.5f) + 1; }
};

// Fields in struct order: ID, VST3 number, name, minimum, maximum, interval, default, default
// text.
inline constexpr ExpectedParameter expectedParameters[] = {
    {"kx_zelk_infodump_btn", 799003170u, "InfoDump", 0.0f, 1.0f, 1.0f, 0.0f, " "},
    {"kx_zelk_bypass_btn", 354791720u, "Bypass", 0.0f, 1.0f, 1.0f, 0.0f, "OFF"},
    {"kx_zelk_pol_btn", 1452728743u, "Polarity Flip", 0.0f, 1.0f, 1.0f, 0.0f, "OFF"},
    {"kx_vorn_os_btn", 736296569u, "OS SW", 0.0f, 1.0f, 1.0f, 1.0f, "ON"},
    {"kx_zelk_eq_hpf_sldr", 1974847448u, "HPF", 0.0f, 4.0f, 1.0f, 0.0f, "OFF"},
    {"kx_zelk_eq_lpf_sldr", 356154196u, "LPF", 0.0f, 4.0f, 1.0f, 4.0f, "OFF"},
    {"kx_zelk_eq_gainx_sldr", 336597053u, "EQ Mult.", 0.0f, 2.0f, 1.0f, 2.0f, "1.00"},
    {"kx_zelk_eq_peaklowshelf_sldr", 1392412545u, "EQ L Band", 0.0f, 1.0f, 1.0f, 1.0f, "Peak"},
    {"kx_zelk_eq_peakhighshelf_sldr", 979946317u, "EQ H Band", 0.0f, 1.0f, 1.0f, 1.0f, "Peak"},
    {"kx_zelk_eq_lfreq_sldr", 2109080338u, "EQ L Freq", 0.0f, 6.0f, 1.0f, 0.0f, "30"},
    {"kx_zelk_eq_lmfreq_sldr", 1562145725u, "EQ LM Freq", 0.0f, 6.0f, 1.0f, 0.0f, "75"},
    {"kx_zelk_eq_mhfreq_sldr", 747761891u, "EQ MH Freq", 0.0f, 6.0f, 1.0f, 0.0f, "800"},
    {"kx_zelk_eq_hfreq_sldr", 747650710u, "EQ H Freq", 0.0f, 6.0f, 1.0f, 0.0f, "2500"},
    {"kx_zelk_eq_lgain_sldr", 2055264875u, "EQ L Gain", -5.0f, 5.0f, 1.0f, 0.0f, "0.00"},
    {"kx_zelk_eq_lmgain_sldr", 1508330262u, "EQ LM Gain", -5.0f, 5.0f, 1.0f, 0.0f, "0.00"},
    {"kx_zelk_eq_mhgain_sldr", 693946428u, "EQ MH Gain", -5.0f, 5.0f, 1.0f, 0.0f, "0.00"},
    {"kx_zelk_eq_hgain_sldr", 693835247u, "EQ H Gain", -5.0f, 5.0f, 1.0f, 0.0f, "0.00"},
    {"kx_zelk_output_sldr", 550767330u, "M. Out", -12.0f, 12.0f, 0.01f, 0.0f, "0.00 dB"},
    {"kx_zelk_bias_sldr", 1567727466u, "BIAS", -36.0f, 36.0f, 0.01f, 0.0f, "0.00"},
    {"kx_zelk_boostengine_sldr", 218991972u, "Smooth", 0.0f, 1.0f, 1.0f, 0.0f, "OFF"},
};

// 20, taken from the table at compile time.
inline constexpr int numExpectedParameters = static_cast<int>(std::size(expectedParameters));

inline const ExpectedParameter& expectedParameter(const char* id)
{
    for (const auto& expected : expectedParameters)
        if (std::strcmp(expected.id, id) == 0)
            return expected;
    // The message is the unknown ID itself.
    throw std::invalid_argument(id);
}

// The display text of every step of the stepped parameters, at the default EQ Mult. of 1.00.
struct StepTexts
{
    const char* id;
    // One text per step from the minimum upward: entry n names the value minimum + n.
    std::vector<const char*> texts;
};

// Shared by the four band gains, whose -5..5 range in whole steps gives these 11 texts.
inline const std::vector<const char*> expectedGainStepTexts{
    "-12.00", "-9.00", "-6.00", "-4.00", "-2.00", "0.00", "2.00", "4.00", "6.00", "9.00", "12.00"};

// Only parameters with an interval of 1 appear, so M. Out and BIAS have no entry.
inline const StepTexts expectedStepTexts[] = {
    {"kx_zelk_infodump_btn", {" ", " "}},
    {"kx_zelk_bypass_btn", {"OFF", "ON"}},
    {"kx_zelk_pol_btn", {"OFF", "ON"}},
    {"kx_vorn_os_btn", {"OFF", "ON"}},
    {"kx_zelk_eq_hpf_sldr", {"OFF", "30.0", "50.0", "80", "120"}},
    {"kx_zelk_eq_lpf_sldr", {"800", "3K", "8K", "15K", "OFF"}},
    {"kx_zelk_eq_gainx_sldr", {"0.25", "0.50", "1.00"}},
    {"kx_zelk_eq_peaklowshelf_sldr", {"Lowshelf", "Peak"}},
    {"kx_zelk_eq_peakhighshelf_sldr", {"Highshelf", "Peak"}},
    {"kx_zelk_eq_lfreq_sldr", {"30", "40", "50", "100", "200", "300", "400"}},
    {"kx_zelk_eq_lmfreq_sldr", {"75", "150", "180", "240", "500", "700", "1000"}},
    {"kx_zelk_eq_mhfreq_sldr", {"800", "1500", "3000", "5000", "8000", "10000", "12500"}},
    {"kx_zelk_eq_hfreq_sldr", {"2500", "5000", "7000", "10000", "12500", "15000", "20000"}},
    {"kx_zelk_eq_lgain_sldr", expectedGainStepTexts},
    {"kx_zelk_eq_lmgain_sldr", expectedGainStepTexts},
    {"kx_zelk_eq_mhgain_sldr", expectedGainStepTexts},
    {"kx_zelk_eq_hgain_sldr", expectedGainStepTexts},
    {"kx_zelk_boostengine_sldr", {"OFF", "ON"}},
};

// Returns a reference into the static table, which outlives every caller.
inline const std::vector<const char*>& expectedStepTextsOf(const char* id)
{
    for (const auto& [stepped, texts] : expectedStepTexts)
        if (std::strcmp(stepped, id) == 0)
            return texts;
    throw std::invalid_argument(id);
}

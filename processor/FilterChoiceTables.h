#pragma once

#include <array>

// HPF and LPF cut-off (Hz) and resonance per choice, as tuned. HPF choice 0 and LPF choice 4 are
// "OFF": the filter is set but not run.
struct FilterSetting
{
    float cutoff;
    float resonance;
};
constexpr std::array<FilterSetting, 5> highPassTable{
    {{20.0f, 0.707f}, {31.05f, 0.707f}, {50.105f, 0.71f}, {79.03f, 0.815f}, {124.0f, 0.84f}}};
constexpr std::array<FilterSetting, 5> lowPassTable{
    {{815.803f, 0.7114f}, {3547.531f, 0.7135f}, {7850.0f, 0.71f}, {15100.415f, 0.71f}, {20000.0f, 0.51f}}};
constexpr int highPassOffChoice = 0;
constexpr int lowPassOffChoice = 4;

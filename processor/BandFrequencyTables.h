#pragma once

#include <array>

// Centre/corner frequencies in Hz of the four EQ bands, indexed by the frequency step 0..6.
// The display texts, the band mapping and the editor all read these same tables.
inline constexpr int kNumBandFrequencySteps = 7;
using BandFrequencyTable = std::array<float, kNumBandFrequencySteps>;

inline constexpr BandFrequencyTable kLowBandFrequencies{30.0f, 40.0f, 50.0f, 100.0f, 200.0f, 300.0f, 400.0f};
inline constexpr BandFrequencyTable kLowMidBandFrequencies{75.0f,  150.0f, 180.0f, 240.0f,
                                                           500.0f, 700.0f, 1000.0f};
inline constexpr BandFrequencyTable kMidHighBandFrequencies{800.0f,  1500.0f,  3000.0f, 5000.0f,
                                                            8000.0f, 10000.0f, 12500.0f};
inline constexpr BandFrequencyTable kHighBandFrequencies{2500.0f,  5000.0f,  7000.0f, 10000.0f,
                                                         12500.0f, 15000.0f, 20000.0f};

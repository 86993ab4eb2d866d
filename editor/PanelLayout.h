#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

// Where the control panel's pieces sit, in art pixels: the background art is drawn at twice the
// 265.5 x 686.5 layout frame. The panel places its controls from these numbers and the art
// generator prints the faceplate's legends from the same ones, so a printed scale value always
// lies under the click area that sets it.
namespace PanelLayout
{
struct ArtRect
{
    float x, y, w, h;
};

inline constexpr float kLayoutWidth = 265.5f;
inline constexpr float kLayoutHeight = 686.5f;
inline constexpr int kArtWidth = 531;
inline constexpr int kArtHeight = 1373;

// Bands from the bottom up, the order of the band tables: L, LM, MH, H.
inline constexpr int kNumBands = 4;
inline constexpr std::array<float, kNumBands> kBandKnobY{1070.0f, 881.0f, 696.0f, 505.0f};
inline constexpr float kFrequencyKnobX = 102.0f, kFrequencyKnobW = 111.0f, kFrequencyKnobH = 111.0f;
inline constexpr float kGainKnobX = 317.0f, kGainKnobW = 111.0f, kGainKnobH = 150.0f;

inline constexpr ArtRect kPresetPanel{7.0f, 7.0f, 450.0f, 38.0f};
inline constexpr ArtRect kBiasKnob{102.0f, 126.0f, 111.0f, 150.0f};
inline constexpr ArtRect kOutputKnob{317.0f, 126.0f, 111.0f, 150.0f};
inline constexpr ArtRect kInButton{380.0f, 277.0f, 82.0f, 96.0f};
inline constexpr ArtRect kPolarityButton{380.0f, 359.0f, 82.0f, 96.0f};
inline constexpr ArtRect kLowPassSelector{225.0f, 272.0f, 165.0f, 197.0f};
inline constexpr ArtRect kHighPassSelector{61.0f, 272.0f, 165.0f, 197.0f};

inline constexpr ArtRect kHighShelfUpperZone{246.0f, 596.0f, 38.0f, 31.0f};
inline constexpr ArtRect kHighShelfLowerZone{246.0f, 680.0f, 38.0f, 31.0f};
inline constexpr ArtRect kHighShelfSwitch{218.0f, 596.0f, 94.0f, 154.0f};
inline constexpr ArtRect kGainXTopZone{245.0f, 782.0f, 40.0f, 30.0f};
inline constexpr ArtRect kGainXLeftZone{200.0f, 826.0f, 40.0f, 30.0f};
inline constexpr ArtRect kGainXBottomZone{245.0f, 868.0f, 40.0f, 30.0f};
inline constexpr ArtRect kGainXSwitch{192.0f, 768.0f, 120.0f, 157.0f};
inline constexpr ArtRect kLowShelfUpperZone{246.0f, 969.0f, 38.0f, 31.0f};
inline constexpr ArtRect kLowShelfLowerZone{246.0f, 1060.0f, 38.0f, 31.0f};
inline constexpr ArtRect kLowShelfSwitch{218.0f, 969.0f, 94.0f, 154.0f};

// Holes of the selector masks, as fractions of the mask's (= its switch's) width and height.
inline constexpr ArtRect kShelfMaskHole{0.27f, 0.26f, 0.48f, 0.33f};
inline constexpr ArtRect kGainXMaskHole{0.42f, 0.3f, 0.4f, 0.36f};

inline constexpr ArtRect kAbButton{7.0f, 1330.0f, 96.0f, 38.0f};
inline constexpr ArtRect kCopyButton{107.0f, 1330.0f, 64.0f, 38.0f};
inline constexpr ArtRect kSmoothButton{175.0f, 1330.0f, 48.0f, 38.0f};
inline constexpr ArtRect kOversamplingButton{227.0f, 1330.0f, 60.0f, 38.0f};
inline constexpr ArtRect kThemeButton{350.0f, 1330.0f, 96.0f, 38.0f};
inline constexpr ArtRect kSizeButton{464.0f, 1336.0f, 65.0f, 32.0f};

inline constexpr ArtRect kOutputMeterModeButton{230.0f, 94.0f, 75.0f, 60.0f};
inline constexpr ArtRect kInputMeterModeButton{230.0f, 227.0f, 75.0f, 60.0f};

// The level readout is placed in layout units, not art pixels.
inline constexpr ArtRect kIOMeterLayoutUnits{119.5f, 54.0f, 29.0f, 82.0f};

// Step buttons around a band knob: offsets as fractions of the knob's pixel bounds, clockwise
// from bottom left; their sizes are in layout units.
struct StepOffset
{
    float x, y;
};
inline constexpr int kNumFrequencySteps = 7;
inline constexpr int kNumGainSteps = 11;
inline constexpr std::array<StepOffset, kNumFrequencySteps> kFrequencyStepOffsets{{{-0.25f, 0.9f},
                                                                                   {-0.43f, 0.33f},
                                                                                   {-0.25f, -0.2f},
                                                                                   {0.3f, -0.4f},
                                                                                   {0.87f, -0.2f},
                                                                                   {1.05f, 0.33f},
                                                                                   {0.85f, 0.9f}}};
inline constexpr std::array<StepOffset, kNumGainSteps> kGainStepOffsets{{{-0.07f, 0.65f},
                                                                         {-0.3f, 0.47f},
                                                                         {-0.3f, 0.23f},
                                                                         {-0.3f, 0.01f},
                                                                         {-0.02f, -0.15f},
                                                                         {0.32f, -0.28f},
                                                                         {0.66f, -0.15f},
                                                                         {0.95f, 0.01f},
                                                                         {1.0f, 0.23f},
                                                                         {0.95f, 0.47f},
                                                                         {0.7f, 0.65f}}};
inline constexpr float kFrequencyStepW = 25.0f, kFrequencyStepH = 20.0f;
inline constexpr float kGainStepW = 20.0f, kGainStepH = 17.5f, kGainZeroStepH = 20.0f;
inline constexpr int kGainZeroStepIndex = 5;

inline constexpr ArtRect frequencyKnob(int band)
{
    return {kFrequencyKnobX, kBandKnobY[static_cast<size_t>(band)], kFrequencyKnobW, kFrequencyKnobH};
}

inline constexpr ArtRect gainKnob(int band)
{
    return {kGainKnobX, kBandKnobY[static_cast<size_t>(band)], kGainKnobW, kGainKnobH};
}

// Art pixels to the integer bounds of a panel width x height pixels big. Single precision in
// this order and truncated toward zero, so that 531 x 1373 reproduces every art pixel.
juce::Rectangle<int> toBounds(ArtRect art, float width, float height);

// The level readout's bounds for a panel of that size.
juce::Rectangle<int> ioMeterBounds(float width, float height);

// Step button `index` around a knob that has the pixel bounds `knob`.
juce::Rectangle<int> frequencyStepBounds(juce::Rectangle<int> knob, int index, float width, float height);
juce::Rectangle<int> gainStepBounds(juce::Rectangle<int> knob, int index, float width, float height);
} // namespace PanelLayout

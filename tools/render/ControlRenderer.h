#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

// Paints one control of the window into an image, set up and drawn by its own look-and-feel just
// as the control panel does it, at its size in art pixels (the window at 531 x 1373).
namespace ControlRenderer
{
struct SliderOptions
{
    bool bypassed = false;  // selectors: the bypass look
    bool showLabel = false; // output, bias and gain knobs: the value label fully shown
};

struct ButtonOptions
{
    bool alternate = false; // the state-copy button's second picture set
    bool forceOff = false;  // the off picture whatever the state (the polarity switch while bypassed)
};

// Kinds and values as the look-and-feels know them; the value is in the parameter's own units
// (dB for the output knob, the step for stepped knobs). Empty for a kind that no control uses.
std::optional<juce::Image> renderSlider(int kind, double value, SliderOptions options = {});
std::optional<juce::Image> renderButton(int kind, bool on, ButtonOptions options = {});

// The kinds each renderer knows, for the usage text.
juce::String sliderKinds();
juce::String buttonKinds();
} // namespace ControlRenderer

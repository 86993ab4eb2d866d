#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

// Paints the whole plug-in window into an image, headless: a fresh processor (its preset store in
// a temporary folder, so nothing is written into the user's documents) and its editor at the
// size asked for, in the chosen theme.
namespace EditorRenderer
{
struct Options
{
    bool newTheme = true;
    bool aboutShown = false; // the About card over the blurred window
};

// Empty for a size outside 1 .. 8192 pixels a side.
std::optional<juce::Image> renderEditor(int width, int height, Options options);
} // namespace EditorRenderer

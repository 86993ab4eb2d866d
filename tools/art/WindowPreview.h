#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

// Puts the generated images together the way the editor places them, so the art can be judged
// as one window: every control at its art-pixel bounds, in the editor's stacking order.
namespace WindowPreview
{
// Looks an image up by its file name.
using ImageSource = std::function<juce::Image(const juce::String& fileName)>;

// `lit` false shows every control at its first frame (off, unlit, lowest); true at its last
// (on, lit, highest), with one filter tile of each selector lit.
juce::Image window(const ImageSource& images, bool newTheme, bool lit);

// The chosen frames of a strip side by side, `scale` times enlarged, on both plates' colours.
juce::Image contactSheet(const juce::Image& strip, int frameCount, const std::vector<int>& frames, int scale);
} // namespace WindowPreview

#pragma once

#include "editor/PanelLayout.h"
#include "tests/host/BuiltPlugin.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

// The built VST3 (or LV2) in JUCE's plug-in host, its editor in a real top-level window on the X display,
// and a user at the mouse and keyboard: every event is a real X event sent by xdotool, so it
// reaches the plug-in the way a user's would. Results are read as a host reads them: parameters,
// audio, the editor's size and pictures of the screen.
class HostedEditorWindow : public ::testing::Test
{
protected:
    static constexpr double sampleRate = 44100.0;
    static constexpr int blockSize = 512;

    explicit HostedEditorWindow(BuiltPlugin::Format formatToHost = BuiltPlugin::Format::vst3);
    ~HostedEditorWindow() override;

    void SetUp() override;
    void TearDown() override;

    // The host's window around the plug-in's editor.
    class HostWindow;

    // Opens the window and gives it settleMs to map, embed the view and paint.
    void openEditor(int settleMs = 600);
    void closeEditor();

    // Runs the host's message loop, which also runs the plug-in's.
    static void pump(int milliseconds);

    // The editor's area on the screen, as the host places it.
    juce::Rectangle<int> editorScreenBounds() const;
    // Gives the plug-in's view a size the way a host that sizes the window itself does; JUCE's LV2
    // host passes it on unchecked.
    void setHostSize(int width, int height, int settleMs = 600);
    // Moves the host's window on the screen.
    void moveHostWindow(juce::Point<int> topLeft, int settleMs = 400);
    // Hides or shows the host's window and keeps the editor in it, as a host does that hides a
    // plug-in window the user closed; the plug-in is not told.
    void setHostWindowVisible(bool visible, int settleMs = 400);
    // A point of a rectangle given in art pixels (the 531 x 1373 frame), at the editor's size.
    juce::Point<int> screenPointOf(PanelLayout::ArtRect art, float fractionX = 0.5f,
                                   float fractionY = 0.5f) const;
    // A point of a rectangle given in the editor's own pixels.
    juce::Point<int> screenPointOf(juce::Rectangle<int> local, float fractionX = 0.5f,
                                   float fractionY = 0.5f) const;

    // Real X input.
    static void xdotool(const juce::StringArray& arguments);
    static void moveTo(juce::Point<int> point);
    static void click(juce::Point<int> point, int button = 1);
    // Presses at `from`, moves to `to` in small steps and releases there.
    static void drag(juce::Point<int> from, juce::Point<int> to, int button = 1);
    static void keyDown(const juce::String& keys);
    static void keyUp(const juce::String& keys);

    // Waits until the host sees `condition` hold, running blocks of silence meanwhile: an LV2
    // instance tells the host of a change made in its window while it processes audio.
    bool waitForHost(const std::function<bool()>& condition, int timeoutMs = 3000);

    // A parameter in its own range, as the host reads it.
    float parameter(const char* id) const;
    void setParameter(const char* id, float value);

    // Plays a sine through the instance and returns the output level against the input in dB.
    float gainDbAt(double frequency);

    // The screen's pixels in an area, read from the X server; also saved as <name>.png next to
    // the test program for a person to look at.
    static juce::Image screenshot(juce::Rectangle<int> area, const juce::String& name);
    static float meanBrightness(const juce::Image& image, juce::Rectangle<int> area);

    const BuiltPlugin::Format format;
    BuiltPlugin::Instance instance;
    std::unique_ptr<HostWindow> window;
};

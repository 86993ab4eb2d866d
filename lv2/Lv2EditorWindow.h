#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

class PluginEditor;
class PluginProcessor;

// The plug-in's window inside a host's window (the LV2 UI's parent): the editor fills it whatever
// size the host gives, and a size the editor asks for itself (the corner, a stored size) is asked
// of the host. Its X11 window tells GTK and Qt hosts the least and wanted size, and shows the
// panel's surround colour wherever nothing is painted yet.
class Lv2EditorWindow : private juce::Component, private juce::ComponentListener
{
public:
    using AskHostForSize = std::function<void(int width, int height)>;

    Lv2EditorWindow(PluginProcessor& processor, void* parentWindow, AskHostForSize askHostForSize);
    ~Lv2EditorWindow() override;

    // The X11 window the host embeds.
    void* getWindowHandle() const;

    // The host's own size for the window (its resize interface).
    void takeHostSize(int width, int height);

    // The host's UI thread, regularly: the framework writes the window's size hints afresh when it
    // places the window (on its first paint, for one), which leaves out ours; they are put back.
    void keepSizeHints();

private:
    void resized() override;
    void moved() override;
    void paint(juce::Graphics& g) override;
    void componentMovedOrResized(juce::Component& component, bool wasMoved, bool wasResized) override;

    void tellWindowSystem();
    juce::Point<int> leastSize() const;
    juce::Colour surround() const;

    PluginProcessor& processor;
    std::unique_ptr<PluginEditor> editor;
    AskHostForSize askHostForSize;
    bool fittingEditor = false;
};

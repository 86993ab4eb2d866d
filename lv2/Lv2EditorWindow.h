#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

class PluginEditor;
class PluginProcessor;

// The plug-in's window inside a host's window (the LV2 UI's parent): the editor fills it whatever
// size the host gives, and a size the editor asks for itself (the corner, a stored size) is asked
// of the host. Its X11 window tells GTK and Qt hosts the size it wants, the one it last asked for
// (not the host's: a host that grew the window may shrink it back), and shows the panel's surround
// colour wherever nothing is painted yet.
//
// The window takes its parent's size whenever that changes: a GTK 2 host sizes its area before the
// window is shown and passes that size on only when it changes later, so the panel would sit at the
// left of a wider area.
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

    // The host's UI thread, at each idle call: the parent's size, when it changed, and the size
    // hints, which the framework writes afresh when it places the window (on its first paint, for
    // one), leaving ours out.
    void followParent();
    void keepSizeHints();

private:
    void resized() override;
    void moved() override;
    void paint(juce::Graphics& g) override;
    void componentMovedOrResized(juce::Component& component, bool wasMoved, bool wasResized) override;

    void askHost(juce::Point<int> size);
    void tellWindowSystem();
    juce::Colour surround() const;

    PluginProcessor& processor;
    void* const parentWindow;
    std::unique_ptr<PluginEditor> editor;
    AskHostForSize askHostForSize;
    bool fittingEditor = false;
    juce::Point<int> askedSize;
    juce::Point<int> parentSize;
};

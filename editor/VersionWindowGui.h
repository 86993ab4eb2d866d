#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class PluginProcessor;

// The About card: logo, product name and version, build date, the maker's notice and the plug-in
// format, with a link to the maker's site. The editor lays it over the middle of the window and
// shows or hides it through aboutShown; the blur and tint behind it are the editor's.
class VersionWindowGui : public juce::AudioProcessorEditor
{
public:
    explicit VersionWindowGui(PluginProcessor& processorToShow);
    ~VersionWindowGui() override;

    void paint(juce::Graphics& g) override;
    void resized() override;

    // The whole text of the card, as paint draws it.
    juce::String getAboutText() const;

    juce::HyperlinkButton websiteLink;
    juce::String versionText{"1.1.1"};
    juce::String buildDate{"Mar 30 2024"};
    juce::String buildYear{buildDate.getLastCharacters(4)};
    // 1 while the card should show; the editor's timer applies it.
    int aboutShown = 0;
    // What the editor's timer last applied; -1 before its first tick.
    int appliedAboutShown = -1;

private:
    PluginProcessor& processor;
    juce::Image logo;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VersionWindowGui)
};

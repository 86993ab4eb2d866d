#pragma once

#include "tests/host/ExpectedParameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// The plug-in as this build produced it, in one of its formats, loaded through JUCE's own
// plug-in hosting as a DAW would load it.
class BuiltPlugin
{
public:
    enum class Format
    {
        vst3,
        lv2
    };

    static juce::String formatName(Format format);

    // Deletes an instance once the notifications its wrapper has on their way have arrived.
    struct Unloader
    {
        void operator()(juce::AudioPluginInstance* instance) const;
    };
    using Instance = std::unique_ptr<juce::AudioPluginInstance, Unloader>;

    // The description a host's scan gives; nullptr (with the reason in error) when not found.
    static std::unique_ptr<juce::PluginDescription> describe(Format format, juce::String& error);

    // A fresh, unprepared instance; nullptr (with the reason in error) when it cannot be loaded.
    static Instance instantiate(Format format, double sampleRate, int blockSize, juce::String& error);

    // Makes the built LV2 bundle visible to the LV2 host, which only searches ~/.lv2 and the
    // system folders: HOME must already point at a temporary folder.
    static bool linkLv2BundleIntoHome(juce::String& error);

    // The plug-in's own parameters, without a bypass parameter that the format's wrapper adds.
    static juce::Array<juce::AudioProcessorParameter*> ourParameters(juce::AudioPluginInstance& instance);

    // Our parameter as the host sees it, found by the ID the host stores it under; nullptr when
    // the host does not list it.
    static juce::AudioProcessorParameter* findParameter(juce::AudioPluginInstance& instance,
                                                        const ExpectedParameter& expected);

    static Format formatOf(const juce::AudioPluginInstance& instance);
};

#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

// The LV2 bundle's description (manifest.ttl, dsp.ttl, ui.ttl), written at build time from the
// processor's own parameters, so that the ports' names, ranges, defaults and step texts have one
// source with what the other formats show.
class Lv2TurtleWriter
{
public:
    struct ScalePoint
    {
        float value;
        juce::String label;
    };

    enum class Kind
    {
        continuous,
        // A switch: two steps, OFF and ON (or texts that say nothing).
        toggled,
        // Whole steps, with a text per step where the texts do not follow other settings.
        integer
    };

    struct ControlPort
    {
        juce::String symbol;
        juce::String name;
        float minimum = 0.0f;
        float maximum = 1.0f;
        float defaultValue = 0.0f;
        Kind kind = Kind::continuous;
        std::vector<ScalePoint> scalePoints;
        bool decibels = false;
    };

    // Reads the parameters as the processor holds them; their texts are probed by moving every
    // other stepped parameter through its steps, and put back afterwards.
    Lv2TurtleWriter(juce::AudioProcessor& processor, juce::String binaryFileName);

    const std::vector<ControlPort>& getControlPorts() const { return controlPorts; }

    juce::String manifest() const;
    juce::String pluginDescription() const;
    juce::String uiDescription() const;

    // The three files into the bundle folder; false when one could not be written.
    bool writeInto(const juce::File& bundle) const;

private:
    juce::String portsText() const;

    std::vector<ControlPort> controlPorts;
    juce::String binary;
};

#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <optional>
#include <vector>

// The host's side of the parameters: one control input port each, owned and written by the host.
// Before each block the ports the host changed since the last block are applied to the
// parameters; a port that kept its value applies nothing, so a value set in the window (and
// written to the port later, or never) is not overwritten by what the port held before.
//
// A port counts as changed against the value it held at the last block. Before the first block
// that is the parameter's declared default: a host that leaves a port at its default keeps what
// the plug-in started with (the start-up preset), one that set another value gets it. A restored
// state starts the count again from the values the ports hold at the restore: they either match
// the state (saved with it) or come from a project saved before the ports existed, whose values
// are in the state alone; what the host sets after the restore is applied.
//
// The host's own bypass, its "enabled" port, is the plug-in's Bypass switch (IN in the window), as
// in the other formats: switching either sets the one switch, and the same rule applies, so IN
// switched in the window stays as it is while the host's port keeps its value.
class Lv2ParameterPorts
{
public:
    Lv2ParameterPorts(juce::AudioProcessor& processor, const juce::String& bypassParameterId);

    int size() const { return static_cast<int>(parameters.size()); }

    // Any thread but the audio thread, while no block runs (the host's port connection).
    void connect(int parameterIndex, const float* port);
    void connectEnabled(const float* port) { enabled.value = port; }

    // Audio thread, before each block: no lock, no allocation.
    void applyChanges() noexcept;

    // A state was restored (on the host's thread, while no block runs): the ports' values as
    // they stand are no change. A port not yet connected is read at the next block instead.
    void keepPortsAsTheyAre() noexcept;

private:
    struct Port
    {
        juce::RangedAudioParameter* parameter = nullptr;
        const float* value = nullptr;
        float lastSeen = 0.0f;
        bool keepAtNextBlock = false;
    };

    static void keep(Port& port) noexcept;

    // The port's value when it changed since the last block, else nothing.
    static std::optional<float> changedValue(Port& port) noexcept;
    static void apply(juce::RangedAudioParameter& parameter, float plain) noexcept;

    std::vector<Port> parameters;
    Port enabled;
    // Publishes the restore's marks to the audio thread.
    std::atomic<bool> restored{false};
};

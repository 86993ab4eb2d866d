#pragma once

#include "lv2/Lv2MessageThread.h"
#include "lv2/Lv2ParameterPorts.h"
#include "lv2/Lv2PortLayout.h"
#include "lv2/Lv2PortWriter.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <memory>

class PluginProcessor;

// One instance of the LV2 as a host runs it: the processor, fed from the host's ports. The host
// calls each function on the thread the LV2 core allows for it: run on the audio thread, the rest
// never while a block runs. The window reaches the processor through instance access.
class Lv2PluginInstance
{
public:
    // nullptr when the host lacks a feature the plug-in needs (the URID map).
    static std::unique_ptr<Lv2PluginInstance> create(double sampleRate, const LV2_Feature* const* features);
    ~Lv2PluginInstance();

    void connectPort(std::uint32_t port, void* data);
    void activate();
    void run(std::uint32_t numSamples) noexcept;

    LV2_State_Status save(LV2_State_Store_Function store, LV2_State_Handle handle);
    LV2_State_Status restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle);

    PluginProcessor& getProcessor() { return *processor; }
    // What an open window tells the host of the changes.
    Lv2PortWriter& getPortWriter() { return portWriter; }

    // A processor as the LV2 runs it.
    static std::unique_ptr<PluginProcessor> createProcessor();

    // The key and type the state is stored under: those of the framework's LV2 wrapper, which
    // earlier versions used, so that their projects and presets restore.
    static juce::String stateKeyUri();

private:
    Lv2PluginInstance(double sampleRate, const LV2_URID_Map& map, int maximumBlockSize);

    void prepare();
    void processChunk(int start, int numSamples) noexcept;
    void applyHostSwitches() noexcept;

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    Lv2MessageThread messageThread;
    std::unique_ptr<PluginProcessor> processor;
    const LV2_URID_Map map;
    const double sampleRate;
    const int maximumBlockSize;
    const LV2_URID stateKey;
    const LV2_URID atomString;

    Lv2PortLayout layout;
    Lv2ParameterPorts parameterPorts;
    Lv2PortWriter portWriter;
    std::array<const float*, Lv2PortLayout::numAudioChannels> audioInputs{};
    std::array<float*, Lv2PortLayout::numAudioChannels> audioOutputs{};
    float* latencyPort = nullptr;
    const float* freeWheelingPort = nullptr;

    juce::AudioBuffer<float> audio;
    juce::MidiBuffer noMidi;
};

#pragma once

#include "tests/lv2host/Lv2Host.h"

#include <lilv/lilv.h>
#include <lv2/options/options.h>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

// One instance of the built plug-in run as jalv runs it: instantiated through lilv with the URID
// map and the block-length options, every port connected to the host's own storage (the control
// inputs start at their declared defaults), blocks run, states saved and restored through lilv.
class Lv2HostedPlugin
{
public:
    static constexpr double sampleRate = 48000.0;
    static constexpr std::uint32_t blockSize = 256;

    struct StateDeleter
    {
        void operator()(LilvState* state) const { lilv_state_free(state); }
    };
    using State = std::unique_ptr<LilvState, StateDeleter>;

    // Instantiated, its ports not yet connected.
    explicit Lv2HostedPlugin(Lv2Host& host);
    ~Lv2HostedPlugin();

    Lv2HostedPlugin(const Lv2HostedPlugin&) = delete;
    Lv2HostedPlugin& operator=(const Lv2HostedPlugin&) = delete;

    bool isInstantiated() const { return instance != nullptr; }

    // Connects every port to the host's storage and activates the instance.
    void start();

    // The host's storage of a control port, by index or by symbol (the parameter's ID).
    float& control(std::uint32_t port) { return controls[port]; }
    float& control(const char* symbol);
    std::uint32_t portIndex(const char* symbol) const;

    struct Stereo
    {
        std::vector<float> left;
        std::vector<float> right;
    };
    // The signal, in both channels, through the instance in blocks of blockSize.
    Stereo play(const std::vector<float>& signal);

    enum class PortValues
    {
        // As jalv saves: the control inputs' values beside the plug-in's own state.
        saved,
        // As a host that keeps the port values in its own project data, or the plug-in's earlier
        // release, which had no parameter ports.
        leftOut
    };
    State save(PortValues portValues);

    // As jalv restores: the plug-in's state first, then the port values the state holds, if any.
    void restore(const LilvState& state);

    // The parameters' values as the plug-in saves them now, by ID.
    std::map<juce::String, float> savedParameterValues();

private:
    static const void* portValue(const char* symbol, void* user, std::uint32_t* size, std::uint32_t* type);
    static void setPortValue(const char* symbol, void* user, const void* value, std::uint32_t size,
                             std::uint32_t type);

    Lv2Host& host;
    const LilvPlugin* plugin;
    std::uint32_t numPorts;
    std::vector<float> controls;
    std::vector<std::vector<float>> audio;

    std::int32_t blockLength = static_cast<std::int32_t>(blockSize);
    float rate = static_cast<float>(sampleRate);
    std::vector<LV2_Options_Option> options;
    LV2_Feature mapFeature;
    LV2_Feature unmapFeature;
    LV2_Feature optionsFeature;
    LV2_Feature boundedBlockLengthFeature;
    std::vector<const LV2_Feature*> features;

    LilvInstance* instance = nullptr;
    bool active = false;
};

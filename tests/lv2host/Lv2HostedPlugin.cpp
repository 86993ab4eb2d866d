/*
 * Runs one plug-in instance through lilv with storage the host owns. The constructor seeds one
 * float per port from the declared defaults, builds the URID, options and bounded-block-length
 * features, and instantiates. start connects each audio port to a buffer of blockSize samples and
 * every other port to its float in controls, then activates; play needs those buffers. The state
 * callbacks read and write the same controls by port symbol.
 */
#include "tests/lv2host/Lv2HostedPlugin.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/parameters/parameters.h>
#include <lv2/state/state.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

// numPorts depends on plugin, and both vectors depend on numPorts; the header's member order keeps
// that initialisation order.
Lv2HostedPlugin::Lv2HostedPlugin(Lv2Host& hostIn)
    : host(hostIn), plugin(hostIn.getPlugin()),
      numPorts(plugin != nullptr ? lilv_plugin_get_num_ports(plugin) : 0), controls(numPorts, 0.0f),
      audio(numPorts)
{
    if (plugin == nullptr)
        return;

    std::vector<float> defaults(numPorts);
    // A non-finite default is skipped, leaving that port at 0.
    lilv_plugin_get_port_ranges_float(plugin, nullptr, nullptr, defaults.data());
    for (std::uint32_t port = 0; port < numPorts; ++port)
        if (std::isfinite(defaults[port]))
            controls[port] = defaults[port];

    // The options jalv gives every plug-in.
    const auto atomInt = host.urid(LV2_ATOM__Int);
    // Both block-length bounds point at the same blockLength of 256, and every value is read
    // through a pointer to a member, so those members must outlive the instance. The all-zero
    // entry ends the list.
    options = {{LV2_OPTIONS_INSTANCE, 0, host.urid(LV2_BUF_SIZE__minBlockLength), sizeof(blockLength),
                atomInt, &blockLength},
               {LV2_OPTIONS_INSTANCE, 0, host.urid(LV2_BUF_SIZE__maxBlockLength), sizeof(blockLength),
                atomInt, &blockLength},
               {LV2_OPTIONS_INSTANCE, 0, host.urid(LV2_PARAMETERS__sampleRate), sizeof(rate),
                host.urid(LV2_ATOM__Float), &rate},
               {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};

    mapFeature = {LV2_URID__map, host.getMap()};
    unmapFeature = {LV2_URID__unmap, host.getUnmap()};
    optionsFeature = {LV2_OPTIONS__options, options.data()};
    boundedBlockLengthFeature = {LV2_BUF_SIZE__boundedBlockLength, nullptr};
    features = {&mapFeature, &unmapFeature, &optionsFeature, &boundedBlockLengthFeature, nullptr};

    // Stays nullptr when instantiation fails, which isInstantiated reports.
    instance = lilv_plugin_instantiate(plugin, sampleRate, features.data());
}

Lv2HostedPlugin::~Lv2HostedPlugin()
{
    if (instance == nullptr)
        return;
    // Deactivation is done only when start has activated the instance.
    if (active)
        lilv_instance_deactivate(instance);
    lilv_instance_free(instance);
}

void Lv2HostedPlugin::start()
{
    const auto* audioPort = host.node(LV2_CORE__AudioPort);
    for (std::uint32_t index = 0; index < numPorts; ++index)
    {
        const auto* port = lilv_plugin_get_port_by_index(plugin, index);
        if (lilv_port_is_a(plugin, port, audioPort))
        {
            // Output control ports, such as the latency port, are also connected into controls, so
            // their values are read from there after a run.
            audio[index].assign(blockSize, 0.0f);
            lilv_instance_connect_port(instance, index, audio[index].data());
        }
        else
        {
            lilv_instance_connect_port(instance, index, &controls[index]);
        }
    }
    lilv_instance_activate(instance);
    active = true;
}

std::uint32_t Lv2HostedPlugin::portIndex(const char* symbol) const
{
    auto* symbolNode = lilv_new_string(host.getWorld(), symbol);
    const auto* port = lilv_plugin_get_port_by_symbol(plugin, symbolNode);
    lilv_node_free(symbolNode);
    if (port == nullptr)
        throw std::invalid_argument(std::string("no port with the symbol ") + symbol);
    return lilv_port_get_index(plugin, port);
}

float& Lv2HostedPlugin::control(const char* symbol)
{
    return controls[portIndex(symbol)];
}

Lv2HostedPlugin::Stereo Lv2HostedPlugin::play(const std::vector<float>& signal)
{
    const auto* input = host.node(LV2_CORE__InputPort);
    const auto* audioPort = host.node(LV2_CORE__AudioPort);
    std::vector<std::uint32_t> inputs;
    std::vector<std::uint32_t> outputs;
    // The input is mono: every audio input gets the same samples, and the first two audio outputs
    // in port order become left and right; at() throws if there are fewer. A 600-sample signal
    // runs as blocks of 256, 256 and 88, and only each block's own count is copied out.
    for (std::uint32_t index = 0; index < numPorts; ++index)
    {
        const auto* port = lilv_plugin_get_port_by_index(plugin, index);
        if (lilv_port_is_a(plugin, port, audioPort))
            (lilv_port_is_a(plugin, port, input) ? inputs : outputs).push_back(index);
    }

    Stereo out;
    for (size_t start = 0; start < signal.size(); start += blockSize)
    {
        const auto count = std::min<size_t>(blockSize, signal.size() - start);
        for (const auto port : inputs)
            std::copy_n(signal.begin() + static_cast<std::ptrdiff_t>(start), count, audio[port].begin());

        lilv_instance_run(instance, static_cast<std::uint32_t>(count));

        out.left.insert(out.left.end(), audio[outputs.at(0)].begin(),
                        audio[outputs.at(0)].begin() + static_cast<std::ptrdiff_t>(count));
        out.right.insert(out.right.end(), audio[outputs.at(1)].begin(),
                         audio[outputs.at(1)].begin() + static_cast<std::ptrdiff_t>(count));
    }
    return out;
}

const void* Lv2HostedPlugin::portValue(const char* symbol, void* user, std::uint32_t* size,
                                       std::uint32_t* type)
{
    auto& hosted = *static_cast<Lv2HostedPlugin*>(user);
    *size = sizeof(float);
    *type = hosted.host.urid(LV2_ATOM__Float);
    // lilv receives a pointer to the port's own float in controls, typed as an atom Float.
    return &hosted.control(symbol);
}

void Lv2HostedPlugin::setPortValue(const char* symbol, void* user, const void* value, std::uint32_t size,
                                   std::uint32_t type)
{
    auto& hosted = *static_cast<Lv2HostedPlugin*>(user);
    auto& host = hosted.host;
    // NaN marks an unhandled type or size, so the port is left unchanged; an Int of 3 sets 3.0f.
    float number = NAN;
    if (type == host.urid(LV2_ATOM__Float) && size == sizeof(float))
        number = *static_cast<const float*>(value);
    else if (type == host.urid(LV2_ATOM__Double) && size == sizeof(double))
        number = static_cast<float>(*static_cast<const double*>(value));
    else if (type == host.urid(LV2_ATOM__Int) && size == sizeof(std::int32_t))
        number = static_cast<float>(*static_cast<const std::int32_t*>(value));
    else if (type == host.urid(LV2_ATOM__Long) && size == sizeof(std::int64_t))
        number = static_cast<float>(*static_cast<const std::int64_t*>(value));

    if (std::isfinite(number))
        hosted.control(symbol) = number;
}

Lv2HostedPlugin::State Lv2HostedPlugin::save(PortValues portValues)
{
    // With leftOut no port callback is passed, so the state carries only what the plug-in saves
    // itself.
    return State(lilv_state_new_from_instance(plugin, instance, host.getMap(), nullptr, nullptr, nullptr,
                                              nullptr, portValues == PortValues::saved ? portValue : nullptr,
                                              this, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE,
                                              features.data()));
}

void Lv2HostedPlugin::restore(const LilvState& state)
{
    lilv_state_restore(&state, instance, setPortValue, this, 0, features.data());
}

std::map<juce::String, float> Lv2HostedPlugin::savedParameterValues()
{
    const auto state = save(PortValues::saved);
    // Gives an empty map when saving fails or the state holds no readable block.
    if (state == nullptr)
        return {};
    const auto block = host.stateBlockOf(*state);
    return block.has_value() ? Lv2Host::parameterValuesIn(*block) : std::map<juce::String, float>{};
}

#pragma once

#include <cstdint>

// The LV2's ports in index order: the stereo audio ports, one control input per parameter in the
// processor's order, then the latency output and the host's free-wheeling and enabled inputs. The
// description, the DSP instance and the window's port writes all take the indices from here.
class Lv2PortLayout
{
public:
    static constexpr int numAudioChannels = 2;
    static constexpr std::uint32_t firstAudioInput = 0;
    static constexpr std::uint32_t firstAudioOutput = firstAudioInput + numAudioChannels;
    static constexpr std::uint32_t firstParameter = firstAudioOutput + numAudioChannels;

    explicit Lv2PortLayout(int numParametersIn) : numParameters(numParametersIn) {}

    std::uint32_t parameterPort(int parameterIndex) const
    {
        return firstParameter + static_cast<std::uint32_t>(parameterIndex);
    }
    // -1 for a port that is no parameter's.
    int parameterOfPort(std::uint32_t port) const
    {
        return port >= firstParameter && port < latencyPort() ? static_cast<int>(port - firstParameter) : -1;
    }

    std::uint32_t latencyPort() const { return firstParameter + static_cast<std::uint32_t>(numParameters); }
    std::uint32_t freeWheelingPort() const { return latencyPort() + 1; }
    std::uint32_t enabledPort() const { return latencyPort() + 2; }
    std::uint32_t numPorts() const { return latencyPort() + 3; }

    const int numParameters;
};

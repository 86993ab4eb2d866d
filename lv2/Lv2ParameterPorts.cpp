#include "lv2/Lv2ParameterPorts.h"

#include <cmath>
#include <utility>

Lv2ParameterPorts::Lv2ParameterPorts(juce::AudioProcessor& processor, const juce::String& bypassParameterId)
{
    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter);
        jassert(ranged != nullptr);
        Port port;
        port.parameter = ranged;
        if (ranged != nullptr)
            port.lastSeen = ranged->convertFrom0to1(ranged->getDefaultValue());
        parameters.push_back(port);

        if (ranged != nullptr && ranged->getParameterID() == bypassParameterId)
            enabled.parameter = ranged;
    }

    // The LV2 core's default: a host that never switches it leaves the plug-in enabled.
    enabled.lastSeen = 1.0f;
}

void Lv2ParameterPorts::connect(int parameterIndex, const float* port)
{
    if (juce::isPositiveAndBelow(parameterIndex, size()))
        parameters[static_cast<size_t>(parameterIndex)].value = port;
}

void Lv2ParameterPorts::keepPortsAsTheyAre() noexcept
{
    for (auto& port : parameters)
        keep(port);
    keep(enabled);
    restored.store(true, std::memory_order_release);
}

void Lv2ParameterPorts::keep(Port& port) noexcept
{
    if (port.value != nullptr && std::isfinite(*port.value))
        port.lastSeen = *port.value;
    else
        port.keepAtNextBlock = true;
}

void Lv2ParameterPorts::applyChanges() noexcept
{
    // Sees the marks of a restore made on another thread.
    restored.exchange(false, std::memory_order_acquire);

    for (auto& port : parameters)
        if (const auto value = changedValue(port))
            apply(*port.parameter, *value);

    if (const auto value = changedValue(enabled))
        apply(*enabled.parameter, *value > 0.5f ? 0.0f : 1.0f);
}

std::optional<float> Lv2ParameterPorts::changedValue(Port& port) noexcept
{
    if (port.value == nullptr || port.parameter == nullptr)
        return std::nullopt;

    const float value = *port.value;
    // A port whose value is no number has nothing to say; it is read again once it has.
    if (!std::isfinite(value))
        return std::nullopt;

    // The mark of a restore made before the port was connected holds for this one block, whatever
    // the port holds: left pending, it would swallow the host's next real change of the port.
    const bool keep = std::exchange(port.keepAtNextBlock, false);
    if (keep || value == port.lastSeen)
    {
        port.lastSeen = value;
        return std::nullopt;
    }

    port.lastSeen = value;
    return value;
}

// As the framework's wrappers apply a host's value: set, then told to the parameter's listeners
// (the processor's settings, the window) on this thread.
void Lv2ParameterPorts::apply(juce::RangedAudioParameter& parameter, float plain) noexcept
{
    const float normalised = parameter.convertTo0to1(plain);
    if (normalised == parameter.getValue())
        return;

    parameter.setValue(normalised);
    parameter.sendValueChangedMessageToListeners(parameter.getValue());
}

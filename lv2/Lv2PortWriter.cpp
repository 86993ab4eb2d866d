/*
 * Tells an attached window's host of parameter changes as writes to its control ports. Listener
 * callbacks can arrive on any thread: on the window's thread the value is written at once, while
 * elsewhere only a bit in marked is set, which writeMarked drains later. Every write checks a
 * cache of the host's port values, so a value the host already holds is not sent back. Bypass also
 * drives the enabled port, inverted.
 */
#include "lv2/Lv2PortWriter.h"

#include <cmath>
#include <limits>

namespace
{
// Returns -1 when no ranged parameter has the id, so no index then equals bypassIndex and the
// enabled port is never written.
int indexOfParameter(const juce::AudioProcessor& processor, const juce::String& id)
{
    const auto& parameters = processor.getParameters();
    for (int index = 0; index < parameters.size(); ++index)
        if (const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*>(parameters[index]);
            ranged != nullptr && ranged->getParameterID() == id)
            return index;
    return -1;
}

// NaN equals nothing, itself included, so a port still unknown always fails the equality test in
// write and is sent.
constexpr float unknown = std::numeric_limits<float>::quiet_NaN();
} // namespace

Lv2PortWriter::Lv2PortWriter(juce::AudioProcessor& processorIn, const juce::String& bypassParameterId)
    : processor(processorIn), layout(processorIn.getParameters().size()),
      bypassIndex(indexOfParameter(processorIn, bypassParameterId)), hostValues(layout.numPorts(), unknown)
{
    // The marks hold one bit a parameter.
    jassert(layout.numParameters <= 64);
    processor.addListener(this);
}

Lv2PortWriter::~Lv2PortWriter()
{
    processor.removeListener(this);
}

void Lv2PortWriter::attach(WritePort write, TouchPort touch)
{
    writePort = std::move(write);
    touchPort = std::move(touch);
    // A new window knows nothing yet of what its host holds.
    std::fill(hostValues.begin(), hostValues.end(), unknown);
    windowThread.rememberFromMessageManager();
}

void Lv2PortWriter::detach()
{
    windowThread.forget();
    writePort = nullptr;
    touchPort = nullptr;
}

void Lv2PortWriter::hostValueChanged(std::uint32_t port, float value)
{
    if (port < hostValues.size())
        hostValues[port] = value;
}

void Lv2PortWriter::writeAllDue()
{
    for (int index = 0; index < layout.numParameters; ++index)
        writeIfDue(index);
}

void Lv2PortWriter::writeMarked()
{
    // Reading and clearing in one atomic step keeps a bit that is set during the loop below for
    // the next call.
    const auto pending = marked.exchange(0);
    for (int index = 0; index < layout.numParameters && index < 64; ++index)
        if (((pending >> index) & 1u) != 0)
            writeIfDue(index);
}

void Lv2PortWriter::audioProcessorParameterChanged(juce::AudioProcessor*, int parameterIndex, float)
{
    // The mark has 64 bits, so negative indices, and indices at or past min(64, parameter count),
    // are dropped.
    if (!juce::isPositiveAndBelow(parameterIndex, juce::jmin(64, layout.numParameters)))
        return;

    if (windowThread.isCurrentThread())
        writeIfDue(parameterIndex);
    else
        marked.fetch_or(std::uint64_t{1} << parameterIndex);
}

void Lv2PortWriter::audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int parameterIndex)
{
    touch(parameterIndex, true);
}

void Lv2PortWriter::audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int parameterIndex)
{
    touch(parameterIndex, false);
}

void Lv2PortWriter::writeIfDue(int parameterIndex)
{
    const float value = plainValue(parameterIndex);
    write(layout.parameterPort(parameterIndex), value);
    // A non-zero plain Bypass value writes enabled 0, and zero writes enabled 1.
    if (parameterIndex == bypassIndex)
        write(layout.enabledPort(), value != 0.0f ? 0.0f : 1.0f);
}

void Lv2PortWriter::write(std::uint32_t port, float value)
{
    auto& known = hostValues[port];
    if (!writePort || known == value)
        return;

    // The value is cached before the host call, so the host reporting the same value back through
    // hostValueChanged causes no second write.
    known = value;
    writePort(port, value);
}

void Lv2PortWriter::touch(int parameterIndex, bool grabbed)
{
    if (windowThread.isCurrentThread() && touchPort &&
        juce::isPositiveAndBelow(parameterIndex, layout.numParameters))
        touchPort(layout.parameterPort(parameterIndex), grabbed);
}

float Lv2PortWriter::plainValue(int parameterIndex) const
{
    const auto* parameter = processor.getParameters()[parameterIndex];
    // A ranged value is mapped to its plain range: 0.75 in -12..12 gives 6. Any other parameter
    // sends its 0..1 value, and a missing one sends 0.
    if (const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*>(parameter))
        return ranged->convertFrom0to1(ranged->getValue());
    return parameter != nullptr ? parameter->getValue() : 0.0f;
}

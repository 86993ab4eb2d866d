#pragma once

#include "lv2/Lv2PortLayout.h"
#include "processor/MessageThreadIdentity.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

// Tells the host of every change to a parameter that did not come from its own ports: the window's
// knobs, steps and switches, a preset loaded, previous/next, A/B and copy, a state restored. The
// host takes them as the window's writes to the parameters' control ports (and to its "enabled"
// port for Bypass), with the touch gestures around a drag where the host offers them, so that its
// controls, automation and saved project follow the window.
//
// Changes made on the message thread (the host's UI thread while the window is open) are written
// at once; changes on any other thread, the audio thread included, are only marked there and
// written at the window's next idle call. A value the host already holds, which is the case for
// every change that came from its ports, is not written back.
//
// It lives as long as the instance, not the window: the audio thread may be telling it of a change
// while the host closes the window. Only the message thread reaches the window's write functions,
// and only it attaches and detaches them.
class Lv2PortWriter : private juce::AudioProcessorListener
{
public:
    using WritePort = std::function<void(std::uint32_t port, float value)>;
    using TouchPort = std::function<void(std::uint32_t port, bool grabbed)>;

    Lv2PortWriter(juce::AudioProcessor& processor, const juce::String& bypassParameterId);
    ~Lv2PortWriter() override;

    // Message thread: a window opened (touchPort may be empty: not every host offers touch
    // gestures) or closed. Until one is attached, changes are only marked.
    void attach(WritePort writePort, TouchPort touchPort);
    void detach();

    // Message thread: the host's value of a port, as it reports it to the window.
    void hostValueChanged(std::uint32_t port, float value);

    // Message thread: every parameter whose value the host does not hold yet is written.
    void writeAllDue();
    // Message thread: the changes marked off it since the last call.
    void writeMarked();

private:
    void audioProcessorParameterChanged(juce::AudioProcessor*, int parameterIndex, float) override;
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int parameterIndex) override;
    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int parameterIndex) override;
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}

    void writeIfDue(int parameterIndex);
    void write(std::uint32_t port, float value);
    void touch(int parameterIndex, bool grabbed);
    float plainValue(int parameterIndex) const;

    juce::AudioProcessor& processor;
    const Lv2PortLayout layout;
    const int bypassIndex;
    WritePort writePort;
    TouchPort touchPort;
    // The attached window's thread, known without the lock the framework's own test of the message
    // thread takes: the audio thread asks too. Only that thread reaches the write functions.
    MessageThreadIdentity windowThread;
    // The host's value of each port as last reported or written, NaN while unknown.
    std::vector<float> hostValues;
    // One bit per parameter index, changed off the message thread and not yet written.
    std::atomic<std::uint64_t> marked{0};
};

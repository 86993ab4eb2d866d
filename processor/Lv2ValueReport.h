#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>

// Keeps an LV2 host told of the values of the plug-in's parameters. JUCE's LV2 wrapper (7.0.5) sends
// a value to the host, as a patch:Set after the next block, only when the plug-in changes it, and
// answers no patch:Get; what the plug-in starts with, restores or rounds to a step the host never
// hears of. So every parameter is reported as changed (its value stays as it is):
// - after the wrapper's prepare and after each restore, and twice more after that, each time once
//   the host has run a block since: a host may run a block of its own first and not read what it
//   sends (Ardour measures the latency so);
// - one parameter, after a host set it between its steps, with the step it took.
// Only for LV2: other wrappers would take a report for an edit by the user.
class Lv2ValueReport : private juce::AudioProcessorParameter::Listener
{
public:
    explicit Lv2ValueReport(juce::AudioProcessor& processor);
    ~Lv2ValueReport() override;

    // Any thread but the audio thread.
    void reportAll();
    // Audio thread, once a block.
    void blockProcessed() noexcept { blocks.fetch_add(1, std::memory_order_relaxed); }
    // Message thread, regularly: the reports that have come due.
    void reportDue();

private:
    // Any thread, the audio thread included (an LV2 host's values arrive there).
    void parameterValueChanged(int parameterIndex, float newValue) override;
    void parameterGestureChanged(int, bool) override {}

    void report(juce::AudioProcessorParameter& parameter);

    juce::AudioProcessor& processor;
    std::atomic<std::uint32_t> blocks{0};
    std::atomic<std::uint32_t> blocksAtLastReport{0};
    std::atomic<int> repeatsDue{0};
    // One bit per parameter index: set between steps by the host, not yet reported back.
    std::atomic<std::uint64_t> offStep{0};
};

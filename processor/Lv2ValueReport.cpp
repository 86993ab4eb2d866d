/*
 * Makes the parameter listeners report values that the host otherwise never hears about. reportAll
 * reports every parameter and arms two repeats. reportDue performs each repeat only after the
 * audio thread's blockProcessed has counted a block since the previous report.
 * parameterValueChanged marks one bit per parameter whose stored value differs from what the host
 * set, and reportDue reports those parameters.
 */
#include "processor/Lv2ValueReport.h"

Lv2ValueReport::Lv2ValueReport(juce::AudioProcessor& processorToReport) : processor(processorToReport)
{
    // The bit set holds one bit a parameter.
    jassert(processor.getParameters().size() <= 64);

    for (auto* parameter : processor.getParameters())
        parameter->addListener(this);
}

Lv2ValueReport::~Lv2ValueReport()
{
    for (auto* parameter : processor.getParameters())
        parameter->removeListener(this);
}

void Lv2ValueReport::reportAll()
{
    // The block count is recorded before reporting, so a repeat comes due only after a block that
    // follows this report.
    blocksAtLastReport.store(blocks.load());
    for (auto* parameter : processor.getParameters())
        report(*parameter);
    repeatsDue.store(2);
}

void Lv2ValueReport::reportDue()
{
    // The exchange takes and clears every pending bit at once. A bit set afterwards waits for the
    // next call.
    if (const auto pending = offStep.exchange(0); pending != 0)
    {
        const auto& parameters = processor.getParameters();
        for (int index = 0; index < parameters.size() && index < 64; ++index)
            if ((pending >> index) & 1u)
                report(*parameters[index]);
    }

    const auto due = repeatsDue.load();
    if (due <= 0 || blocks.load() == blocksAtLastReport.load())
        return;

    // reportAll re-arms two repeats, so the count is stored after it: with due at 2, one repeat is
    // left.
    reportAll();
    repeatsDue.store(due - 1);
}

// newValue is what the host set; the parameter holds it limited and snapped to its steps.
void Lv2ValueReport::parameterValueChanged(int parameterIndex, float newValue)
{
    const auto& parameters = processor.getParameters();
    if (!juce::isPositiveAndBelow(parameterIndex, juce::jmin(64, parameters.size())))
        return;

    // The value differs when the parameter limited or snapped what the host set.
    if (parameters[parameterIndex]->getValue() != newValue)
        offStep.fetch_or(std::uint64_t{1} << parameterIndex);
}

void Lv2ValueReport::report(juce::AudioProcessorParameter& parameter)
{
    parameter.sendValueChangedMessageToListeners(parameter.getValue());
}

/*
 * A single inline check that a test calls after giving the processor a state or automation. It
 * first walks the framework's parameter list, reading each value through the parameter tree's raw
 * atomic and through the normalised value a host sees. It then walks a fixed table that pairs each
 * global key with the processor member atomic the audio code reads.
 */
#pragma once

#include "processor/GlobalKeys.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

namespace checks
{
// Every parameter finite, in its range and on its steps, as the framework and the audio
// thread read it, and the processor's own copies of the values finite and in range.
inline void expectValidParameters(PluginProcessor& processor)
{
    for (auto* parameter : processor.getParameters())
    {
        const auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter);
        // ASSERT leaves the function at the first parameter that is not ranged, since every line
        // below needs its ID and range.
        ASSERT_NE(ranged, nullptr);
        const auto& id = ranged->getParameterID();
        const auto& range = ranged->getNormalisableRange();
        const auto value = processor.valueTreeState.getRawParameterValue(id)->load();

        // A non-finite value stops the whole check here, before the range and step tests would
        // report misleading failures for it.
        ASSERT_TRUE(std::isfinite(value)) << id;
        EXPECT_GE(value, range.start) << id;
        EXPECT_LE(value, range.end) << id;

        // The count of intervals from the range start, e.g. start 20, interval 0.5 and value 21.5
        // give 3.0 steps.
        const auto steps = (static_cast<double>(value) - range.start) / range.interval;
        // The 1e-3 step tolerance lets the float rounding of the stored value pass while an
        // off-grid value fails.
        EXPECT_NEAR(steps, std::round(steps), 1e-3) << id << " = " << value << " is off its steps";

        const auto normalised = parameter->getValue();
        EXPECT_TRUE(std::isfinite(normalised) && normalised >= 0.0f && normalised <= 1.0f) << id;
    }

    // One row per member atomic, 19 in all; a parameter whose member has no row here goes
    // unchecked in this second pass.
    const std::vector<std::pair<const juce::String*, std::atomic<float>*>> members{
        {&kBypassId, &processor.bypassValue},
        {&kPolarityId, &processor.polarityValue},
        {&kOversamplingId, &processor.osSwitchValue},
        {&kHpfId, &processor.hpfValue},
        {&kLpfId, &processor.lpfValue},
        {&kEqMultId, &processor.eqMultValue},
        {&kLowShapeId, &processor.lowShapeValue},
        {&kHighShapeId, &processor.highShapeValue},
        {&kLowFreqId, &processor.lowFreqValue},
        {&kLowMidFreqId, &processor.lowMidFreqValue},
        {&kMidHighFreqId, &processor.midHighFreqValue},
        {&kHighFreqId, &processor.highFreqValue},
        {&kLowGainId, &processor.lowGainValue},
        {&kLowMidGainId, &processor.lowMidGainValue},
        {&kMidHighGainId, &processor.midHighGainValue},
        {&kHighGainId, &processor.highGainValue},
        {&kOutputId, &processor.outputValue},
        {&kBiasId, &processor.biasValue},
        {&kBoostEngineId, &processor.boostEngineValue}};

    for (const auto& [id, member] : members)
    {
        // The range comes from the tree by ID. Members are tested only for being finite and in
        // range, not for the step grid.
        const auto range = processor.valueTreeState.getParameterRange(*id);
        const auto value = member->load();
        EXPECT_TRUE(std::isfinite(value) && value >= range.start && value <= range.end)
            << *id << " = " << value;
    }
}
} // namespace checks

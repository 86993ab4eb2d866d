/*
 * Builds saved states from fresh processors: each parameter gets a normalised value from 0.000 to
 * 1.000 in steps of 0.001, and the extra-tag properties get settings of each type before the state
 * is saved.
 */
#pragma once

#include "processor/GlobalKeys.h"
#include "processor/PluginProcessor.h"
#include "support/FuzzCases.h"
#include "support/ProcessorState.h"

#include <vector>

namespace fuzz
{
// States as the plug-in itself saves them: random parameter values and settings of every type.
inline std::vector<juce::MemoryBlock> makeValidStates(Random& random, int count)
{
    std::vector<juce::MemoryBlock> blocks;
    for (int i = 0; i < count; ++i)
    {
        PluginProcessor source;
        for (auto* parameter : source.getParameters())
            parameter->setValueNotifyingHost(static_cast<float>(random.below(1001)) / 1000.0f);

        source.setStateProperty(kVersionText, kVersionKey, kExtraTag);
        source.setStateProperty(random.between(0, 20), kPresetIndexKey, kExtraTag);
        source.setStateProperty(random.oneIn(2) ? kOldTheme : kNewTheme, kThemeKey, kExtraTag);
        source.setStateProperty(random.oneIn(2), kIoMeterModeKey, kExtraTag);
        // Widths of 265.5, 531, 796.5 or 1062.
        source.setStateProperty(265.5 * random.between(1, 4), kWidthKey, kExtraTag);
        // The name holds a non-ASCII letter and the characters that XML must escape.
        source.setStateProperty(juce::String::fromUTF8("B\xc3\xa4ss <&> \"Boost\""), kPresetNameKey,
                                kExtraTag);
        blocks.push_back(stateOf(source));
    }
    return blocks;
}
} // namespace fuzz

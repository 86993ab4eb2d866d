#include "../presets/PresetTestSupport.h"
#include "processor/GlobalKeys.h"
#include "processor/PluginProcessor.h"
#include "support/DamagedStateBlocks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// Hosts hand setStateInformation whatever their project holds, and preset files pass through
// the same call: no block may crash or hang the processor, leave a parameter unusable, or
// spoil the next valid state. ZELK_FUZZ_CASES sets the number of generated blocks.

using presettest::DocumentsInTempFolder;

namespace
{
juce::MemoryBlock stateOf(PluginProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation(block);
    return block;
}

void setState(PluginProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation(block.getData(), static_cast<int>(block.getSize()));
}

// Blocks compare as their text, so that a failure shows where they differ.
std::string textOf(const juce::MemoryBlock& block)
{
    return std::string(static_cast<const char*>(block.getData()), block.getSize());
}

// Read back without the plug-in's own reader: magic, length field, text, zero byte.
bool isReadableBlock(const juce::MemoryBlock& block)
{
    if (block.getSize() < 9 || std::memcmp(block.getData(), "VC2!", 4) != 0)
        return false;
    const auto* bytes = static_cast<const char*>(block.getData());
    if (juce::ByteOrder::littleEndianInt(bytes + 4) != block.getSize() - 9 || bytes[block.getSize() - 1] != 0)
        return false;
    const auto xml = juce::parseXML(juce::String::fromUTF8(bytes + 8, static_cast<int>(block.getSize() - 9)));
    return xml != nullptr && xml->getTagName().equalsIgnoreCase("Zelk");
}

void expectValidParameters(PluginProcessor& processor)
{
    for (auto* parameter : processor.getParameters())
    {
        const auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter);
        ASSERT_NE(ranged, nullptr);
        const auto& id = ranged->getParameterID();
        const auto& range = ranged->getNormalisableRange();
        const auto value = processor.valueTreeState.getRawParameterValue(id)->load();

        ASSERT_TRUE(std::isfinite(value)) << id;
        EXPECT_GE(value, range.start) << id;
        EXPECT_LE(value, range.end) << id;

        const auto steps = (static_cast<double>(value) - range.start) / range.interval;
        EXPECT_NEAR(steps, std::round(steps), 1e-3) << id << " = " << value << " is off its interval";

        const auto normalised = parameter->getValue();
        EXPECT_TRUE(std::isfinite(normalised) && normalised >= 0.0f && normalised <= 1.0f) << id;
    }
}

// The processor's own copies of the values, which the audio thread reads.
void expectValidValueMembers(PluginProcessor& processor)
{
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
        const auto range = processor.valueTreeState.getParameterRange(*id);
        const auto value = member->load();
        EXPECT_TRUE(std::isfinite(value) && value >= range.start && value <= range.end)
            << *id << " = " << value;
    }
}

// States as the plug-in itself saves them: random parameter values and settings of every type.
std::vector<juce::MemoryBlock> makeValidBlocks(fuzz::Random& random, int count)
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
        source.setStateProperty(265.5 * random.between(1, 4), kWidthKey, kExtraTag);
        source.setStateProperty(juce::String::fromUTF8("B\xc3\xa4ss <&> \"Boost\""), kPresetNameKey,
                                kExtraTag);
        blocks.push_back(stateOf(source));
    }
    return blocks;
}

class StateBlockFuzz : public ::testing::Test
{
protected:
    DocumentsInTempFolder documents;
};
} // namespace

TEST_F(StateBlockFuzz, DamagedBlocksLeaveValidParametersAndTheNextStateRestoresExactly)
{
    fuzz::Random poolRandom(fuzz::baseSeed());
    const auto validBlocks = makeValidBlocks(poolRandom, 6);
    for (const auto& block : validBlocks)
        ASSERT_TRUE(isReadableBlock(block));

    PluginProcessor processor;
    PluginProcessor mirror;

    fuzz::forEachCase(1500,
                      [&](fuzz::Random& random, int)
                      {
                          const auto damaged = fuzz::makeDamagedBlock(random, random.pick(validBlocks));
                          SCOPED_TRACE("damage: " + damaged.kind);

                          setState(processor, damaged.bytes);
                          expectValidParameters(processor);
                          expectValidValueMembers(processor);

                          // Whatever was taken in is saved as a readable block that restores
                          // byte for byte.
                          const auto saved = stateOf(processor);
                          ASSERT_TRUE(isReadableBlock(saved));
                          setState(mirror, saved);
                          EXPECT_EQ(textOf(stateOf(mirror)), textOf(saved));

                          const auto& next = random.pick(validBlocks);
                          setState(processor, next);
                          EXPECT_EQ(textOf(stateOf(processor)), textOf(next));
                          expectValidParameters(processor);
                      });
}

TEST_F(StateBlockFuzz, SavedStatesOfRandomSettingsRestoreExactly)
{
    PluginProcessor processor;
    fuzz::forEachCase(200,
                      [&](fuzz::Random& random, int)
                      {
                          const auto blocks = makeValidBlocks(random, 1);
                          setState(processor, blocks.front());
                          EXPECT_EQ(textOf(stateOf(processor)), textOf(blocks.front()));
                          expectValidParameters(processor);
                      });
}

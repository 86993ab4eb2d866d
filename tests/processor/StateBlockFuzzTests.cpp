#include "../presets/PresetTestSupport.h"
#include "processor/GlobalKeys.h"
#include "processor/PluginProcessor.h"
#include "support/DamagedStateBlocks.h"
#include "support/ProcessorChecks.h"
#include "support/ProcessorState.h"
#include "support/ValidStates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// Hosts hand setStateInformation whatever their project holds, and preset files pass through
// the same call: no block may crash or hang the processor, leave a parameter unusable, or
// spoil the next valid state. ZELK_FUZZ_CASES sets the number of generated blocks.

using presettest::DocumentsInTempFolder;

namespace
{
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

class StateBlockFuzz : public ::testing::Test
{
protected:
    DocumentsInTempFolder documents;
};
} // namespace

TEST_F(StateBlockFuzz, DamagedBlocksLeaveValidParametersAndTheNextStateRestoresExactly)
{
    fuzz::Random poolRandom(fuzz::baseSeed());
    const auto validBlocks = fuzz::makeValidStates(poolRandom, 6);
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
                          checks::expectValidParameters(processor);

                          // Whatever was taken in is saved as a readable block that restores
                          // byte for byte.
                          const auto saved = stateOf(processor);
                          ASSERT_TRUE(isReadableBlock(saved));
                          setState(mirror, saved);
                          EXPECT_EQ(textOf(stateOf(mirror)), textOf(saved));

                          const auto& next = random.pick(validBlocks);
                          setState(processor, next);
                          EXPECT_EQ(textOf(stateOf(processor)), textOf(next));
                          checks::expectValidParameters(processor);
                      });
}

TEST_F(StateBlockFuzz, SavedStatesOfRandomSettingsRestoreExactly)
{
    PluginProcessor processor;
    fuzz::forEachCase(200,
                      [&](fuzz::Random& random, int)
                      {
                          const auto blocks = fuzz::makeValidStates(random, 1);
                          setState(processor, blocks.front());
                          EXPECT_EQ(textOf(stateOf(processor)), textOf(blocks.front()));
                          checks::expectValidParameters(processor);
                      });
}

/*
 * Checks that kPresetExtensionLength matches the extension, so dropping it from a preset file name
 * leaves the bare name.
 */
#include "processor/GlobalKeys.h"

#include <gtest/gtest.h>

TEST(GlobalKeys, PresetExtensionLengthCutsExactlyTheExtension)
{
    const juce::String fileName = "Default" + kPresetExtension;

    EXPECT_EQ(kPresetExtension.length(), kPresetExtensionLength);
    EXPECT_EQ(fileName.dropLastCharacters(kPresetExtensionLength), "Default");
}

#include "processor/GlobalKeys.h"

#include <gtest/gtest.h>

TEST(GlobalKeys, PresetExtensionLengthCutsExactlyTheExtension)
{
    const juce::String fileName = "Default" + kPresetExtension;

    EXPECT_EQ(kPresetExtension.length(), kPresetExtensionLength);
    EXPECT_EQ(fileName.dropLastCharacters(kPresetExtensionLength), "Default");
}

TEST(GlobalKeys, FerroxScalesAreFourDecibelsInSinglePrecision)
{
    // 10^(-0.2) and 10^(0.2) rounded to the nearest float.
    EXPECT_EQ(kMinus4dB, 0.63095737f);
    EXPECT_EQ(kPlus4dB, 1.5848932f);
}

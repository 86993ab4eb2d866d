#include "processor/GlobalKeys.h"

#include <gtest/gtest.h>

namespace
{
// Four characters packed into the 32-bit code hosts store, first character in the top byte.
constexpr int packedCode(const char (&code)[5])
{
    return (code[0] << 24) | (code[1] << 16) | (code[2] << 8) | code[3];
}
} // namespace

// Hosts identify the plug-in in saved projects by these values; changing one orphans every
// session that uses it.
TEST(PluginIdentity, BuildDeclaresTheProductToHosts)
{
    EXPECT_STREQ(JucePlugin_Name, "Zelk Qir EQ");
    EXPECT_STREQ(JucePlugin_Desc, "Zelk Qir EQ");
    EXPECT_STREQ(JucePlugin_Manufacturer, "Korvin Tessel");
    EXPECT_STREQ(JucePlugin_VersionString, "1.1.1");
    EXPECT_EQ(JucePlugin_VersionCode, 1 * 65536 + 1 * 256 + 1);
    EXPECT_EQ(JucePlugin_ManufacturerCode, packedCode("Korv"));
    EXPECT_EQ(JucePlugin_PluginCode, packedCode("R2od"));
    EXPECT_STREQ(JUCE_STRINGIFY(JucePlugin_AAXIdentifier), "com.KorvinTessel.ZelkQirEQ");
    EXPECT_STREQ(JUCE_STRINGIFY(JucePlugin_AAXCategory), "AAX_ePlugInCategory_EQ");
    EXPECT_STREQ(JucePlugin_Vst3Category, "Fx|EQ");

    EXPECT_EQ(JucePlugin_IsSynth, 0);
    EXPECT_EQ(JucePlugin_WantsMidiInput, 0);
    EXPECT_EQ(JucePlugin_ProducesMidiOutput, 0);
    EXPECT_EQ(JucePlugin_IsMidiEffect, 0);
    EXPECT_EQ(JucePlugin_AAXDisableBypass, 0);
    EXPECT_EQ(JucePlugin_AAXDisableMultiMono, 0);
}

TEST(PluginIdentity, SharedKeysMatchTheDeclaredIdentity)
{
    EXPECT_EQ(kProductName, JucePlugin_Name);
    EXPECT_EQ(kManufacturerName, JucePlugin_Manufacturer);
    EXPECT_EQ(kVersionText, JucePlugin_VersionString);
}

/*
 * Checks the about card that VersionWindowGui builds from a PluginProcessor: the text it composes
 * from the processor's plug-in format and system names, where it places its website link at two
 * sizes, and what it paints. Each test makes its own processor and card, so no state passes
 * between tests.
 */
#include "editor/VersionWindowGui.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
// One case: the system name the processor reports, and the name the card is expected to show for
// it.
struct SystemName
{
    const char* osName;
    const char* shown;
};

class AboutCardText : public ::testing::TestWithParam<SystemName>
{
};

TEST_P(AboutCardText, NamesProductBuildMakerAndFormat)
{
    PluginProcessor processor;
    VersionWindowGui card(processor);
    // The card is made before these names are set, so the expected text only holds if the card
    // reads them from the processor when its text is asked for.
    processor.wrapperTypeName = "VST3";
    processor.osName = GetParam().osName;
    const juce::String expected = juce::String("Zelk Qir EQ v1.1.1\n\nBuild date: Mar 30 2024\n\n") +
                                  juce::String(juce::CharPointer_UTF8("\xc2\xa9")) +
                                  " 2024 Korvin Tessel\n\nVST3 plug-in for " + GetParam().shown;
    EXPECT_EQ(card.getAboutText(), expected);
}

// The cases expect a trailing version number to be dropped, a bare name to pass through unchanged,
// and an empty name to leave the sentence ending after "for ".
INSTANTIATE_TEST_SUITE_P(Systems, AboutCardText,
                         ::testing::Values(SystemName{"Windows 10", "Windows"}, SystemName{"Linux", "Linux"},
                                           SystemName{"Mac OSX 14", "Mac OSX"}, SystemName{"", ""}));

TEST(AboutCard, LinkSitsCentredNearTheBottomAndPointsAtTheMakersSite)
{
    PluginProcessor processor;
    VersionWindowGui card(processor);
    EXPECT_EQ(card.getBounds(), juce::Rectangle<int>(0, 0, 500, 250));
    EXPECT_EQ(card.websiteLink.getBounds(), juce::Rectangle<int>(100, 229, 300, 17));
    EXPECT_EQ(card.websiteLink.getURL().toString(false), "https://korvintessel.example");
    EXPECT_EQ(card.websiteLink.getButtonText(), "korvintessel.example");

    // Both layouts keep one proportion: the link starts a fifth of the way across and spans three
    // fifths, so 500 gives 100 and 300, and 264 gives 52.8 and 158.4, rounded to 53 and 158.
    card.setSize(264, 299); // as the editor places it at its smallest
    EXPECT_EQ(card.websiteLink.getBounds(), juce::Rectangle<int>(53, 274, 158, 20));
}

TEST(AboutCard, DrawsADarkCardWithTheLogoAndWhiteText)
{
    PluginProcessor processor;
    VersionWindowGui card(processor);
    juce::Image image(juce::Image::ARGB, 500, 250, true);
    {
        juce::Graphics g(image);
        g.fillAll(juce::Colours::white);
        card.paintEntireComponent(g, false);
    }
    // 80 % black over white at a point that neither logo nor text covers.
    const auto corner = image.getPixelAt(10, 240);
    EXPECT_NEAR(corner.getBrightness(), 0.2f, 0.03f);

    // Text is drawn in white: some pixel in the text area is much brighter than the card.
    float brightest = 0.0f;
    // Rows 60 to 219 are the text area; one white text pixel is enough to push the maximum over
    // 0.9, while the card itself is near 0.2.
    for (int y = 60; y < 220; ++y)
        for (int x = 0; x < 500; ++x)
            brightest = std::max(brightest, image.getPixelAt(x, y).getBrightness());
    EXPECT_GT(brightest, 0.9f);
}
} // namespace

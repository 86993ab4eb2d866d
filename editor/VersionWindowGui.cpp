/*
 * Draws the about panel: a translucent black rounded card with the embedded logo, a block of
 * product, version, build and host text, and a link placed near the bottom. The constructor builds
 * the link with its address and fixes the design size. resized only places the link, and paint
 * lays out everything else relative to the current size, so the panel scales with whatever bounds
 * it is given.
 */
#include "editor/VersionWindowGui.h"

#include "BinaryData.h"
#include "processor/GlobalKeys.h"
#include "processor/PluginProcessor.h"

namespace
{
const juce::String makerSiteHost{"korvintessel.example"};
const juce::URL makerSite{"https://korvintessel.example"};
const juce::String copyrightSign{juce::CharPointer_UTF8("\xc2\xa9")};

constexpr int designWidth = 500;
constexpr int designHeight = 250;
} // namespace

VersionWindowGui::VersionWindowGui(PluginProcessor& processorToShow)
    // The link gets its address when it is built: JUCE's URL assignment hands memcpy the null data
    // of an empty block, which the sanitizer builds stop at.
    : juce::AudioProcessorEditor(processorToShow), websiteLink(makerSiteHost, makerSite),
      processor(processorToShow)
{
    setSize(designWidth, designHeight);
    websiteLink.setTooltip(makerSite.toString(false));
    // If the embedded data can't be decoded the image is invalid and paint skips the logo.
    logo = juce::ImageCache::getFromMemory(BinaryData::logo_png, BinaryData::logo_pngSize);
    addAndMakeVisible(websiteLink);
}

VersionWindowGui::~VersionWindowGui() = default;

void VersionWindowGui::resized()
{
    const auto width = getWidth();
    const auto height = getHeight();
    // At 500 by 250 the link is a 300 by 17 box at x 100, y 229, centred on 95% of the height.
    const auto linkWidth = static_cast<int>(0.6 * width);
    const auto linkHeight = static_cast<int>(0.07 * height);
    websiteLink.setBounds(static_cast<int>(0.5 * width) - linkWidth / 2,
                          static_cast<int>(0.95 * height) - linkHeight / 2, linkWidth, linkHeight);
}

juce::String VersionWindowGui::getAboutText() const
{
    // osName is cut to at most its first seven characters.
    return kProductName + " v" + versionText + "\n\nBuild date: " + buildDate + "\n\n" + copyrightSign + " " +
           buildYear + " " + kManufacturerName + "\n\n" + processor.wrapperTypeName + " plug-in for " +
           processor.osName.substring(0, 7);
}

void VersionWindowGui::paint(juce::Graphics& g)
{
    const auto width = static_cast<float>(getWidth());
    const auto height = static_cast<float>(getHeight());

    g.setColour(juce::Colour(0xff000000));
    // The 0.8 opacity applies only to the backdrop and is set back to 1 before the logo and text.
    g.setOpacity(0.8f);
    g.fillRoundedRectangle(0.0f, 0.0f, width, height, 0.02f * width);

    g.setOpacity(1.0f);
    // Scales with height: 15 at the design height of 250.
    g.setFont(juce::Font(height * 15.0f / 250.0f, juce::Font::plain));
    g.setColour(juce::Colour(0xffffffff));

    // At 500 by 250 the logo is a 150-pixel square at x 175.
    if (logo.isValid())
        g.drawImage(logo, {0.35f * width, 0.15f * height - 0.15f * width, 0.3f * width, 0.3f * width},
                    juce::RectanglePlacement::stretchToFit);

    // At height 250 the text box is 200 high and starts at y 50, wrapped to at most 10 lines
    // without horizontal squashing.
    const auto textHeight = juce::jmin(getHeight(), static_cast<int>(0.8 * getHeight()));
    g.drawFittedText(getAboutText(), 0, getHeight() - textHeight, getWidth(), textHeight,
                     juce::Justification::centred, 10, 1.0f);
}

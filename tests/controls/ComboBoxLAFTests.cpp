/*
 * Checks ComboBoxLAF by drawing into RGB images and reading pixels back. It covers the closed
 * box's arrow and fill, the text colour it stores, the popup-menu options it builds from a box and
 * its label, and how each popup item is framed and coloured. Each test makes its own look-and-feel
 * and box. Where a box is given the look-and-feel, it is detached again with
 * setLookAndFeel(nullptr) before the look-and-feel goes out of scope. Expected greys all derive
 * from boxGrey, the fill the tests expect under everything drawn.
 */
#include "controls/ComboBoxLAF.h"

#include <gtest/gtest.h>

namespace
{
// Grey level the tests expect for the box and popup fill; the arrow's expected shade is derived
// from it by alpha blending black over it.
constexpr juce::uint8 boxGrey = 0xc9;

// The darkest pixel of an area: where the arrow's stroke covers a pixel fully.
juce::Colour darkestIn(const juce::Image& image, juce::Rectangle<int> area)
{
    // Starts at white so any darker pixel replaces it; an empty area returns white.
    auto darkest = juce::Colours::white;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt(x, y).getBrightness() < darkest.getBrightness())
                darkest = image.getPixelAt(x, y);
    return darkest;
}

// Draws the box unpressed, with its button area set to the whole box, into a cleared RGB image of
// the box's size.
juce::Image drawBox(ComboBoxLAF& laf, juce::ComboBox& box)
{
    juce::Image image(juce::Image::RGB, box.getWidth(), box.getHeight(), true);
    juce::Graphics g(image);
    laf.drawComboBox(g, box.getWidth(), box.getHeight(), false, 0, 0, box.getWidth(), box.getHeight(), box);
    return image;
}
} // namespace

// Parameterised on the box's enabled state.
class ComboBoxLAFArrow : public ::testing::TestWithParam<bool>
{
};

// Black at alpha 230 (enabled) or 51 (disabled) over the grey box.
TEST_P(ComboBoxLAFArrow, IsBlackAtItsAlphaOverTheGreyBox)
{
    const bool enabled = GetParam();
    ComboBoxLAF laf;
    laf.setColour(juce::ComboBox::arrowColourId, juce::Colours::black);
    juce::ComboBox box;
    box.setLookAndFeel(&laf);
    box.setSize(250, 38);
    box.setEnabled(enabled);

    const auto image = drawBox(laf, box);
    box.setLookAndFeel(nullptr);

    // Worked numbers: enabled, alpha 230 over 0xc9 (201) gives 201 × 25 / 255 ≈ 19.7, rounded to
    // 20; disabled, alpha 51 gives 201 × 204 / 255 ≈ 160.8, rounded to 161.
    const int alpha = enabled ? 230 : 51;
    const int expected = juce::roundToInt(boxGrey * (255 - alpha) / 255.0);
    // The area covers x 225 to 244 and y 4 to 33, the right-hand arrow zone. Its darkest pixel
    // stands for the fully covered stroke, and a tolerance of 2 allows for blending and rounding.
    const auto arrow = darkestIn(image, {250 - 25, 4, 20, 30}); // clear of the outline
    EXPECT_NEAR(arrow.getRed(), expected, 2);
    EXPECT_NEAR(arrow.getGreen(), expected, 2);
    EXPECT_NEAR(arrow.getBlue(), expected, 2);

    // Left of the arrow zone the box is its plain grey.
    EXPECT_EQ(image.getPixelAt(100, 19), juce::Colour(boxGrey, boxGrey, boxGrey));
}

// The name generator turns the bool into Enabled or Disabled for the test output.
INSTANTIATE_TEST_SUITE_P(States, ComboBoxLAFArrow, ::testing::Bool(),
                         [](const auto& testInfo) { return testInfo.param ? "Enabled" : "Disabled"; });

// Only the colour stored under textColourId after a draw is checked, not any text pixels.
TEST(ComboBoxLAF, BoxDrawsItsTextInBlack)
{
    ComboBoxLAF laf;
    juce::ComboBox box;
    box.setLookAndFeel(&laf);
    box.setSize(250, 38);
    drawBox(laf, box);

    EXPECT_EQ(box.findColour(juce::ComboBox::textColourId), juce::Colour(0xff000000));
    box.setLookAndFeel(nullptr);
}

// One popup case: how many presets the box holds and the minimum column count expected for them.
struct ColumnCase
{
    int presets;
    int minimumColumns;
};

class ComboBoxLAFColumns : public ::testing::TestWithParam<ColumnCase>
{
};

// The last preset is selected, so it must be the item that has to stay visible. The label's
// 31-pixel height must become the item height and the box's 250-pixel width the minimum width.
TEST_P(ComboBoxLAFColumns, ASecondColumnStartsAtFifteenPresetsAndNineIsTheMost)
{
    ComboBoxLAF laf;
    juce::ComboBox box;
    box.setSize(250, 38);
    for (int i = 1; i <= GetParam().presets; ++i)
        box.addItem("Preset " + juce::String(i), i);
    box.setSelectedId(GetParam().presets, juce::dontSendNotification);

    juce::Label label;
    label.setSize(240, 31);
    const auto options = laf.getOptionsForComboBoxPopupMenu(box, label);

    EXPECT_EQ(options.getMinimumNumColumns(), GetParam().minimumColumns);
    EXPECT_EQ(options.getMaximumNumColumns(), 9);
    EXPECT_EQ(options.getTargetComponent(), &box);
    EXPECT_EQ(options.getItemThatMustBeVisible(), GetParam().presets);
    EXPECT_EQ(options.getMinimumWidth(), 250);
    EXPECT_EQ(options.getStandardItemHeight(), 31);
    EXPECT_EQ(options.getPreferredPopupDirection(), juce::PopupMenu::Options::PopupDirection::downwards);
}

// 14 presets keep one column and 15 need two; 200 presets expect a minimum of 14 columns while the
// maximum is still checked as 9.
INSTANTIATE_TEST_SUITE_P(Counts, ComboBoxLAFColumns,
                         ::testing::Values(ColumnCase{14, 1}, ColumnCase{15, 2}, ColumnCase{200, 14}),
                         [](const auto& testInfo)
                         { return std::to_string(testInfo.param.presets) + "Presets"; });

// One popup item's flags; description becomes the test name.
struct ItemCase
{
    const char* description;
    bool separator;
    bool active;
    bool highlighted;
};

class ComboBoxLAFItem : public ::testing::TestWithParam<ItemCase>
{
};

// Every item, separators included, sits on the grey fill in its own black frame, and drawing one
// tells the panel that the user has seen the open list.
TEST_P(ComboBoxLAFItem, IsFramedOnGreyAndMarksTheListTouched)
{
    const auto& item = GetParam();
    ComboBoxLAF laf;
    // listTouched must start at zero so that the single draw below is what sets it to 1.
    ASSERT_EQ(laf.listTouched, 0);

    // 120 × 24 matches the rectangle passed to drawPopupMenuItem, so the frame's edges fall on the
    // image's outermost pixels.
    juce::Image image(juce::Image::RGB, 120, 24, true);
    {
        juce::Graphics g(image);
        laf.drawPopupMenuItem(g, {0, 0, 120, 24}, item.separator, item.active, item.highlighted, false, false,
                              "Bass", {}, nullptr, nullptr);
    }

    EXPECT_EQ(laf.listTouched, 1);
    // All four corners plus the middle of the top and left edges must be black, which is the
    // frame.
    for (const auto& corner : {juce::Point<int>(0, 0), {119, 0}, {0, 23}, {119, 23}, {60, 0}, {0, 12}})
        EXPECT_EQ(image.getPixelAt(corner.x, corner.y), juce::Colours::black) << corner.toString();

    // A point inside the frame near its top-right corner, read for the fill colour.
    const auto inside = image.getPixelAt(115, 3);
    // Only an active, highlighted item that is not a separator shows the highlight colour, taken
    // as opaque. Every other case, including an inactive highlighted item, keeps the grey fill.
    if (item.active && item.highlighted && !item.separator)
        EXPECT_EQ(inside, laf.findColour(juce::PopupMenu::highlightedBackgroundColourId).withAlpha(1.0f));
    else
        EXPECT_EQ(inside, juce::Colour(boxGrey, boxGrey, boxGrey));
}

INSTANTIATE_TEST_SUITE_P(Items, ComboBoxLAFItem,
                         ::testing::Values(ItemCase{"Separator", true, true, false},
                                           ItemCase{"Active", false, true, false},
                                           ItemCase{"ActiveHighlighted", false, true, true},
                                           ItemCase{"InactiveHighlighted", false, false, true}),
                         [](const auto& testInfo) { return std::string(testInfo.param.description); });

// An inactive item's text is half-transparent black even when highlighted; a highlighted active
// item's is white on the highlight.
TEST(ComboBoxLAF, ItemTextColourFollowsActiveAndHighlighted)
{
    // Draws one item of eight wide letters into a 200 × 30 image. It returns the darkest and
    // brightest brightness found inside a 2-pixel inset, which keeps the black frame out of both
    // extremes.
    const auto textExtremeOf = [](bool active, bool highlighted)
    {
        ComboBoxLAF laf;
        juce::Image image(juce::Image::RGB, 200, 30, true);
        {
            juce::Graphics g(image);
            laf.drawPopupMenuItem(g, {0, 0, 200, 30}, false, active, highlighted, false, false, "MMMMMMMM",
                                  {}, nullptr, nullptr);
        }
        // The text's darkest or brightest pixel inside the frame.
        float darkest = 1.0f;
        float brightest = 0.0f;
        for (int y = 2; y < 28; ++y)
            for (int x = 2; x < 198; ++x)
            {
                darkest = juce::jmin(darkest, image.getPixelAt(x, y).getBrightness());
                brightest = juce::jmax(brightest, image.getPixelAt(x, y).getBrightness());
            }
        return std::pair{darkest, brightest};
    };

    const auto active = textExtremeOf(true, false);
    // Active, unhighlighted text must reach near black, below 0.05.
    EXPECT_LT(active.first, 0.05f);

    // Black at alpha 0.5 over 0xc9 grey: brightness about 0.39.
    const auto inactiveHighlighted = textExtremeOf(false, true);
    // Expected darkest is 201 / 255 × 0.5 ≈ 0.394 within 0.03, so opaque black (near 0) and the
    // plain grey (about 0.79) both fail.
    EXPECT_NEAR(inactiveHighlighted.first, (boxGrey / 255.0f) * 0.5f, 0.03f);

    const auto activeHighlighted = textExtremeOf(true, true);
    // Brightest above 0.97 means white text; the grey fill alone only reaches about 0.79.
    EXPECT_GT(activeHighlighted.second, 0.97f);
}

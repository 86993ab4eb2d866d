/*
 * Paints the preset combo box and its pop-up list. The framework calls drawComboBox for the closed
 * box and getOptionsForComboBoxPopupMenu when the list opens. It then calls
 * drawPopupMenuBackground and drawPopupMenuItem for each row. Each row is drawn either as a
 * separator or as an entry laid out as tick or icon on the left, the name, a submenu arrow and a
 * shortcut on the right. Every row drawn sets listTouched, the only state the class changes.
 */
#include "controls/ComboBoxLAF.h"

namespace
{
const juce::Colour black{0xff000000};
// Opacity of the arrow, so that a disabled box shows a faint arrow.
constexpr float enabledArrowAlpha = 0.9f;
constexpr float disabledArrowAlpha = 0.2f;
} // namespace

ComboBoxLAF::ComboBoxLAF() = default;

ComboBoxLAF::~ComboBoxLAF() = default;

void ComboBoxLAF::drawComboBox(juce::Graphics& g, int width, int height, bool, int, int, int, int,
                               juce::ComboBox& box)
{
    // Square corners where the box sits in a property panel's row, as the framework draws them there.
    const auto cornerSize =
        box.findParentComponentOfClass<juce::ChoicePropertyComponent>() != nullptr ? 0.0f : 3.0f;

    const juce::Rectangle<int> boxBounds(0, 0, width, height);
    g.setColour(boxColour);
    g.fillRoundedRectangle(boxBounds.toFloat(), cornerSize);

    // The box hands its text colour on to its label only when the colour changes, so this takes
    // effect from the first paint on.
    box.setColour(juce::ComboBox::textColourId, black);

    // The outline is inset by half a pixel so that the 1-pixel stroke falls on whole pixels inside
    // the box.
    g.setColour(box.findColour(juce::ComboBox::outlineColourId));
    g.drawRoundedRectangle(juce::Rectangle<float>(0.5f, 0.5f, static_cast<float>(juce::jmax(width - 1, 0)),
                                                  static_cast<float>(juce::jmax(height - 1, 0))),
                           cornerSize, 1.0f);

    // Integer halving: a height of 25 puts the arrow's middle at 12.
    const auto centreY = static_cast<float>(height / 2);
    const auto right = static_cast<float>(width);
    juce::Path arrow;
    // A downward chevron 14 pixels wide and 5 tall whose tip sits 15 pixels from the right edge.
    arrow.startNewSubPath(right - 22.0f, centreY - 2.0f);
    arrow.lineTo(right - 15.0f, centreY + 3.0f);
    arrow.lineTo(right - 8.0f, centreY - 2.0f);

    g.setColour(box.findColour(juce::ComboBox::arrowColourId)
                    .withAlpha(box.isEnabled() ? enabledArrowAlpha : disabledArrowAlpha));
    g.strokePath(arrow,
                 juce::PathStrokeType(2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

juce::PopupMenu::Options ComboBoxLAF::getOptionsForComboBoxPopupMenu(juce::ComboBox& box, juce::Label& label)
{
    // The column count is items / 15 + 1. For example, 10 items give 1 column, 15 give 2 and 32
    // give 3, capped at 9. The popup is at least as wide as the box, rows are as tall as the box's
    // label, and it opens downwards.
    return juce::PopupMenu::Options()
        .withTargetComponent(&box)
        .withItemThatMustBeVisible(box.getSelectedId())
        .withMinimumWidth(box.getWidth())
        .withMinimumNumColumns(box.getNumItems() / itemsPerColumn + 1)
        .withMaximumNumColumns(maximumColumns)
        .withStandardItemHeight(label.getHeight())
        .withPreferredPopupDirection(juce::PopupMenu::Options::PopupDirection::downwards);
}

void ComboBoxLAF::drawPopupMenuBackground(juce::Graphics& g, int, int)
{
    // Matches the item fill so that gaps between items show the same grey.
    g.fillAll(boxColour);
}

void ComboBoxLAF::drawPopupMenuItem(juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                    bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                    const juce::String& text, const juce::String& shortcutKeyText,
                                    const juce::Drawable* icon, const juce::Colour*)
{
    g.fillAll(boxColour);
    g.setColour(black);
    // Each item gets its own 1-pixel black frame, so neighbouring frames form the grid between
    // rows.
    g.drawRect(juce::Rectangle<int>(0, 0, area.getWidth(), area.getHeight()), 1);

    if (isSeparator)
        drawSeparator(g, area);
    else
        drawItem(g, area, isActive, isHighlighted, isTicked, hasSubMenu, text, shortcutKeyText, icon);

    // The framework draws items only while the list is open: the user has seen the list.
    listTouched = 1;
}

void ComboBoxLAF::drawSeparator(juce::Graphics& g, const juce::Rectangle<int>& area)
{
    // The separator line is inset 5 pixels on each side and never narrower than 0.
    juce::Rectangle<int> r(area.getX() + 5, area.getY(), juce::jmax(0, area.getWidth() - 10),
                           area.getHeight());
    // Moves the line to the vertical middle: a 21-pixel row drops 10 pixels before the 1-pixel
    // line.
    r.removeFromTop(juce::roundToInt(static_cast<float>(r.getHeight()) * 0.5f - 0.5f));

    g.setColour(findColour(juce::PopupMenu::textColourId).withAlpha(0.3f));
    g.fillRect(r.removeFromTop(1));
}

void ComboBoxLAF::drawItem(juce::Graphics& g, const juce::Rectangle<int>& area, bool isActive,
                           bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                           const juce::String& shortcutKeyText, const juce::Drawable* icon)
{
    // Stays inside the black frame drawn by drawPopupMenuItem.
    auto r = area.reduced(1);

    // Only an active, highlighted item gets the highlight fill and white text; an inactive item is
    // drawn in half-transparent black.
    if (isActive && isHighlighted)
    {
        g.setColour(findColour(juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect(r);
        g.setColour(highlightedTextColour);
    }
    else
    {
        g.setColour(isActive ? black : black.withAlpha(0.5f));
    }

    // The horizontal padding is width / 20, at most 5: a 60-pixel item gets 3 pixels on each side.
    r.reduce(juce::jmin(5, area.getWidth() / 20), 0);

    auto font = getPopupMenuFont();
    const auto maxFontHeight = static_cast<float>(r.getHeight());
    // The font shrinks to fit the row, so short rows never clip the name.
    if (font.getHeight() > maxFontHeight)
        font.setHeight(maxFontHeight);
    g.setFont(font);

    // Five pixels narrower than the text height: the tick sits close to the name.
    const auto iconArea = r.removeFromLeft(juce::jmax(0, juce::roundToInt(maxFontHeight) - 5)).toFloat();

    if (icon != nullptr)
    {
        icon->drawWithin(g, iconArea,
                         juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize,
                         1.0f);
        // An icon also leaves a gap of half the text height before the name.
        r.removeFromLeft(juce::roundToInt(maxFontHeight * 0.5f));
    }
    else if (isTicked)
    {
        // The tick is drawn only when there is no icon; it is narrowed by a fifth of the area's
        // width on each side.
        const auto tick = getTickShape(1.0f);
        g.fillPath(tick,
                   tick.getTransformToScaleToFit(iconArea.reduced(iconArea.getWidth() / 5.0f, 0.0f), true));
    }

    if (hasSubMenu)
    {
        // The submenu arrow is 0.6 of the font's ascent in size and takes that width from the
        // right.
        const auto arrowH = 0.6f * getPopupMenuFont().getAscent();
        const auto x = static_cast<float>(r.removeFromRight(static_cast<int>(arrowH)).getX());
        const auto halfH = static_cast<float>(r.getCentreY());

        juce::Path path;
        path.startNewSubPath(x, halfH - arrowH * 0.5f);
        path.lineTo(x + arrowH * 0.6f, halfH);
        path.lineTo(x, halfH + arrowH * 0.5f);
        g.strokePath(path, juce::PathStrokeType(2.0f));
    }

    // Keeps the name 3 pixels clear of the right edge or the arrow.
    r.removeFromRight(3);
    g.drawFittedText(text, r, juce::Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        // The shortcut shares the name's area, right-aligned at three quarters of its height.
        auto shortcutFont = font;
        shortcutFont.setHeight(shortcutFont.getHeight() * 0.75f);
        shortcutFont.setHorizontalScale(0.95f);
        g.setFont(shortcutFont);
        g.drawText(shortcutKeyText, r, juce::Justification::centredRight, true);
    }
}

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The look of the preset list: a light-grey rounded box with black text and arrow, and a pop-up of
// light-grey items each framed in black. It also remembers that the user has opened the list once
// (listTouched): the preset panel loads on selection only from then on, so the selection that
// follows the panel's construction leaves a state the host restored alone.
class ComboBoxLAF : public juce::LookAndFeel_V4
{
public:
    ComboBoxLAF();
    ~ComboBoxLAF() override;

    // 0 until an item of the open list is drawn or the panel's previous or next moves the
    // selection; never goes back to 0.
    int listTouched = 0;

    const juce::Colour boxColour{0xffc9c9c9};
    const juce::Colour highlightedTextColour{0xffffffff};

    void drawComboBox(juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                      int buttonW, int buttonH, juce::ComboBox& box) override;
    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu(juce::ComboBox& box, juce::Label& label) override;

    void drawPopupMenuBackground(juce::Graphics& g, int width, int height) override;
    void drawPopupMenuItem(juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                           bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                           const juce::String& text, const juce::String& shortcutKeyText,
                           const juce::Drawable* icon, const juce::Colour* textColour) override;

    // A second column starts at this many items; the list never spreads over more than
    // maximumColumns.
    static constexpr int itemsPerColumn = 15;
    static constexpr int maximumColumns = 9;

private:
    void drawSeparator(juce::Graphics& g, const juce::Rectangle<int>& area);
    void drawItem(juce::Graphics& g, const juce::Rectangle<int>& area, bool isActive, bool isHighlighted,
                  bool isTicked, bool hasSubMenu, const juce::String& text,
                  const juce::String& shortcutKeyText, const juce::Drawable* icon);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ComboBoxLAF)
};

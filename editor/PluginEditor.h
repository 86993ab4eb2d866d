#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "controls/ButtonLAF.h"
#include "editor/CornerResizer.h"
#include "editor/FittedPanel.h"
#include "editor/PluginGUI.h"
#include "editor/VersionWindowGui.h"

#include <array>

class PluginProcessor;

// The plug-in window: the control panel, the menu button with its options menu, the About card
// over a blurred picture of the window, the background art of the chosen theme, and the window's
// size, stored in the state and kept at the design's aspect ratio. Where a host gives the window
// an area of other proportions, the panel and everything drawn with it sit at the fitted panel's
// place inside that area (FittedPanel).
class PluginEditor : public juce::AudioProcessorEditor,
                     public juce::Button::Listener,
                     public juce::Slider::Listener,
                     public juce::MultiTimer
{
public:
    static constexpr int aboutTimerId = 0;
    static constexpr int hiddenWindowTimerId = 1;
    static constexpr int defaultWidth = 265;
    static constexpr int defaultHeight = 686;

    // Menu item ids.
    static constexpr int aboutItem = 1;
    static constexpr int englishGuideItem = 4;
    static constexpr int germanGuideItem = 6;
    static constexpr int japaneseGuideItem = 8;
    static constexpr int setDefaultSizeItem = 12;
    static constexpr int newThemeItem = 14;
    static constexpr int oldThemeItem = 15;
    static constexpr int presetThemeItem = 16;

    explicit PluginEditor(PluginProcessor& processorToEdit);
    ~PluginEditor() override;

    void mouseDown(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;
    void resized() override;
    int getControlParameterIndex(juce::Component& component) override;

    void buttonClicked(juce::Button* button) override;
    void sliderValueChanged(juce::Slider* slider) override;
    void timerCallback(int timerID) override;

    void applyTheme();
    void applyStoredSize();
    void showAboutOverlay();
    void handleMenuResult(int itemId);
    void buildUserGuidePaths();
    void showFileMissingAlert();

    // The options menu as it would open now.
    juce::PopupMenu buildOptionsMenu() const;

    // The window size a stored width and height give: truncated when usable, else 265 x 686.
    static juce::Point<int> sizeFromStoredValues(float width, float height);
    // Minimum and maximum window size on displays whose user areas span `displayArea`.
    static std::pair<juce::Point<int>, juce::Point<int>> resizeLimitsFor(juce::Rectangle<int> displayArea);

    LAFs::ButtonLAF menuButtonLaf{21, false, true};
    juce::ToggleButton menuButton;
    PluginGUI gui;
    juce::PopupMenu optionsMenu;
    juce::Image blurredSnapshot;
    juce::Colour overlayTint{0xff232323};
    VersionWindowGui aboutOverlay;
    std::array<juce::String, 3> userGuidePaths;
    PluginProcessor& processor;
    CornerResizer sizeCorner;
    FittedPanel fittedPanel;

private:
    // The warning dialog last shown, closed with the window: it must not outlive the plug-in.
    juce::Component::SafePointer<juce::Component> warningDialog;

    void openUserGuide(int languageIndex);
    void showGuideNotOpenedAlert(const juce::File& guide);
    void showWarning(const juce::String& title, const juce::String& message, int width);
    void closeMessagesOnceHidden();
    void clickSizeButton(const juce::MouseEvent& cornerEvent);
    juce::Point<int> panelSize() const;
    void placeSizeCorner(juce::Rectangle<int> panel);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PluginEditor)
};

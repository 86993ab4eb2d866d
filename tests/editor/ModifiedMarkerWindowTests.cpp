#include "tests/editor/OnScreenEditorFixture.h"

// The modified marker as a user meets it: the whole plug-in window on a display of its own, its
// buttons clicked with the pointer, the marker read back from the state and from the pixels of the
// preset panel's corner.
namespace
{
using Access = PresetManagerGuiTestAccess;
using editortest::parameterValue;
using paneltest::clickOnScreen;

class ModifiedMarkerInAWindow : public OnScreenEditorFixture
{
protected:
    // The editor in a window of its own, a little more than a second old, so that the panel has
    // started the processor's marker timer.
    bool showEditor()
    {
        return showEditorWindow("Zelk modified marker test", {40, 40}, 1300) &&
               processor->isTimerRunning(PluginProcessor::modifiedMarkerTimerId);
    }

    PresetManagerGui& panel() { return gui().presetPanel; }

    bool markerInState() { return static_cast<bool>(editortest::extra(*processor, kRedDotStateKey)); }

    // The red dot as the panel draws it: the middle of its square, a fiftieth of the panel wide.
    bool markerDrawn()
    {
        const auto shot = panel().createComponentSnapshot(panel().getLocalBounds());
        const auto radius = panel().getWidth() / 100;
        return shot.getPixelAt(radius, radius) == juce::Colour(0xffff0000);
    }

    bool click(juce::Component& component) { return clickOnScreen(component.getScreenBounds().getCentre()); }

    paneltest::ScopedStubDialogs dialogs;
};

TEST_F(ModifiedMarkerInAWindow, StaysClearAfterASaveUntilTheUserChangesSomething)
{
    if (!showEditor())
        GTEST_SKIP() << "JUCE is connected to another display in this process; run this test on its own";

    // Save As: the host is told of the new preset (InfoDump flips once), and the marker stays clear.
    const auto infoDumpBefore = parameterValue(*processor, kInfoDumpId);
    ASSERT_TRUE(click(Access::saveAs(panel())));
    ASSERT_EQ(dialogs.get().saveRequests.size(), 1u);
    dialogs.answerSave(processor->presetsFolder.getChildFile("Keys"));
    paneltest::pumpMessages(3000);
    EXPECT_TRUE(processor->presetsFolder.getChildFile("Keys.ZelkPreset").existsAsFile());
    EXPECT_NE(parameterValue(*processor, kInfoDumpId), infoDumpBefore);
    EXPECT_FALSE(markerInState());
    EXPECT_FALSE(markerDrawn());

    // A parameter changed by a click on a step button of the LM gain knob.
    const auto lmGainBefore = parameterValue(*processor, kLowMidGainId);
    ASSERT_TRUE(click(*gui().lmGainSteps[gui().lmGainSteps.size() - 1]));
    paneltest::pumpMessages(1600);
    ASSERT_NE(parameterValue(*processor, kLowMidGainId), lmGainBefore);
    EXPECT_TRUE(markerInState());
    EXPECT_TRUE(markerDrawn());

    // Save clears it, and it stays clear.
    ASSERT_TRUE(click(Access::save(panel())));
    paneltest::pumpMessages(2000);
    EXPECT_FALSE(markerInState());
    EXPECT_FALSE(markerDrawn());

    // The theme, a setting the preset holds, sets it again.
    ASSERT_TRUE(gui().themeButton.isShowing());
    ASSERT_TRUE(click(gui().themeButton));
    paneltest::pumpMessages(1600);
    EXPECT_EQ(editortest::extra(*processor, kThemeKey).toString(), kOldTheme);
    EXPECT_TRUE(markerInState());
    EXPECT_TRUE(markerDrawn());
}
} // namespace

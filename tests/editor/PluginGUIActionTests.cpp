/*
 * Tests that drive the plugin's editor panel through its GUI object and check how the processor's
 * parameters, stored extras and the panel's own component states respond. Each test starts with an
 * open editor. It clicks buttons, calls the GUI's timer callback directly with a timer id, or sets
 * parameters and pumps messages so that queued updates run, then reads parameter values, extras
 * and toggle, visibility or alpha states. Parameterised suites table the step buttons, the
 * selector zones and the settings that are not parameters. BandMute swaps the GUI's hover test for
 * a settable pointer and sets the global modifier keys to play a mute gesture.
 */
#include "tests/editor/EditorTestSupport.h"

namespace
{
using editortest::EditorFixture;
using editortest::extra;
using editortest::parameterValue;
using editortest::pumpMessages;
using editortest::setExtra;
using editortest::setParameter;

// Fixture that opens an editor after the base setup, so every test here can reach gui() at once.
class PanelActions : public EditorFixture
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        openEditor();
    }

    // Current value of the InfoDump parameter; SettingChanges compares it before and after a
    // change to see whether it flipped.
    float infoDump() { return parameterValue(*processor, kInfoDumpId); }
};

TEST_F(PanelActions, StepButtonsAreNamedByTheirValues)
{
    // Joins the button names with spaces, so one string comparison checks both the names and their
    // order in the array.
    const auto names = [](const juce::OwnedArray<juce::ToggleButton>& steps)
    {
        juce::StringArray result;
        for (auto* step : steps)
            result.add(step->getName());
        return result.joinIntoString(" ");
    };
    EXPECT_EQ(names(gui().lFreqSteps), "LFreq30btn LFreq40btn LFreq50btn LFreq100btn LFreq200btn LFreq300btn "
                                       "LFreq400btn");
    EXPECT_EQ(names(gui().lmFreqSteps), "LMFreq75btn LMFreq150btn LMFreq180btn LMFreq240btn LMFreq500btn "
                                        "LMFreq700btn LMFreq1000btn");
    EXPECT_EQ(names(gui().mhFreqSteps),
              "MHFreq800btn MHFreq1500btn MHFreq3000btn MHFreq5000btn MHFreq8000btn "
              "MHFreq10000btn MHFreq12500btn");
    EXPECT_EQ(names(gui().hFreqSteps), "HFreq2500btn HFreq5000btn HFreq7000btn HFreq10000btn HFreq12500btn "
                                       "HFreq15000btn HFreq20000btn");
    EXPECT_EQ(names(gui().lGainSteps), "LGain-5btn LGain-4btn LGain-3btn LGain-2btn LGain-1btn LGain0btn "
                                       "LGain1btn LGain2btn LGain3btn LGain4btn LGain5btn");
    // For the H gain steps only the first name is checked, which pins the array to start at -5
    // like the L gain steps.
    EXPECT_EQ(names(gui().hGainSteps).upToFirstOccurrenceOf(" ", false, false), "HGain-5btn");
}

// One row of the step-click suite: a label printed on failure, an accessor that picks a step array
// from the GUI, the index of the step to click, the parameter it drives, and the value expected
// after the click.
struct StepClick
{
    const char* what;
    juce::OwnedArray<juce::ToggleButton>& (*steps)(PluginGUI&);
    int index;
    // Held by reference, so the id it binds to must outlive the whole suite run.
    const juce::String& parameterId;
    float expected;
};

class StepButtonClicks : public PanelActions, public ::testing::WithParamInterface<StepClick>
{
};

TEST_P(StepButtonClicks, SetTheirKnobsParameter)
{
    const auto& c = GetParam();
    // Start away from the expected value, so that the click has to move it.
    setParameter(*processor, c.parameterId, c.expected > 0.0f ? -1.0f : 1.0f);
    // Lets queued message-thread work run, so the panel has seen the start value before the click.
    pumpMessages(20);
    click(*c.steps(gui())[c.index]);
    // Pumps again before reading, so any update queued by the click has run.
    pumpMessages(50);
    // An exact float comparison is used because every expected value here is a whole number.
    EXPECT_EQ(parameterValue(*processor, c.parameterId), c.expected) << c.what;
}

// Frequency steps set their parameter to the step's index (index 3 gives 3.0), while gain steps
// set index minus 5 (index 2 gives -3.0, index 10 gives 5.0).
INSTANTIATE_TEST_SUITE_P(
    Bands, StepButtonClicks,
    ::testing::Values(
        StepClick{"third LM gain step", [](PluginGUI& g) -> auto& { return g.lmGainSteps;
} // namespace
, 2, kLowMidGainId, -3.0f
}
, StepClick{"sixth LM gain step", [](PluginGUI& g) -> auto& {return g.lmGainSteps;
}
, 5, kLowMidGainId, 0.0f
}
, StepClick{"last H gain step", [](PluginGUI& g) -> auto& {return g.hGainSteps;
}
, 10, kHighGainId, 5.0f
}
, StepClick{"first L gain step", [](PluginGUI& g) -> auto& {return g.lGainSteps;
}
, 0, kLowGainId, -5.0f
}
, StepClick{"fourth L frequency step", [](PluginGUI& g) -> auto& {return g.lFreqSteps;
}
, 3, kLowFreqId, 3.0f
}
, StepClick{"last MH frequency step", [](PluginGUI& g) -> auto& {return g.mhFreqSteps;
}
, 6, kMidHighFreqId, 6.0f
}
, StepClick{"second H frequency step", [](PluginGUI& g) -> auto& {return g.hFreqSteps;
}
, 1, kHighFreqId, 1.0f
}));

// One row of the zone-click suite: a label, an accessor for the zone button, the selector's
// parameter, the value it starts at and the value expected after the click.
struct ZoneClick
{
    const char* what;
    juce::Button& (*zone)(PluginGUI&);
    const juce::String& parameterId;
    float startValue;
    float expected;
};

class ZoneClicks : public PanelActions, public ::testing::WithParamInterface<ZoneClick>
{
};

// A zone sets its selector to one fixed value, whatever the start; each row starts elsewhere, so
// the value must really change.
TEST_P(ZoneClicks, SetTheSelectorTheyLieOn)
{
    const auto& c = GetParam();
    setParameter(*processor, c.parameterId, c.startValue);
    pumpMessages(20);
    click(c.zone(gui()));
    pumpMessages(50);
    EXPECT_EQ(parameterValue(*processor, c.parameterId), c.expected) << c.what;
}

// Upper shelf zones give 1, lower zones give 0, and the multiplier zones give 2 (top), 1 (left)
// and 0 (bottom).
INSTANTIATE_TEST_SUITE_P(
    Selectors, ZoneClicks,
    ::testing::Values(
        ZoneClick{"low shelf upper: Peak", [](PluginGUI& g) -> juce::Button& { return g.lowShelfUpperZone; },
                  kLowShapeId, 0.0f, 1.0f},
        ZoneClick{"low shelf lower: shelf", [](PluginGUI& g) -> juce::Button& { return g.lowShelfLowerZone; },
                  kLowShapeId, 1.0f, 0.0f},
        ZoneClick{"high shelf upper: Peak",
                  [](PluginGUI& g) -> juce::Button& { return g.highShelfUpperZone; }, kHighShapeId, 0.0f,
                  1.0f},
        ZoneClick{"high shelf lower: shelf",
                  [](PluginGUI& g) -> juce::Button& { return g.highShelfLowerZone; }, kHighShapeId, 1.0f,
                  0.0f},
        ZoneClick{"multiplier top: x1", [](PluginGUI& g) -> juce::Button& { return g.gainXTopZone; },
                  kEqMultId, 0.0f, 2.0f},
        ZoneClick{"multiplier left: x0.5", [](PluginGUI& g) -> juce::Button& { return g.gainXLeftZone; },
                  kEqMultId, 2.0f, 1.0f},
        ZoneClick{"multiplier bottom: x0.25", [](PluginGUI& g) -> juce::Button& { return g.gainXBottomZone; },
                  kEqMultId, 2.0f, 0.0f}));

// Each switch stores the current state in the slot being left and loads the other slot. Copy
// writes the current state into the other slot as well.
TEST_F(PanelActions, ABSwitchKeepsTwoSettingsAndCopyMakesThemEqual)
{
    // A holds output +3 dB.
    setParameter(*processor, kOutputId, 3.0f);
    // abState 1 means B is shown. B starts out holding the processor's start-up state, so output
    // reads 0 rather than A's +3.
    click(gui().abButton); // to B: B is the start-up state, output 0
    EXPECT_EQ(processor->abState, 1);
    EXPECT_EQ(parameterValue(*processor, kOutputId), 0.0f);

    setParameter(*processor, kOutputId, -6.0f); // B holds -6 dB
    click(gui().abButton);                      // back to A
    EXPECT_EQ(processor->abState, 0);
    EXPECT_EQ(parameterValue(*processor, kOutputId), 3.0f);
    click(gui().abButton);
    EXPECT_EQ(parameterValue(*processor, kOutputId), -6.0f);

    // Copy B into A; switching then changes nothing.
    click(gui().copyButton);
    click(gui().abButton);
    EXPECT_EQ(parameterValue(*processor, kOutputId), -6.0f);
    click(gui().abButton);
    EXPECT_EQ(parameterValue(*processor, kOutputId), -6.0f);
}

// With both slots emptied, a switch has nothing to load, so the values stay, but the state being
// left is stored into stateOff.
TEST_F(PanelActions, ABWithEmptySlotsChangesNothingAndFillsTheSlotLeft)
{
    processor->stateOn.reset();
    processor->stateOff.reset();
    setParameter(*processor, kBiasId, 12.0f);
    click(gui().abButton);
    EXPECT_EQ(parameterValue(*processor, kBiasId), 12.0f);
    EXPECT_GT(processor->stateOff.getSize(), 0u);

    setParameter(*processor, kBiasId, -4.0f);
    click(gui().abButton); // back to the filled slot
    // Switching back loads 12 from the slot filled above, which drops the -4 set meanwhile.
    EXPECT_EQ(parameterValue(*processor, kBiasId), 12.0f);
}

// A new editor takes its A/B toggle from abState alone; setting abState without a click is enough
// to turn it off.
TEST_F(PanelActions, ANewEditorShowsTheComparisonItFinds)
{
    click(gui().abButton);
    openEditor();
    EXPECT_TRUE(gui().abButton.getToggleState());
    processor->abState = 0;
    openEditor();
    EXPECT_FALSE(gui().abButton.getToggleState());
}

// The IN switch is the inverse of the bypass parameter: on means not bypassed. The meter's
// bypassed flag follows both ways.
TEST_F(PanelActions, InSwitchAndBypassParameterFollowEachOther)
{
    ASSERT_TRUE(gui().inButton.getToggleState());
    click(gui().inButton);
    EXPECT_EQ(parameterValue(*processor, kBypassId), 1.0f);
    EXPECT_FALSE(gui().inButton.getToggleState());
    EXPECT_EQ(gui().ioMeter.getBypassed(), 1);

    // Host automation switches bypass off again.
    setParameter(*processor, kBypassId, 0.0f);
    // Pumping lets the panel pick up the host-side change, since no click is involved.
    pumpMessages(20);
    EXPECT_TRUE(gui().inButton.getToggleState());
    EXPECT_EQ(gui().ioMeter.getBypassed(), 0);

    // A new editor on a bypassed processor shows it so at once.
    setParameter(*processor, kBypassId, 1.0f);
    // No pump here, so the new editor must read bypass while it is being built.
    openEditor();
    EXPECT_FALSE(gui().inButton.getToggleState());
    EXPECT_EQ(gui().ioMeter.getBypassed(), 1);
}

// Display mode 1 (levels) is the default. Clicking either mode button sets mode 0, turns on both
// buttons and stores the mode as an extra, which the next editor restores.
TEST_F(PanelActions, MeterModeSwitchesBothButtonsAndSurvivesANewEditor)
{
    ASSERT_EQ(gui().ioMeter.getDisplayMode(), 1); // no stored mode: levels
    ASSERT_FALSE(gui().outputMeterModeButton.getToggleState());

    click(gui().inputMeterModeButton);
    EXPECT_TRUE(gui().outputMeterModeButton.getToggleState());
    EXPECT_EQ(gui().ioMeter.getDisplayMode(), 0);
    EXPECT_TRUE(static_cast<bool>(extra(*processor, kIoMeterModeKey)));

    openEditor();
    EXPECT_TRUE(gui().inputMeterModeButton.getToggleState());
    EXPECT_TRUE(gui().outputMeterModeButton.getToggleState());
    EXPECT_EQ(gui().ioMeter.getDisplayMode(), 0);

    click(gui().outputMeterModeButton);
    EXPECT_FALSE(gui().inputMeterModeButton.getToggleState());
    EXPECT_EQ(gui().ioMeter.getDisplayMode(), 1);
}

TEST_F(PanelActions, OversamplingSwitchShowsOnlyAtHighRates)
{
    // Calling the InfoDump timer callback directly applies the current sample rate without waiting
    // for the timer.
    gui().timerCallback(PluginGUI::infoDumpTimerId);
    EXPECT_FALSE(gui().oversamplingButton.isVisible()); // 44.1 kHz

    processor->prepareToPlay(96000.0, 512);
    gui().timerCallback(PluginGUI::infoDumpTimerId);
    EXPECT_TRUE(gui().oversamplingButton.isVisible());
    EXPECT_TRUE(gui().oversamplingButton.isEnabled());

    // Together with the next check this places the threshold exactly at 88200 Hz: 88199 hides the
    // switch and 88200 shows it.
    processor->prepareToPlay(88199.0, 512);
    gui().timerCallback(PluginGUI::infoDumpTimerId);
    EXPECT_FALSE(gui().oversamplingButton.isVisible());
    processor->prepareToPlay(88200.0, 512);
    gui().timerCallback(PluginGUI::infoDumpTimerId);
    EXPECT_TRUE(gui().oversamplingButton.isVisible());
}

// Here no callback is called directly, so the switch must appear through the editor's own timer
// firing during the pump.
TEST_F(PanelActions, OversamplingSwitchAppearsWithinHalfASecondOfARateChange)
{
    pumpMessages(600);
    ASSERT_FALSE(gui().oversamplingButton.isVisible());
    processor->prepareToPlay(96000.0, 512);
    pumpMessages(600);
    EXPECT_TRUE(gui().oversamplingButton.isVisible());
}

// Each parameter pairs a label with a function that changes a setting on the editor without
// touching any parameter.
class SettingChanges : public PanelActions,
                       public ::testing::WithParamInterface<std::pair<const char*, void (*)(PluginEditor&)>>
{
};

// Flushes whatever opening the editor set, records InfoDump and clears the modified flag. After
// the change and one timer tick, InfoDump must differ and the flag must be set. A second tick with
// no new change must not flip it back.
TEST_P(SettingChanges, FlipTheInfoDumpParameterOnceAndMarkThePresetModified)
{
    gui().timerCallback(PluginGUI::infoDumpTimerId); // whatever opening the editor set
    pumpMessages(50);
    const auto before = infoDump();
    // Cleared here, so only the change under test can set it.
    processor->pendingModified = false;

    GetParam().second(*openedEditor);
    pumpMessages(20);
    gui().timerCallback(PluginGUI::infoDumpTimerId);
    pumpMessages(50);
    EXPECT_NE(infoDump(), before) << GetParam().first;
    // The setting is the preset's, so the change marks it; not the notice, which follows a save too.
    EXPECT_TRUE(processor->pendingModified.load()) << GetParam().first;

    gui().timerCallback(PluginGUI::infoDumpTimerId);
    pumpMessages(50);
    EXPECT_NE(infoDump(), before) << GetParam().first << ": flipped back without a new change";
}

// Three button clicks and two menu results, all routed through the editor as a user would trigger
// them.
INSTANTIATE_TEST_SUITE_P(
    NonParameterSettings, SettingChanges,
    ::testing::Values(std::pair<const char*, void (*)(PluginEditor&)>{"theme switch", [](PluginEditor& e)
                                                                      { e.gui.themeButton.triggerClick(); }},
                      std::pair<const char*, void (*)(PluginEditor&)>{
                          "meter mode", [](PluginEditor& e) { e.gui.inputMeterModeButton.triggerClick(); }},
                      std::pair<const char*, void (*)(PluginEditor&)>{"size button", [](PluginEditor& e)
                                                                      { e.gui.sizeButton.triggerClick(); }},
                      std::pair<const char*, void (*)(PluginEditor&)>{
                          "menu: Set Default Size",
                          [](PluginEditor& e) { e.handleMenuResult(PluginEditor::setDefaultSizeItem); }},
                      std::pair<const char*, void (*)(PluginEditor&)>{"menu: old theme", [](PluginEditor& e) {
                                                                          e.handleMenuResult(
                                                                              PluginEditor::oldThemeItem);
                                                                      }}));

// The theme toggle starts on, meaning the new theme. Switching back restores the very same
// background value.
TEST_F(PanelActions, ThemeSwitchChangesTheBackgroundAndTheStoredTheme)
{
    ASSERT_TRUE(gui().themeButton.getToggleState());
    const auto newBackground = gui().background;
    click(gui().themeButton);
    EXPECT_EQ(extra(*processor, kThemeKey).toString(), kOldTheme);
    EXPECT_NE(gui().background, newBackground);
    click(gui().themeButton);
    EXPECT_EQ(extra(*processor, kThemeKey).toString(), kNewTheme);
    EXPECT_EQ(gui().background, newBackground);
}

TEST_F(PanelActions, SizeButtonStoresTheWindowSizeEvenWhenItsLookUndoesTheClick)
{
    openedEditor->setSize(300, 777);
    // Paint once, so that the button's look-and-feel listens to it as it does on screen.
    (void)openedEditor->createComponentSnapshot(openedEditor->getLocalBounds());

    auto& button = gui().sizeButton;
    // A synthetic left press at (2, 2) in the button's own coordinates, with the button as both
    // source and target.
    const juce::MouseEvent pressInUpperLeft(
        juce::Desktop::getInstance().getMainMouseSource(), {2.0f, 2.0f},
        juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &button,
        &button, juce::Time::getCurrentTime(), {2.0f, 2.0f}, juce::Time::getCurrentTime(), 1, false);
    // Delivered to the size look-and-feel viewed as a Component, as if it received the press while
    // listening on screen.
    static_cast<juce::Component&>(gui().sizeLaf).mouseDown(pressInUpperLeft);
    // Cleared after the press, so only the click can set it.
    processor->pendingModified = false;
    click(button);

    // Even though the toggle ends up off, the click still stores the current window size and marks
    // the preset modified.
    EXPECT_FALSE(button.getToggleState()); // the look undid the toggle
    EXPECT_EQ(static_cast<int>(extra(*processor, kWidthKey)), 300);
    EXPECT_EQ(static_cast<int>(extra(*processor, kHeightKey)), 777);
    EXPECT_TRUE(processor->pendingModified.load());
}

// Replaces the GUI's hover test with a check against pointerOver. Each tick sets the global
// modifier keys and runs the band-mute timer callback once.
class BandMute : public PanelActions
{
protected:
    void SetUp() override
    {
        PanelActions::SetUp();
        gui().isPointerOver = [this](juce::Component& c) { return &c == pointerOver; };
    }

    void TearDown() override
    {
        // The modifiers are global, so they are reset here to keep held keys from leaking into
        // later tests.
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
        PanelActions::TearDown();
    }

    void tick(int modifiers)
    {
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys(modifiers);
        gui().timerCallback(PluginGUI::bandMuteTimerId);
    }

    bool lowBandActive()
    {
        // The low band counts as active only when both its frequency and its gain are active.
        return processor->isBandActive(kLowFreqId) && processor->isBandActive(kLowGainId);
    }

    juce::Component* pointerOver = nullptr;
    static constexpr int alt = juce::ModifierKeys::altModifier;
    static constexpr int ctrl = juce::ModifierKeys::ctrlModifier;
};

// Muting needs alt and ctrl held together over a knob. The muted band's frequency knob is disabled
// and its gain knob drops to half alpha. Other bands stay active, and the band stays muted until
// both keys are up.
TEST_F(BandMute, AltAndCtrlOverAKnobMuteItsBandUntilBothAreReleased)
{
    pointerOver = &gui().lGainKnob;
    tick(alt);
    tick(ctrl);
    EXPECT_TRUE(lowBandActive()) << "one key alone mutes nothing";

    tick(alt | ctrl);
    EXPECT_FALSE(processor->isBandActive(kLowFreqId));
    EXPECT_FALSE(processor->isBandActive(kLowGainId));
    EXPECT_FALSE(gui().lFreqKnob.isEnabled());
    EXPECT_NEAR(gui().lGainKnob.getAlpha(), 0.5f, 0.01f);
    EXPECT_TRUE(processor->isBandActive(kLowMidFreqId));

    pointerOver = nullptr; // moving away keeps it muted
    tick(alt | ctrl);
    tick(ctrl); // one key still down
    EXPECT_FALSE(lowBandActive());

    tick(0);
    EXPECT_TRUE(lowBandActive());
    EXPECT_TRUE(gui().lFreqKnob.isEnabled());
    EXPECT_FLOAT_EQ(gui().lGainKnob.getAlpha(), 1.0f);
}

// Moving over another band's knob while still holding the keys mutes that band too. Releasing both
// keys unmutes every band the gesture muted.
TEST_F(BandMute, OneGestureMutesEveryBandItPasses)
{
    pointerOver = &gui().hFreqKnob;
    tick(alt | ctrl);
    pointerOver = &gui().mhGainKnob;
    tick(alt | ctrl);
    EXPECT_FALSE(processor->isBandActive(kHighGainId));
    EXPECT_FALSE(processor->isBandActive(kMidHighFreqId));
    EXPECT_TRUE(processor->isBandActive(kLowMidGainId));
    tick(0);
    EXPECT_TRUE(processor->isBandActive(kHighGainId));
    EXPECT_TRUE(processor->isBandActive(kMidHighFreqId));
}

} // namespace

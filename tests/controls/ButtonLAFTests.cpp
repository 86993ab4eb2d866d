#include "controls/ButtonLAF.h"
#include "tests/controls/ControlImages.h"
#include "tests/support/SyntheticMouse.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using LAFs::ButtonLAF;

// Counts what a button reports to the listeners that come after the look-and-feel.
struct RecordingListener : juce::Button::Listener
{
    void buttonClicked(juce::Button* b) override
    {
        ++clicks;
        stateSeenAtClick = b->getToggleState();
    }
    void buttonStateChanged(juce::Button*) override { ++stateChanges; }

    int clicks = 0;
    int stateChanges = 0;
    bool stateSeenAtClick = false;
};

// A button placed and painted the way its owner does it: look-and-feel and the owner's listener
// first, then bounds and geometry, then the first paint, which wires the look-and-feel to the
// button. JUCE calls the newest button listener first, so the owner's listener runs after the
// look-and-feel's.
struct PlacedButton
{
    PlacedButton(int kind, bool blinkWhenOn, bool autoRelease, int width, int height)
        : laf(kind, blinkWhenOn, autoRelease)
    {
        button.setClickingTogglesState(true);
        button.setLookAndFeel(&laf);
        button.addListener(&recorder);
        button.setVisible(true);
        button.setBounds(0, 0, width, height);
        laf.setButtonGeometry(static_cast<float>(width), static_cast<float>(height), 0, 0, 0, 0);
        ControlImages::paint(button);
    }

    ~PlacedButton() { button.removeListener(&recorder); }

    void clickAt(float x, float y) { SyntheticMouse::click(button, laf, {x, y}); }

    ButtonLAF laf;
    juce::ToggleButton button;
    RecordingListener recorder;
};

struct StripCase
{
    int kind;
    const char* data;
    int size;
    int width, height, frames;
};

const StripCase stripCases[] = {
    {4, BinaryData::BTN_lamp_IN_png, BinaryData::BTN_lamp_IN_pngSize, 82, 192, 2},
    {7, BinaryData::BTN_lamp_POL_png, BinaryData::BTN_lamp_POL_pngSize, 82, 192, 2},
    {9, BinaryData::ICON_04_os_png, BinaryData::ICON_04_os_pngSize, 60, 76, 2},
    {18, BinaryData::ICON_29_theme_png, BinaryData::ICON_29_theme_pngSize, 96, 76, 2},
    {19, BinaryData::ICON_13_state_switch_png, BinaryData::ICON_13_state_switch_pngSize, 96, 76, 2},
    {20, BinaryData::ICON_14_state_copy_png, BinaryData::ICON_14_state_copy_pngSize, 64, 152, 4},
    {21, BinaryData::ICON_30_menu_png, BinaryData::ICON_30_menu_pngSize, 46, 76, 2},
    {25, BinaryData::ICON_25_save_png, BinaryData::ICON_25_save_pngSize, 70, 76, 2},
    {26, BinaryData::ICON_26_save_as_png, BinaryData::ICON_26_save_as_pngSize, 70, 76, 2},
    {27, BinaryData::ICON_27_previous_png, BinaryData::ICON_27_previous_pngSize, 22, 76, 2},
    {28, BinaryData::ICON_28_next_png, BinaryData::ICON_28_next_pngSize, 22, 76, 2},
    {29, BinaryData::S_button_png, BinaryData::S_button_pngSize, 50, 48, 2},
    {48, BinaryData::BTN_meter_mode_IN_png, BinaryData::BTN_meter_mode_IN_pngSize, 75, 120, 2},
    {49, BinaryData::BTN_meter_mode_OUT_png, BinaryData::BTN_meter_mode_OUT_pngSize, 75, 120, 2},
    {50, BinaryData::ICON_21_smoothing_png, BinaryData::ICON_21_smoothing_pngSize, 48, 76, 2},
};

class ButtonStrips : public ::testing::TestWithParam<StripCase>
{
};

// Painted at the frame's own size, each state shows exactly its frame of the strip and not the
// other one.
TEST_P(ButtonStrips, OffAndOnPaintTheirFrames)
{
    const auto& c = GetParam();
    const auto strip = ControlImages::strip(c.data, c.size);
    ASSERT_EQ(strip.getWidth(), c.width);
    ASSERT_EQ(strip.getHeight(), c.height);
    const auto off = ControlImages::frame(strip, c.frames, 0);
    const auto on = ControlImages::frame(strip, c.frames, 1);

    PlacedButton placed(c.kind, false, false, off.getWidth(), off.getHeight());
    auto painted = ControlImages::paint(placed.button);
    EXPECT_EQ(ControlImages::differingPixels(painted, off), 0) << "kind " << c.kind << " off";
    EXPECT_GT(ControlImages::differingPixels(painted, on), 0) << "kind " << c.kind << " off";

    placed.button.setToggleState(true, juce::dontSendNotification);
    painted = ControlImages::paint(placed.button);
    EXPECT_EQ(ControlImages::differingPixels(painted, on), 0) << "kind " << c.kind << " on";
    EXPECT_GT(ControlImages::differingPixels(painted, off), 0) << "kind " << c.kind << " on";
}

INSTANTIATE_TEST_SUITE_P(EveryKind, ButtonStrips, ::testing::ValuesIn(stripCases));

TEST(ButtonLAF, StretchesTheFrameOverTheButtonCentredByDefault)
{
    PlacedButton placed(4, false, false, 41, 48);
    EXPECT_EQ(placed.laf.getImageArea(), juce::Rectangle<float>(0.0f, 0.0f, 41.0f, 48.0f));
    EXPECT_FALSE(ControlImages::isBlank(ControlImages::paint(placed.button)));

    placed.laf.setButtonGeometry(41.0f, 48.0f, 20.0f, 10.0f, 30.0f, 12.0f);
    ControlImages::paint(placed.button);
    EXPECT_EQ(placed.laf.getImageArea(), juce::Rectangle<float>(20.0f, 7.0f, 20.0f, 10.0f));
}

TEST(ButtonLAF, PaintsNothingBeforeItsFirstGeometry)
{
    ButtonLAF laf(4, false, false);
    juce::ToggleButton button;
    button.setLookAndFeel(&laf);
    button.setBounds(0, 0, 82, 96);
    button.setToggleState(true, juce::dontSendNotification);
    EXPECT_TRUE(ControlImages::isBlank(ControlImages::paint(button)));
}

// Kinds without a strip (the invisible click areas, and any kind we have no picture for) draw
// nothing whatever their state, and still toggle and report clicks.
class ImagelessKinds : public ::testing::TestWithParam<int>
{
};

TEST_P(ImagelessKinds, PaintNothingButTakeClicks)
{
    PlacedButton placed(GetParam(), false, false, 40, 35);
    EXPECT_TRUE(ControlImages::isBlank(ControlImages::paint(placed.button)));

    placed.clickAt(20.0f, 17.0f);
    EXPECT_TRUE(placed.button.getToggleState());
    EXPECT_EQ(placed.recorder.clicks, 1);
    EXPECT_TRUE(ControlImages::isBlank(ControlImages::paint(placed.button)));
}

INSTANTIATE_TEST_SUITE_P(NoStrip, ImagelessKinds, ::testing::Values(0, 6, 99, -1));

// The size corner (50 x 24 here) takes a press only in its lower-right triangle: below the
// diagonal from its bottom-left to its top-right corner, where x + y >= the height.
struct TriangleCase
{
    float x, y;
    bool kept;
};

class SizeCornerTriangle : public ::testing::TestWithParam<TriangleCase>
{
};

TEST_P(SizeCornerTriangle, UndoesPressesInTheUpperLeftTriangle)
{
    const auto& c = GetParam();
    PlacedButton placed(29, false, true, 50, 24);
    placed.clickAt(c.x, c.y);

    EXPECT_EQ(placed.button.getToggleState(), c.kept);
    // Listeners after the look-and-feel see the state it leaves.
    EXPECT_EQ(placed.recorder.clicks, 1);
    EXPECT_EQ(placed.recorder.stateSeenAtClick, c.kept);
    EXPECT_EQ(placed.laf.isTimerRunning(ButtonLAF::releaseTimerId), c.kept);

    // A rejected click leaves no trace: the next press in the triangle is taken.
    placed.button.setToggleState(false, juce::dontSendNotification);
    placed.laf.stopTimer(ButtonLAF::releaseTimerId);
    placed.clickAt(40.0f, 20.0f);
    EXPECT_TRUE(placed.button.getToggleState());
    EXPECT_TRUE(placed.laf.isTimerRunning(ButtonLAF::releaseTimerId));
}

INSTANTIATE_TEST_SUITE_P(Presses, SizeCornerTriangle,
                         ::testing::Values(TriangleCase{10.0f, 10.0f, false},
                                           TriangleCase{40.0f, 20.0f, true}, TriangleCase{0.0f, 0.0f, false},
                                           TriangleCase{11.6f, 11.6f, true}, // rounds to 12 + 12 = 24
                                           TriangleCase{11.4f, 12.4f, false},
                                           TriangleCase{49.0f, 0.0f, true}));

TEST(ButtonLAF, SizeCornerNeverUndoesAProgrammaticClick)
{
    PlacedButton placed(29, false, true, 50, 24);
    // A press in the triangle that ended without a click (dragged off the button) does not make
    // a later keyboard or code click look like a mouse click.
    placed.laf.mouseDown(SyntheticMouse::eventAt(placed.button, {10.0f, 10.0f}));
    placed.laf.mouseUp(SyntheticMouse::eventAt(placed.button, {60.0f, 30.0f}, {}));

    placed.button.setToggleState(true, juce::sendNotificationSync);
    EXPECT_TRUE(placed.button.getToggleState());
    EXPECT_EQ(placed.recorder.clicks, 1);
}

TEST(ButtonLAF, AutoReleaseSwitchesOffSilentlyAfterTheDelay)
{
    PlacedButton placed(21, false, true, 46, 38);
    placed.clickAt(20.0f, 20.0f);
    EXPECT_TRUE(placed.button.getToggleState());
    ASSERT_TRUE(placed.laf.isTimerRunning(ButtonLAF::releaseTimerId));
    EXPECT_EQ(placed.laf.getTimerInterval(ButtonLAF::releaseTimerId), 300);
    const int clicks = placed.recorder.clicks;
    const int stateChanges = placed.recorder.stateChanges;

    placed.laf.timerCallback(ButtonLAF::releaseTimerId);
    EXPECT_FALSE(placed.button.getToggleState());
    EXPECT_FALSE(placed.laf.isTimerRunning(ButtonLAF::releaseTimerId));
    EXPECT_EQ(placed.recorder.clicks, clicks);
    EXPECT_EQ(placed.recorder.stateChanges, stateChanges);

    // A shorter delay set by the owner is used from the next release on.
    placed.laf.setReleaseDelayMs(100);
    placed.clickAt(20.0f, 20.0f);
    EXPECT_EQ(placed.laf.getTimerInterval(ButtonLAF::releaseTimerId), 100);
}

TEST(ButtonLAF, SwitchWithoutAutoReleaseStartsNoTimer)
{
    PlacedButton placed(19, false, false, 96, 38);
    placed.clickAt(20.0f, 20.0f);
    EXPECT_TRUE(placed.button.getToggleState());
    EXPECT_FALSE(placed.laf.isTimerRunning(ButtonLAF::releaseTimerId));
    EXPECT_FALSE(placed.laf.isTimerRunning(ButtonLAF::blinkTimerId));
}

// Blink ticks alternate the on picture between frame 0 and frame 1, starting with frame 0 after
// every mouse-up; the off picture never changes.
TEST(ButtonLAF, BlinkAlternatesTheOnPictureFromEachMouseUp)
{
    const auto strip =
        ControlImages::strip(BinaryData::ICON_27_previous_png, BinaryData::ICON_27_previous_pngSize);
    const auto dim = ControlImages::frame(strip, 2, 0);
    const auto bright = ControlImages::frame(strip, 2, 1);
    PlacedButton placed(27, true, true, 22, 38);

    placed.clickAt(10.0f, 10.0f);
    ASSERT_TRUE(placed.button.getToggleState());
    ASSERT_TRUE(placed.laf.isTimerRunning(ButtonLAF::blinkTimerId));
    EXPECT_EQ(placed.laf.getTimerInterval(ButtonLAF::blinkTimerId), 500);
    EXPECT_EQ(ControlImages::differingPixels(ControlImages::paint(placed.button), bright), 0);

    const juce::Image expectedAfterTick[] = {dim, bright, dim, bright};
    for (const auto& expected : expectedAfterTick)
    {
        placed.laf.timerCallback(ButtonLAF::blinkTimerId);
        EXPECT_EQ(ControlImages::differingPixels(ControlImages::paint(placed.button), expected), 0);
    }
    EXPECT_TRUE(placed.laf.isTimerRunning(ButtonLAF::blinkTimerId));

    placed.laf.timerCallback(ButtonLAF::blinkTimerId); // on picture now dim
    placed.clickAt(10.0f, 10.0f);                      // restarts the phase
    placed.button.setToggleState(true, juce::dontSendNotification);
    placed.laf.timerCallback(ButtonLAF::blinkTimerId);
    EXPECT_EQ(ControlImages::differingPixels(ControlImages::paint(placed.button), dim), 0);

    placed.button.setToggleState(false, juce::dontSendNotification);
    EXPECT_EQ(ControlImages::differingPixels(ControlImages::paint(placed.button), dim), 0);
}

TEST(ButtonLAF, SelectOnImageForcesAndRestoresTheOffLook)
{
    const auto strip = ControlImages::strip(BinaryData::BTN_lamp_POL_png, BinaryData::BTN_lamp_POL_pngSize);
    const auto dark = ControlImages::frame(strip, 2, 0);
    const auto lit = ControlImages::frame(strip, 2, 1);
    PlacedButton placed(7, false, false, 82, 96);
    placed.button.setToggleState(true, juce::dontSendNotification);

    struct Step
    {
        int choice;
        const juce::Image& expected;
    };
    const Step steps[] = {{1, dark}, {-1, dark}, {0, lit}, {-1, lit}, {5, dark}, {0, lit}};
    for (const auto& step : steps)
    {
        placed.laf.selectOnImage(step.choice);
        EXPECT_EQ(ControlImages::differingPixels(ControlImages::paint(placed.button), step.expected), 0)
            << "choice " << step.choice;
        EXPECT_TRUE(placed.button.getToggleState());
    }
}

TEST(ButtonLAF, StateCopyButtonHasAnAlternatePairOthersDoNot)
{
    const auto copyStrip =
        ControlImages::strip(BinaryData::ICON_14_state_copy_png, BinaryData::ICON_14_state_copy_pngSize);
    PlacedButton copy(20, false, true, 64, 38);

    struct Step
    {
        bool alternate, state;
        int frame;
    };
    const Step steps[] = {{true, false, 2}, {true, true, 3}, {false, true, 1}, {false, false, 0}};
    for (const auto& step : steps)
    {
        copy.laf.setAlternateImageSet(step.alternate);
        copy.button.setToggleState(step.state, juce::dontSendNotification);
        EXPECT_EQ(ControlImages::differingPixels(ControlImages::paint(copy.button),
                                                 ControlImages::frame(copyStrip, 4, step.frame)),
                  0)
            << "frame " << step.frame;
    }

    const auto themeStrip =
        ControlImages::strip(BinaryData::ICON_29_theme_png, BinaryData::ICON_29_theme_pngSize);
    PlacedButton theme(18, false, false, 96, 38);
    theme.laf.setAlternateImageSet(true);
    EXPECT_EQ(ControlImages::differingPixels(ControlImages::paint(theme.button),
                                             ControlImages::frame(themeStrip, 2, 0)),
              0);
    theme.button.setToggleState(true, juce::dontSendNotification);
    EXPECT_EQ(ControlImages::differingPixels(ControlImages::paint(theme.button),
                                             ControlImages::frame(themeStrip, 2, 1)),
              0);
}

// An owner declares each look-and-feel before its button, so the buttons go first when it is
// destroyed, even with release and blink timers running.
struct ButtonPanel : juce::Component
{
    ButtonPanel()
    {
        for (auto* b : {&save, &next})
        {
            b->setClickingTogglesState(true);
            addAndMakeVisible(*b);
        }
        save.setLookAndFeel(&saveLaf);
        next.setLookAndFeel(&nextLaf);
        setBounds(0, 0, 100, 40);
        save.setBounds(0, 0, 70, 38);
        next.setBounds(70, 0, 22, 38);
        saveLaf.setButtonGeometry(70, 38, 0, 0, 0, 0);
        nextLaf.setButtonGeometry(22, 38, 0, 0, 0, 0);
        ControlImages::paint(*this);
    }

    LAFs::ButtonLAF saveLaf{25, false, true};
    juce::ToggleButton save;
    LAFs::ButtonLAF nextLaf{28, true, true};
    juce::ToggleButton next;
};

TEST(ButtonLAF, PanelDestroyedWhileReleaseAndBlinkTimersRun)
{
    for (int round = 0; round < 3; ++round)
    {
        auto panel = std::make_unique<ButtonPanel>();
        SyntheticMouse::click(panel->save, panel->saveLaf, {30.0f, 20.0f});
        SyntheticMouse::click(panel->next, panel->nextLaf, {10.0f, 20.0f});
        ASSERT_TRUE(panel->saveLaf.isTimerRunning(ButtonLAF::releaseTimerId));
        ASSERT_TRUE(panel->nextLaf.isTimerRunning(ButtonLAF::blinkTimerId));
        panel.reset();
    }
}

// The look-and-feel may outlive its button (another owner keeping it): its timers then touch
// nothing.
TEST(ButtonLAF, TimersAfterTheButtonIsGoneTouchNothing)
{
    ButtonLAF laf(26, true, true);
    {
        juce::ToggleButton button;
        button.setClickingTogglesState(true);
        button.setLookAndFeel(&laf);
        button.setVisible(true);
        button.setBounds(0, 0, 70, 38);
        laf.setButtonGeometry(70, 38, 0, 0, 0, 0);
        ControlImages::paint(button);
        SyntheticMouse::click(button, laf, {30.0f, 20.0f});
        button.setLookAndFeel(nullptr);
    }
    laf.timerCallback(ButtonLAF::blinkTimerId);
    laf.timerCallback(ButtonLAF::releaseTimerId);
    laf.selectOnImage(1);
    EXPECT_FALSE(laf.isTimerRunning(ButtonLAF::releaseTimerId));
}

// Through a real window JUCE itself delivers the press to the look-and-feel, which the first paint
// registered as the button's mouse listener.
TEST(ButtonLAF, FirstPaintWiresItAsTheButtonsMouseListener)
{
    if (!SyntheticMouse::hasDisplay())
        GTEST_SKIP() << "needs an X display";

    ButtonLAF laf(29, false, true);
    juce::ToggleButton button;
    button.setClickingTogglesState(true);
    button.setLookAndFeel(&laf);
    button.setBounds(0, 0, 50, 24);
    laf.setButtonGeometry(50, 24, 0, 0, 0, 0);
    {
        SyntheticMouse::DesktopWindow window(button);
        ControlImages::paint(button);

        window.clickAt({10.0f, 10.0f});
        EXPECT_FALSE(button.getToggleState());
        window.clickAt({40.0f, 20.0f});
        EXPECT_TRUE(button.getToggleState());
        EXPECT_TRUE(laf.isTimerRunning(ButtonLAF::releaseTimerId));
    }
    button.setLookAndFeel(nullptr);
}
} // namespace

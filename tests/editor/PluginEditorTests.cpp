/*
 * Exercises PluginEditor through its own methods rather than through a screen. It covers the
 * stored-size rules and display limits, theme choice, the mapping of controls to parameters, the
 * size corner, fitting the fixed-ratio panel into a host-chosen area, the About card, and the
 * Options menu with its user-guide launch. Each test opens an editor on the fixture's processor
 * with openEditor(). It then drives the editor with handleMenuResult, timerCallback, mouse events
 * or setBounds, and reads the results from the editor's members and from the processor's state
 * extras. Timer-driven steps are either fired by calling the callback or given real time with
 * pumpMessages.
 */
#include "tests/editor/EditorTestSupport.h"

#include "BinaryData.h"
#include "platform/DocumentsFolder.h"
#include "presets/PresetFiles.h"
#include "presets/StateBlock.h"
#include "tests/platform/FakeXdgOpen.h"

#include <limits>

namespace
{
using editortest::EditorFixture;
using editortest::extra;
using editortest::pumpMessages;
using editortest::RecordingOpener;
using editortest::setExtra;

struct StoredSize
{
    const char* what;
    float width, height;
    juce::Point<int> expected;
};

class StoredSizes : public ::testing::TestWithParam<StoredSize>
{
};

TEST_P(StoredSizes, GiveTheWindowSizeOrTheDefault)
{
    const auto& c = GetParam();
    // A stored size is kept only when both values are finite, positive and within an int, and
    // width/height lies in [0.3, 0.4). For example, 399/1000 = 0.399 is kept, while 400/1000 = 0.4
    // and 299/1000 = 0.299 fall back to 265 x 686. A size of 3e9 x 8e9 has a ratio of 0.375 but is
    // refused because it does not fit an int.
    EXPECT_EQ(PluginEditor::sizeFromStoredValues(c.width, c.height), c.expected) << c.what;
}

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Sizes, StoredSizes,
    ::testing::Values(StoredSize{"ratio 0.3 kept", 300.0f, 1000.0f, {300, 1000}},
                      StoredSize{"ratio 0.4 refused", 400.0f, 1000.0f, {265, 686}},
                      StoredSize{"ratio just under 0.4 kept", 399.0f, 1000.0f, {399, 1000}},
                      StoredSize{"ratio just under 0.3 refused", 299.0f, 1000.0f, {265, 686}},
                      StoredSize{"zero width", 0.0f, 686.0f, {265, 686}},
                      StoredSize{"negative size", -300.0f, -1000.0f, {265, 686}},
                      StoredSize{"missing entries read as 0", 0.0f, 0.0f, {265, 686}},
                      StoredSize{"fractions truncated", 300.7f, 777.0f, {300, 777}},
                      StoredSize{"not a number", nan, 686.0f, {265, 686}},
                      StoredSize{"not a number in both", nan, nan, {265, 686}},
                      StoredSize{"infinite height", 265.0f, inf, {265, 686}},
                      StoredSize{"both infinite", inf, inf, {265, 686}},
                      StoredSize{"beyond an int", 3.0e9f, 8.0e9f, {265, 686}},
                      StoredSize{"huge", 3.0e30f, 8.0e30f, {265, 686}},
                      StoredSize{"the design size", 265.0f, 686.0f, {265, 686}},
                      StoredSize{"twice the design size", 531.0f, 1373.0f, {531, 1373}}));

TEST(EditorResizeLimits, FollowTheDisplays)
{
    using Limits = std::pair<juce::Point<int>, juce::Point<int>>;
    // The maximum is 90 % of the given area: 1920 x 0.9 = 1728 and 1080 x 0.9 = 972. In every case
    // here the minimum is the 265 x 686 design size.
    EXPECT_EQ(PluginEditor::resizeLimitsFor({0, 0, 1920, 1080}), (Limits{{265, 686}, {1728, 972}}));
    EXPECT_EQ(PluginEditor::resizeLimitsFor({-1920, 0, 3840, 2160}), (Limits{{265, 686}, {3456, 1944}}));
    // Displays smaller than the smallest window: the maximum is the minimum.
    EXPECT_EQ(PluginEditor::resizeLimitsFor({0, 0, 200, 500}), (Limits{{265, 686}, {265, 686}}));
    // An empty area leaves no room, so the maximum collapses onto the minimum.
    EXPECT_EQ(PluginEditor::resizeLimitsFor({}), (Limits{{265, 686}, {265, 686}}));
}

class EditorWindow : public EditorFixture
{
protected:
    // The limits the editor finds on this machine's displays.
    static juce::Point<int> maximumSize()
    {
        // Applies the editor's own rule to the total user area of this machine's displays, so the
        // tests can compare against whatever the machine allows.
        return PluginEditor::resizeLimitsFor(juce::Desktop::getInstance().getDisplays().getTotalBounds(true))
            .second;
    }
};

TEST_F(EditorWindow, OpensAtTheStoredSizeWithinTheLimits)
{
    // 300.7 truncates to 300, and 300/777 = 0.386 lies inside the accepted ratio range.
    setExtra(*processor, kWidthKey, 300.7);
    setExtra(*processor, kHeightKey, 777);
    auto& editor = openEditor();
    // The check comes after opening because the display limits clamp the opened size. On displays
    // under 777 pixels high the expectations below cannot hold.
    if (maximumSize().y < 777)
        GTEST_SKIP() << "the displays here are too small for a 777 pixel high window";
    EXPECT_EQ(editor.getWidth(), 300);
    EXPECT_EQ(editor.getHeight(), 777);
}

TEST_F(EditorWindow, OpensAtTheDefaultSizeForAnUnusableStoredSize)
{
    for (const juce::var& width :
         {juce::var(400), juce::var(std::sqrt(-1.0)), juce::var("wide"), juce::var(1.0e300)})
    {
        setExtra(*processor, kWidthKey, width);
        setExtra(*processor, kHeightKey, 1000);
        auto& editor = openEditor();
        EXPECT_EQ(editor.getBounds(), juce::Rectangle<int>(0, 0, 265, 686)) << width.toString();
    }
}

TEST_F(EditorWindow, AStoredSizeBeyondTheDisplaysShrinksAtTheDesignsProportions)
{
    // 7000/18000 = 0.389 passes the ratio test but is far beyond the displays, so the size is
    // scaled down. The ratio check allows 0.01 for the rounding of that shrink.
    setExtra(*processor, kWidthKey, 7000);
    setExtra(*processor, kHeightKey, 18000);
    auto& editor = openEditor();
    const auto maximum = maximumSize();
    EXPECT_LE(editor.getWidth(), maximum.x);
    EXPECT_LE(editor.getHeight(), maximum.y);
    EXPECT_NEAR(static_cast<double>(editor.getWidth()) / editor.getHeight(), 265.5 / 686.5, 0.01);
}

TEST_F(EditorWindow, KeepsTheAspectRatioAndTheLimitsWhenResized)
{
    auto& editor = openEditor();
    auto* constrainer = editor.getConstrainer();
    ASSERT_NE(constrainer, nullptr);
    // The ratio is computed in float, 265.5f / 686.5f, so the expectation widens that same float
    // to double instead of dividing in double.
    EXPECT_DOUBLE_EQ(constrainer->getFixedAspectRatio(), static_cast<double>(265.5f / 686.5f));
    EXPECT_EQ(constrainer->getMinimumWidth(), 265);
    EXPECT_EQ(constrainer->getMinimumHeight(), 686);
    EXPECT_EQ(constrainer->getMaximumWidth(), maximumSize().x);
    EXPECT_TRUE(editor.isResizable());

    // A 100 x 100 request is pushed up to the minimum width. Because both the minimum and the
    // fixed ratio apply, the height is only required to be at least 686.
    editor.setBoundsConstrained({0, 0, 100, 100});
    EXPECT_EQ(editor.getWidth(), 265);
    EXPECT_GE(editor.getHeight(), 686);
}

TEST_F(EditorWindow, WritesItsVersionIntoTheState)
{
    setExtra(*processor, kVersionKey, 0);
    openEditor();
    EXPECT_EQ(extra(*processor, kVersionKey).toString(), "1.1.1");
}

struct ThemeCase
{
    const char* what;
    const char* globalOption; // nullptr: no entry
    const char* themeSwitch;  // nullptr: no entry
    bool newBackground;
    bool switchShown;
};

class Themes : public EditorFixture, public ::testing::WithParamInterface<ThemeCase>
{
};

TEST_P(Themes, ChooseTheBackgroundAndTheThemeSwitch)
{
    const auto& c = GetParam();
    // A state with neither entry, then the entries of the case.
    auto state = processor->valueTreeState.copyState();
    // Walks the children backwards so that removing one does not shift the indices of those not
    // yet visited.
    for (int i = state.getNumChildren(); --i >= 0;)
        if (const auto id = state.getChild(i)["id"].toString(); id == kGlobalThemeKey || id == kThemeKey)
            state.removeChild(i, nullptr);
    // The state is replaced before the case's extras are set, so those extras become the only
    // theme entries.
    processor->valueTreeState.replaceState(state);
    if (c.globalOption != nullptr)
        setExtra(*processor, kGlobalThemeKey, c.globalOption);
    if (c.themeSwitch != nullptr)
        setExtra(*processor, kThemeKey, c.themeSwitch);

    auto& editor = openEditor();
    const auto newImage = juce::ImageCache::getFromMemory(BinaryData::_Zelk_background_NEW_png,
                                                          BinaryData::_Zelk_background_NEW_pngSize);
    // ImageCache gives back the same cached image for the same data, so equality tells whether the
    // new background was chosen.
    EXPECT_EQ(editor.gui.background == newImage, c.newBackground) << c.what;
    EXPECT_EQ(editor.gui.themeButton.isVisible(), c.switchShown) << c.what;
    EXPECT_EQ(editor.gui.themeButton.isEnabled(), c.switchShown) << c.what;
    if (c.switchShown)
    {
        EXPECT_EQ(editor.gui.themeButton.getToggleState(), c.newBackground) << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Options, Themes,
    ::testing::Values(ThemeCase{"global old over a new preset", "oldtheme", "newtheme", false, false},
                      ThemeCase{"global new over an old preset", "newtheme", "oldtheme", true, false},
                      ThemeCase{"preset option, old preset", "preset", "oldtheme", false, true},
                      ThemeCase{"preset option, new preset", "preset", "newtheme", true, true},
                      ThemeCase{"preset option, no theme entry", "preset", nullptr, true, true},
                      ThemeCase{"no entries at all", nullptr, nullptr, true, true},
                      ThemeCase{"comparisons are case-sensitive", "OldTheme", "OLDTHEME", true, true},
                      ThemeCase{"unknown option acts as preset", "blue", "oldtheme", false, true}));

TEST_F(EditorWindow, PaintsTheThemesBackgroundOverTheWholeWindow)
{
    setExtra(*processor, kGlobalThemeKey, kOldTheme);
    auto& editor = openEditor();
    // At the art's own 531 x 1373 size the background is drawn one to one, so a snapshot pixel can
    // be compared with the art pixel at the same point.
    editor.setSize(531, 1373);
    const auto oldShot = editor.createComponentSnapshot(editor.getLocalBounds());
    editor.handleMenuResult(PluginEditor::newThemeItem);
    const auto newShot = editor.createComponentSnapshot(editor.getLocalBounds());

    const auto art = juce::ImageCache::getFromMemory(BinaryData::_Zelk_background_NEW_png,
                                                     BinaryData::_Zelk_background_NEW_pngSize);
    // A point that no control covers shows the art's own pixel: the right edge, half way down.
    const juce::Point<int> bare{528, 640};
    EXPECT_EQ(newShot.getPixelAt(bare.x, bare.y).toString(), art.getPixelAt(bare.x, bare.y).toString());
    EXPECT_NE(oldShot.getPixelAt(bare.x, bare.y).toString(), newShot.getPixelAt(bare.x, bare.y).toString());
}

TEST_F(EditorWindow, ControlsMapToTheirParameters)
{
    auto& editor = openEditor();
    // Indices are positions in the processor's parameterIds, so the test holds whatever order that
    // list has.
    const auto indexOf = [this](const juce::String& id) { return processor->parameterIds.indexOf(id); };
    EXPECT_EQ(editor.getControlParameterIndex(editor.gui.biasKnob), indexOf(kBiasId));
    EXPECT_EQ(editor.getControlParameterIndex(editor.gui.lmGainKnob), indexOf(kLowMidGainId));
    EXPECT_EQ(editor.getControlParameterIndex(editor.gui.oversamplingButton), indexOf(kOversamplingId));
    EXPECT_EQ(editor.getControlParameterIndex(editor.gui.smoothButton), indexOf(kBoostEngineId));
    EXPECT_EQ(editor.getControlParameterIndex(editor.gui.bypassButton), indexOf(kBypassId));
    EXPECT_GE(editor.getControlParameterIndex(editor.gui.biasKnob), 0);
    // Controls that are not host parameters, such as step buttons, the menu button and the theme
    // switch, report -1.
    for (juce::Component* none : {static_cast<juce::Component*>(&editor.menuButton),
                                  static_cast<juce::Component*>(&editor.gui.themeButton),
                                  static_cast<juce::Component*>(editor.gui.lGainSteps[0]),
                                  static_cast<juce::Component*>(&editor.gui.inButton)})
        EXPECT_EQ(editor.getControlParameterIndex(*none), -1) << none->getName();
}

TEST_F(EditorWindow, ClickOnTheCornerWithoutADragClicksTheSizeButton)
{
    auto& editor = openEditor();
    editor.setSize(300, 777);
    ASSERT_TRUE(editor.sizeCorner.isVisible());
    // Paint once, so that the button's look-and-feel knows its button, as on screen.
    (void)editor.createComponentSnapshot(editor.getLocalBounds());
    // The corner lies over the size button's lower right part at the smallest sizes and beyond.
    EXPECT_TRUE(editor.sizeCorner.getBounds().intersects(editor.gui.sizeButton.getBounds()));

    editor.sizeCorner.onClick(juce::MouseEvent(
        juce::Desktop::getInstance().getMainMouseSource(), {9.0f, 9.0f}, juce::ModifierKeys(), 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, &editor.sizeCorner, &editor.sizeCorner, juce::Time::getCurrentTime(), {9.0f, 9.0f},
        juce::Time::getCurrentTime(), 1, false));
    // 30 ms lets the click's queued work run. The size button stays lit at that point and is off
    // again by 480 ms.
    pumpMessages(30);
    // A click without a drag stores the current window size, as Set Default Size does.
    EXPECT_EQ(static_cast<int>(extra(*processor, kWidthKey)), 300);
    EXPECT_EQ(static_cast<int>(extra(*processor, kHeightKey)), 777);
    EXPECT_TRUE(editor.gui.sizeButton.getToggleState()); // lit for a moment
    pumpMessages(450);
    EXPECT_FALSE(editor.gui.sizeButton.getToggleState());
}

TEST_F(EditorWindow, TheCornerTakesTheWholeTriangleOfTheSizeButton)
{
    auto& editor = openEditor();
    editor.setSize(265, 686);
    const auto button = editor.gui.sizeButton.getBounds(); // (231, 667, 32, 15)
    const auto corner = editor.sizeCorner.getBounds();
    EXPECT_TRUE(corner.contains(button)) << corner.toString();
    EXPECT_EQ(corner.getBottomRight(), juce::Point<int>(265, 686));

    const auto hits = [&](int x, int y)
    { return editor.sizeCorner.hitTest(x - corner.getX(), y - corner.getY()); };
    // Points below the diagonal from the button's lower left to its upper right belong to the
    // corner. Points above it fall to the button's own hit test.
    EXPECT_TRUE(hits(button.getX() + 8, 683)) << "the triangle's left part, 26 pixels from the right edge";
    EXPECT_TRUE(hits(262, button.getY() + 2)) << "its top right tip";
    EXPECT_TRUE(hits(250, 680));
    EXPECT_FALSE(hits(button.getX() + 3, button.getY() + 3))
        << "above the diagonal the button's own rule applies";
    EXPECT_FALSE(hits(240, 670));
}

class FittedWindow : public EditorFixture
{
protected:
    // Paints twice and returns the second picture, so that state set up by the first paint, such
    // as the button's look-and-feel, is in place.
    static juce::Image snapshot(PluginEditor& editor)
    {
        (void)editor.createComponentSnapshot(editor.getLocalBounds());
        return editor.createComponentSnapshot(editor.getLocalBounds());
    }
};

TEST_F(FittedWindow, LaysThePanelOutInTheMiddleOfAWideAreaAndEverythingFollowsIt)
{
    auto& editor = openEditor();
    // A host that makes the window as wide as its toolbar: 686 x 265.5 / 686.5 = 265.31.
    editor.setBounds(0, 0, 419, 686);
    // The 265-wide panel is centred in 419 at (419 - 265) / 2 = 77. The menu button, About card
    // and size corner all move with it.
    const juce::Rectangle<int> panel{77, 0, 265, 686};
    EXPECT_EQ(editor.gui.getBounds(), panel);
    // At 265 x 686 the menu button is (233, 3, 30, 18) and the About card (0, 192, 264, 299).
    EXPECT_EQ(editor.menuButton.getBounds(), juce::Rectangle<int>(77 + 233, 3, 30, 18));
    EXPECT_EQ(editor.aboutOverlay.getBounds(), juce::Rectangle<int>(77, 192, 264, 299));
    EXPECT_EQ(editor.sizeCorner.getBounds().getBottomRight(), panel.getBottomRight());
    EXPECT_TRUE(
        editor.sizeCorner.getBounds().contains(editor.gui.sizeButton.getBounds() + panel.getPosition()));
}

TEST_F(FittedWindow, DrawsThePanelAsAtItsOwnSizeInAPlainSurround)
{
    auto& editor = openEditor();
    editor.setBounds(0, 0, 265, 686);
    const auto alone = snapshot(editor);
    editor.setBounds(0, 0, 419, 686);
    const auto fitted = snapshot(editor);

    // The art's resampling rounds differently at another offset: a few levels in a channel.
    const auto sameColour = [](juce::Colour a, juce::Colour b)
    {
        return std::abs(a.getRed() - b.getRed()) <= 4 && std::abs(a.getGreen() - b.getGreen()) <= 4 &&
               std::abs(a.getBlue() - b.getBlue()) <= 4 && std::abs(a.getAlpha() - b.getAlpha()) <= 4;
    };
    int differing = 0;
    // Compares every pixel of the 265 x 686 panel, offset by 77 in the fitted shot, with the panel
    // drawn alone.
    for (int y = 0; y < 686; ++y)
        for (int x = 0; x < 265; ++x)
            if (!sameColour(fitted.getPixelAt(77 + x, y), alone.getPixelAt(x, y)))
                ++differing;
    EXPECT_EQ(differing, 0) << "the panel is drawn as a window of its size";

    const auto surround = fitted.getPixelAt(0, 0);
    EXPECT_TRUE(surround.isOpaque());
    EXPECT_LT(surround.getBrightness(), 0.3f);
    // The points lie just left of the panel, just right of it at 77 + 265 = 342, at the far
    // corner, and in the left margin, and all must show the one surround colour.
    for (const auto& point : {juce::Point<int>(76, 685), juce::Point<int>(342, 0), juce::Point<int>(418, 685),
                              juce::Point<int>(30, 340)})
        EXPECT_EQ(fitted.getPixelAt(point.x, point.y), surround) << point.toString();
}

TEST_F(FittedWindow, StoresThePanelsSizeNotTheHostsArea)
{
    auto& editor = openEditor();
    // The panel height is 914, and its width is 914 x 265.5 / 686.5 = 353.5, truncated to 353.
    editor.setBounds(0, 0, 520, 914); // the panel: 353 x 914
    editor.handleMenuResult(PluginEditor::setDefaultSizeItem);
    EXPECT_EQ(static_cast<int>(extra(*processor, kWidthKey)), 353);
    EXPECT_EQ(static_cast<int>(extra(*processor, kHeightKey)), 914);
    closeEditor();
    // A second processor reads the same values, so the stored size lives beyond the first
    // processor and its editor.
    PluginProcessor next;
    EXPECT_EQ(static_cast<int>(next.getStateProperty(kWidthKey, kExtraTag)), 353);
    EXPECT_EQ(static_cast<int>(next.getStateProperty(kHeightKey, kExtraTag)), 914);

    auto& again = openEditor();
    again.setBounds(0, 0, 419, 686);
    (void)snapshot(again);
    // A corner click in a 419 x 686 area stores the 265 x 686 panel, not the whole area.
    again.sizeCorner.onClick(juce::MouseEvent(
        juce::Desktop::getInstance().getMainMouseSource(), {9.0f, 9.0f}, juce::ModifierKeys(), 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, &again.sizeCorner, &again.sizeCorner, juce::Time::getCurrentTime(), {9.0f, 9.0f},
        juce::Time::getCurrentTime(), 1, false));
    pumpMessages(30);
    EXPECT_EQ(static_cast<int>(extra(*processor, kWidthKey)), 265);
    EXPECT_EQ(static_cast<int>(extra(*processor, kHeightKey)), 686);
}

TEST_F(FittedWindow, BlursThePanelForTheAboutCard)
{
    auto& editor = openEditor();
    // The panel is 600 high and 600 x 265.5 / 686.5 = 232.05, so 232 wide, centred at (1000 - 232)
    // / 2 = 384. The blur covers only the panel.
    editor.setBounds(0, 0, 1000, 600); // the panel: (384, 0, 232, 600)
    editor.handleMenuResult(PluginEditor::aboutItem);
    EXPECT_EQ(editor.blurredSnapshot.getBounds(), juce::Rectangle<int>(232, 600));
    EXPECT_EQ(editor.aboutOverlay.getX(), 384);
}

TEST_F(EditorWindow, LoadedPresetsApplyTheirThemeAndMeterModeButNotTheirSize)
{
    auto& editor = openEditor();
    editor.setSize(265, 686);
    setExtra(*processor, kWidthKey, 400);
    setExtra(*processor, kHeightKey, 1036);
    setExtra(*processor, kThemeKey, kOldTheme);
    setExtra(*processor, kIoMeterModeKey, 1);
    setExtra(*processor, kRedDotStateKey, 1);
    // presetChanged marks a freshly loaded preset. The next paint applies that preset and clears
    // the flag.
    editor.gui.presetPanel.presetChanged = 1;

    (void)editor.createComponentSnapshot(editor.getLocalBounds());

    EXPECT_EQ(editor.gui.presetPanel.presetChanged, 0);
    // The preset's 400 x 1036 is not applied. The current 265 x 686 is written back over it, and
    // the modified marker is cleared.
    EXPECT_EQ(editor.getBounds(), juce::Rectangle<int>(0, 0, 265, 686));
    EXPECT_EQ(static_cast<int>(extra(*processor, kWidthKey)), 265);
    EXPECT_EQ(static_cast<int>(extra(*processor, kHeightKey)), 686);
    EXPECT_FALSE(editor.gui.themeButton.getToggleState());
    EXPECT_TRUE(editor.gui.inputMeterModeButton.getToggleState());
    EXPECT_TRUE(editor.gui.outputMeterModeButton.getToggleState());
    EXPECT_EQ(editor.gui.ioMeter.getDisplayMode(), 0);
    EXPECT_EQ(static_cast<int>(extra(*processor, kRedDotStateKey)), 0);
}

//==============================================================================
class AboutOverlay : public EditorFixture
{
protected:
    // Fires the About timer by hand, so each test decides exactly when the overlay shows or hides.
    void tick() { openedEditor->timerCallback(PluginEditor::aboutTimerId); }

    static juce::MouseEvent pressOn(juce::Component& component)
    {
        const juce::Point<float> centre{component.getWidth() * 0.5f, component.getHeight() * 0.5f};
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), centre,
                                juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f, 0.0f,
                                0.0f, 0.0f, &component, &component, juce::Time::getCurrentTime(), centre,
                                juce::Time::getCurrentTime(), 1, false);
    }
};

TEST_F(AboutOverlay, ShowsOverTheBlurredWindowAndAPressOutsideTheLinkClosesIt)
{
    auto& editor = openEditor();
    tick();
    ASSERT_FALSE(editor.aboutOverlay.isVisible());

    editor.handleMenuResult(PluginEditor::aboutItem);
    // The menu only requests the card. Showing it and hiding the panel and menu button happen on
    // the following tick.
    EXPECT_FALSE(editor.aboutOverlay.isVisible()) << "shown by the next timer tick";
    tick();
    EXPECT_TRUE(editor.aboutOverlay.isVisible());
    EXPECT_FALSE(editor.gui.isVisible());
    EXPECT_FALSE(editor.menuButton.isVisible());
    EXPECT_TRUE(editor.blurredSnapshot.isValid());

    // The press goes to the editor's own mouseDown, with the link as the event's component. A
    // press on the link keeps the card, and a press elsewhere on the card closes it on the next
    // tick.
    editor.mouseDown(pressOn(editor.aboutOverlay.websiteLink));
    tick();
    EXPECT_TRUE(editor.aboutOverlay.isVisible()) << "a press on the link keeps the card";

    editor.mouseDown(pressOn(editor.aboutOverlay));
    tick();
    EXPECT_FALSE(editor.aboutOverlay.isVisible());
    EXPECT_TRUE(editor.gui.isVisible());
    EXPECT_TRUE(editor.menuButton.isVisible());
}

TEST_F(AboutOverlay, ShowsWithinATenthOfASecond)
{
    auto& editor = openEditor();
    // Real timers are used here. Waiting 150 ms before and after the request is enough for the
    // timer-driven show, without a manual tick.
    pumpMessages(150);
    editor.handleMenuResult(PluginEditor::aboutItem);
    pumpMessages(150);
    EXPECT_TRUE(editor.aboutOverlay.isVisible());
}

TEST_F(AboutOverlay, BlursTheEditorItselfWhereverTheHostPlacesIt)
{
    auto& editor = openEditor();
    juce::Component hostWindow;
    hostWindow.setSize(editor.getWidth() + 200, editor.getHeight() + 100);
    hostWindow.addAndMakeVisible(editor);
    // The editor sits at (200, 100) inside a larger parent, so a snapshot taken from the parent's
    // origin would show the wrong pixels.
    editor.setTopLeftPosition(200, 100);

    editor.handleMenuResult(PluginEditor::aboutItem);
    ASSERT_EQ(editor.blurredSnapshot.getBounds(), editor.getLocalBounds());

    // The blur of the top left corner is the top left of the editor's own background.
    const auto art = editor.createComponentSnapshot(editor.getLocalBounds());
    const auto blurred = editor.blurredSnapshot.getPixelAt(40, 40);
    const auto original = art.getPixelAt(40, 40);
    // The blur only has to keep the brightness within 0.1 of the sharp pixel and stay fully
    // opaque.
    EXPECT_NEAR(blurred.getBrightness(), original.getBrightness(), 0.1f);
    EXPECT_EQ(blurred.getAlpha(), 255);
    hostWindow.removeChildComponent(&editor);
}

TEST_F(AboutOverlay, TellsTheFormatAndSystemFreshEachTime)
{
    auto& editor = openEditor();
    // The stale name must be overwritten when the card is requested, so the format is read anew
    // each time.
    processor->wrapperTypeName = "stale";
    editor.handleMenuResult(PluginEditor::aboutItem);
    EXPECT_NE(processor->wrapperTypeName, "stale");
    EXPECT_TRUE(editor.aboutOverlay.getAboutText().endsWith(processor->wrapperTypeName + " plug-in for " +
                                                            processor->osName.substring(0, 7)));
}

//==============================================================================
class OptionsMenu : public EditorFixture
{
protected:
    juce::File guide(const char* ending) const
    {
        // Builds the guide's expected path under the test documents folder. The ending selects the
        // language's file.
        return documents.getChildFile("Korvin Tessel/Zelk Qir EQ/User Guides/Zelk Qir EQ User Guide-" +
                                      juce::String(ending));
    }

    // The ticked item of the Theme Settings menu.
    static juce::String tickedTheme(const juce::PopupMenu& menu)
    {
        // Iterating with recursion also visits the Theme Settings submenu, where the ticked item
        // is.
        for (juce::PopupMenu::MenuItemIterator items(menu, true); items.next();)
            if (items.getItem().isTicked)
                return items.getItem().text;
        return {};
    }

    RecordingOpener opener;
};

TEST_F(OptionsMenu, HoldsItsItemsAndTicksTheThemeOption)
{
    auto& editor = openEditor();
    juce::StringArray items;
    const auto menu = editor.buildOptionsMenu();
    for (juce::PopupMenu::MenuItemIterator it(menu, true); it.next();)
        items.add(juce::String(it.getItem().itemID) + " " + it.getItem().text);
    // The User Guide and Theme Settings parents have ID 0. Items are listed depth first, so each
    // parent's items follow it.
    EXPECT_EQ(items.joinIntoString(", "), "1 About, 0 User Guide, 4 English, 6 German, 8 Japanese, "
                                          "12 Set Default Size, 0 Theme Settings, 14 New, 15 Old, 16 Preset");

    EXPECT_EQ(tickedTheme(editor.buildOptionsMenu()), "Preset");
    // Choosing Old or New hides the theme switch, and Preset shows it again.
    editor.handleMenuResult(PluginEditor::oldThemeItem);
    EXPECT_EQ(tickedTheme(editor.buildOptionsMenu()), "Old");
    EXPECT_FALSE(editor.gui.themeButton.isVisible());
    editor.handleMenuResult(PluginEditor::newThemeItem);
    EXPECT_EQ(tickedTheme(editor.buildOptionsMenu()), "New");
    editor.handleMenuResult(PluginEditor::presetThemeItem);
    EXPECT_EQ(tickedTheme(editor.buildOptionsMenu()), "Preset");
    EXPECT_TRUE(editor.gui.themeButton.isVisible());
}

TEST_F(OptionsMenu, ThemeOptionGoesIntoTheStateAndEveryPresetFile)
{
    auto& editor = openEditor();
    editor.handleMenuResult(PluginEditor::oldThemeItem);
    EXPECT_EQ(extra(*processor, kGlobalThemeKey).toString(), kOldTheme);
    EXPECT_TRUE(processor->stateChangedFlag.load());

    const auto defaultPreset = processor->presetsFolder.getChildFile("Default" + kPresetExtension);
    juce::MemoryBlock block;
    ASSERT_TRUE(defaultPreset.loadFileAsData(block));
    const auto preset = StateBlock::parse(block);
    ASSERT_NE(preset, nullptr);
    // The option reaches the Default preset file too, where it appears as the quoted value.
    EXPECT_TRUE(preset->toString().contains("\"oldtheme\""));
}

struct GuideCase
{
    int itemId;
    const char* ending;
};

class UserGuides : public OptionsMenu, public ::testing::WithParamInterface<GuideCase>
{
};

TEST_P(UserGuides, OpenTheGuideThatExists)
{
    const auto& c = GetParam();
    // An empty file is enough. The recording opener notes the path instead of launching anything.
    ASSERT_TRUE(guide(c.ending).create().wasOk());
    auto& editor = openEditor();
    editor.handleMenuResult(c.itemId);
    ASSERT_EQ(opener.opened.size(), 1u);
    EXPECT_EQ(opener.opened[0], guide(c.ending));
    EXPECT_TRUE(opener.warnings.empty());
}

TEST_P(UserGuides, WarnWhenTheGuideIsMissingOrAFolder)
{
    const auto& c = GetParam();
    auto& editor = openEditor();
    const auto stateBefore = processor->valueTreeState.copyState().toXmlString();
    // The first attempt has no file and the second has a folder at that path. Both warn, neither
    // reaches the opener, and the state stays as it was.
    editor.handleMenuResult(c.itemId);
    ASSERT_TRUE(guide(c.ending).createDirectory().wasOk());
    editor.handleMenuResult(c.itemId);

    EXPECT_TRUE(opener.opened.empty());
    EXPECT_EQ(opener.warnings,
              (std::vector<juce::String>{"WARNING: File does not exist!", "WARNING: File does not exist!"}));
    EXPECT_EQ(processor->valueTreeState.copyState().toXmlString(), stateBefore);
}

// The real launch, with the warnings recorded instead of shown.
class RecordingWarnings : public platform::DocumentOpener
{
public:
    // Registers itself as the DocumentOpener override for its lifetime and removes itself on
    // destruction. The launch runs for real, but warnings are captured.
    RecordingWarnings() { platform::DocumentOpener::setOverride(this); }
    ~RecordingWarnings() override { platform::DocumentOpener::setOverride(nullptr); }

    juce::Component* showWarning(const juce::String& title, const juce::String& message, int) override
    {
        warnings.push_back(title + ": " + message);
        // Returns no window, because nothing is shown.
        return nullptr;
    }

    std::vector<juce::String> warnings;
};

TEST_P(UserGuides, SayWhereTheGuideIsWhenNothingOpensIt)
{
    const auto& c = GetParam();
    ASSERT_TRUE(guide(c.ending).create().wasOk());
    const auto expected = "WARNING: The user guide could not be opened: no application for PDF files was "
                          "found.\n\nOpen it with a PDF viewer of your choice:\n" +
                          guide(c.ending).getFullPathName();

    // xdg-open exiting with 3 or with 1, or not being installed, must each give the same single
    // warning naming the guide's path.
    for (const int launcherExit : {3, 1, FakeXdgOpen::notInstalled})
    {
        const FakeXdgOpen xdgOpen(launcherExit);
        RecordingWarnings recorder;
        auto& editor = openEditor();
        editor.handleMenuResult(c.itemId);
        // Polls for up to 40 x 50 ms = 2 s, because the launch result arrives later on the message
        // thread.
        for (int wait = 0; wait < 40 && recorder.warnings.empty(); ++wait)
            pumpMessages(50);
        pumpMessages(300); // room for a second warning that must not come
        EXPECT_EQ(recorder.warnings, std::vector<juce::String>{expected})
            << "xdg-open ending " << launcherExit;
    }

    // Opened: nothing to say.
    const FakeXdgOpen xdgOpen(0);
    RecordingWarnings recorder;
    openEditor().handleMenuResult(c.itemId);
    // On success xdg-open receives exactly the guide's full path as its only argument.
    EXPECT_EQ(xdgOpen.waitForArguments(), juce::StringArray(guide(c.ending).getFullPathName()));
    pumpMessages(500);
    EXPECT_TRUE(recorder.warnings.empty());
}

TEST_P(UserGuides, AFailureAfterTheWindowClosedIsNotShown)
{
    const auto& c = GetParam();
    ASSERT_TRUE(guide(c.ending).create().wasOk());
    const FakeXdgOpen xdgOpen(3);
    RecordingWarnings recorder;
    openEditor().handleMenuResult(c.itemId);
    // The editor closes before the failed launch reports back, so 1.5 s of messages must bring no
    // warning for the gone window.
    closeEditor();
    pumpMessages(1500);
    EXPECT_TRUE(recorder.warnings.empty());
}

INSTANTIATE_TEST_SUITE_P(Languages, UserGuides,
                         ::testing::Values(GuideCase{PluginEditor::englishGuideItem, "EN.pdf"},
                                           GuideCase{PluginEditor::germanGuideItem, "DE.pdf"},
                                           GuideCase{PluginEditor::japaneseGuideItem, "JA.pdf"}));

TEST_F(OptionsMenu, GuidesNeedADocumentsFolder)
{
    // With no common documents override and HOME unset, the editor finds no documents folder while
    // it is being created.
    platform::setCommonDocumentsFolderOverride({});
    const auto home = juce::SystemStats::getEnvironmentVariable("HOME", {});
    unsetenv("HOME");
    auto& editor = openEditor();
    // HOME is restored right after opening, yet the paths stay empty, so they are worked out when
    // the editor is created.
    setenv("HOME", home.toRawUTF8(), 1);
    for (const auto& path : editor.userGuidePaths)
        EXPECT_TRUE(path.isEmpty()) << path;
    editor.handleMenuResult(PluginEditor::englishGuideItem);
    // With an empty path, the English item warns once through the recording opener.
    EXPECT_EQ(opener.warnings.size(), 1u);
}

TEST_F(OptionsMenu, SetDefaultSizeStoresTheSizeForNewInstances)
{
    auto& editor = openEditor();
    editor.setSize(300, 777);
    editor.handleMenuResult(PluginEditor::setDefaultSizeItem);
    EXPECT_EQ(static_cast<int>(extra(*processor, kWidthKey)), 300);
    EXPECT_EQ(static_cast<int>(extra(*processor, kHeightKey)), 777);
    EXPECT_TRUE(processor->stateChangedFlag.load());

    closeEditor();
    // A fresh processor reads back the stored 300 x 777, so the size reaches new instances.
    PluginProcessor next;
    EXPECT_EQ(static_cast<int>(next.getStateProperty(kWidthKey, kExtraTag)), 300);
    EXPECT_EQ(static_cast<int>(next.getStateProperty(kHeightKey, kExtraTag)), 777);
}

TEST_F(OptionsMenu, DismissingOrAnUnknownItemChangesNothing)
{
    auto& editor = openEditor();
    processor->stateChangedFlag = false;
    const auto stateBefore = processor->valueTreeState.copyState().toXmlString();
    // 0 stands for a dismissed menu. 2, 13, 17 and -1 are IDs the menu does not hold; its items
    // use 1, 4, 6, 8, 12, 14, 15 and 16.
    for (int id : {0, 2, 13, 17, -1})
        editor.handleMenuResult(id);
    EXPECT_EQ(processor->valueTreeState.copyState().toXmlString(), stateBefore);
    EXPECT_FALSE(processor->stateChangedFlag.load());
    // aboutShown stays 0, so no About card was requested.
    EXPECT_EQ(editor.aboutOverlay.aboutShown, 0);
    EXPECT_TRUE(opener.opened.empty() && opener.warnings.empty());
}
} // namespace

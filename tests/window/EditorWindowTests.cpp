#include "tests/window/HostedEditorWindow.h"

#include "tests/host/HostedAudio.h"

#include <cmath>

namespace
{
using PanelLayout::ArtRect;

constexpr const char* lowMidGain = "kx_zelk_eq_lmgain_sldr";
constexpr const char* lowMidFreq = "kx_zelk_eq_lmfreq_sldr";
constexpr const char* lowPass = "kx_zelk_eq_lpf_sldr";
constexpr const char* output = "kx_zelk_output_sldr";
constexpr const char* infoDump = "kx_zelk_infodump_btn";

class RealWindow : public HostedEditorWindow
{
protected:
    bool waitFor(const std::function<bool()>& condition, int timeoutMs = 1500)
    {
        return HostedAudio::dispatchMessagesUntil(condition, timeoutMs);
    }

    juce::Rectangle<int> editorLocal(ArtRect art) const
    {
        const auto size = editorScreenBounds();
        return PanelLayout::toBounds(art, static_cast<float>(size.getWidth()),
                                     static_cast<float>(size.getHeight()));
    }

    juce::Point<int> editorSize() const
    {
        return {editorScreenBounds().getWidth(), editorScreenBounds().getHeight()};
    }

    // JUCE's VST3 wrapper answers a host's size check with the smallest whole-pixel size that holds
    // the fixed aspect ratio, which can add a pixel to the width (265 x 686 becomes 266 x 686).
    static bool sameWindowSize(juce::Point<int> shown, juce::Point<int> expected)
    {
        return shown.y == expected.y && std::abs(shown.x - expected.x) <= 1;
    }
};

TEST_F(RealWindow, OpensAtTheDesignSize)
{
    EXPECT_TRUE(sameWindowSize(editorSize(), {265, 686})) << editorSize().toString();
}

TEST_F(RealWindow, AClickOnAGainStepSetsTheBandsGain)
{
    const auto knob = editorLocal(PanelLayout::gainKnob(1));
    const auto size = editorSize();
    // The third step around the LM gain knob stands for -3.
    const auto step =
        PanelLayout::gainStepBounds(knob, 2, static_cast<float>(size.x), static_cast<float>(size.y));
    click(screenPointOf(step));
    EXPECT_TRUE(waitFor([this] { return parameter(lowMidGain) == -3.0f; })) << parameter(lowMidGain);

    const auto top =
        PanelLayout::gainStepBounds(knob, 10, static_cast<float>(size.x), static_cast<float>(size.y));
    click(screenPointOf(top));
    EXPECT_TRUE(waitFor([this] { return parameter(lowMidGain) == 5.0f; })) << parameter(lowMidGain);
}

TEST_F(RealWindow, AClickOnTheLitLowPassTileSwitchesTheFilterOff)
{
    setParameter(lowPass, 0.0f); // 800 Hz: the bottom-right tile lights
    pump(300);
    const auto selector = editorLocal(PanelLayout::kLowPassSelector);
    // The bottom-right tile: right column from 0.4606 of the width, bottom row.
    const auto tile = screenPointOf(selector, 0.75f, 0.75f);
    const auto tileArea = juce::Rectangle<int>(tile.x - 6, tile.y - 6, 12, 12);
    const auto lit = screenshot(tileArea, "lowpass-800-lit");

    click(tile);
    EXPECT_TRUE(waitFor([this] { return parameter(lowPass) == 4.0f; })) << parameter(lowPass);
    pump(200);
    const auto off = screenshot(tileArea, "lowpass-off");
    EXPECT_LT(meanBrightness(off, off.getBounds()), meanBrightness(lit, lit.getBounds()))
        << "the tile no longer shows lit";

    // A click on the top-left tile selects 15 kHz.
    click(screenPointOf(selector, 0.2f, 0.25f));
    EXPECT_TRUE(waitFor([this] { return parameter(lowPass) == 3.0f; })) << parameter(lowPass);
}

TEST_F(RealWindow, TheOutputKnobDragsFinerWithCtrlHeld)
{
    const auto knob = screenPointOf(PanelLayout::kOutputKnob, 0.5f, 0.4f);
    drag(knob, knob - juce::Point<int>(0, 60));
    pump(200);
    const auto plain = parameter(output);

    setParameter(output, 0.0f);
    pump(200);
    keyDown("ctrl");
    drag(knob, knob - juce::Point<int>(0, 60));
    keyUp("ctrl");
    pump(200);
    const auto fine = parameter(output);

    EXPECT_GT(plain, 1.0f) << "a plain upward drag raises the output";
    EXPECT_GE(fine, 0.0f);
    EXPECT_LT(fine, plain / 4.0f) << "the same drag with Ctrl moves it much less";
}

TEST_F(RealWindow, AltAndCtrlOverABandKnobTakeTheBandOutOfTheAudio)
{
    setParameter(lowMidFreq, 2.0f); // 180 Hz
    setParameter(lowMidGain, 5.0f); // +12 dB
    pump(200);
    const auto boosted = gainDbAt(180.0);
    ASSERT_GT(boosted, 9.0f);

    moveTo(screenPointOf(PanelLayout::gainKnob(1)));
    keyDown("alt ctrl");
    moveTo(screenPointOf(PanelLayout::gainKnob(1), 0.55f, 0.5f)); // the plug-in learns the keys from events
    pump(300);
    const auto muted = gainDbAt(180.0);
    EXPECT_NEAR(muted, 0.0f, 2.0f) << "the LM band passes flat while muted";
    const auto mutedShot = screenshot(editorScreenBounds(), "band-muted");

    keyUp("alt ctrl");
    moveTo(screenPointOf(PanelLayout::gainKnob(1), 0.5f, 0.5f));
    pump(300);
    EXPECT_GT(gainDbAt(180.0), 9.0f) << "the band comes back once both keys are up";
    EXPECT_EQ(parameter(lowMidGain), 5.0f) << "muting leaves the parameter alone";

    // The muted knobs are drawn faded: the LM gain knob was darker or lighter than now.
    const auto shownShot = screenshot(editorScreenBounds(), "band-shown");
    const auto knobArea = editorLocal(PanelLayout::gainKnob(1)).reduced(10);
    EXPECT_GT(std::abs(meanBrightness(mutedShot, knobArea) - meanBrightness(shownShot, knobArea)), 0.01f);
}

TEST_F(RealWindow, AboutFromTheMenuShowsTheCardAndAClickClosesIt)
{
    const auto before = screenshot(editorScreenBounds(), "about-before");

    const juce::Rectangle<int> menuButton{233, 3, 30, 18}; // at 265 x 686
    click(screenPointOf(menuButton));
    pump(300);
    // The menu opens at the mouse, its first item "About" just below and right of it.
    const auto mouse = screenPointOf(menuButton);
    screenshot({mouse.x - 20, mouse.y - 20, 260, 200}, "menu-open");
    click(mouse + juce::Point<int>(30, 12));
    pump(400);

    const auto card = screenshot(editorScreenBounds(), "about-shown");
    const juce::Rectangle<int> cardArea{0, 192, 264, 299};
    EXPECT_LT(meanBrightness(card, cardArea.reduced(20)), meanBrightness(before, cardArea.reduced(20)) * 0.7f)
        << "the dark card lies over the middle of the window";
    // The card holds white text.
    float brightest = 0.0f;
    for (int y = cardArea.getY() + 100; y < cardArea.getBottom() - 40; ++y)
        for (int x = 20; x < 240; ++x)
            brightest = juce::jmax(brightest, card.getPixelAt(x, y).getBrightness());
    EXPECT_GT(brightest, 0.85f);

    click(screenPointOf(cardArea, 0.5f, 0.15f));
    pump(400);
    const auto after = screenshot(editorScreenBounds(), "about-closed");
    EXPECT_NEAR(meanBrightness(after, cardArea), meanBrightness(before, cardArea), 0.02f)
        << "the window looks as before";
}

TEST_F(RealWindow, ClosingTheWindowWhileItsMenuIsOpenLeavesNothingBehind)
{
    const juce::Rectangle<int> menuButton{233, 3, 30, 18};
    const auto mouse = screenPointOf(menuButton);
    click(mouse);
    pump(300);
    closeEditor();
    pump(300);
    // Where "About" was: the menu went with the window, and its late answer reaches nothing.
    click(mouse + juce::Point<int>(30, 12));
    pump(300);

    openEditor();
    const auto size = editorSize();
    const auto knob = editorLocal(PanelLayout::gainKnob(1));
    click(screenPointOf(
        PanelLayout::gainStepBounds(knob, 2, static_cast<float>(size.x), static_cast<float>(size.y))));
    EXPECT_TRUE(waitFor([this] { return parameter(lowMidGain) == -3.0f; })) << "the new window works";
    const auto shot = screenshot(editorScreenBounds(), "after-menu-closed");
    EXPECT_GT(meanBrightness(shot, {0, 192, 264, 299}), 0.1f) << "no About card";
}

// The top-level windows that the X server shows, by their ids.
juce::StringArray shownWindowIds()
{
    juce::ChildProcess search;
    if (!search.start(juce::StringArray{"xdotool", "search", "--onlyvisible", "--maxdepth", "1", ".*"},
                      juce::ChildProcess::wantStdOut))
        return {};
    return juce::StringArray::fromLines(search.readAllProcessOutput().trim());
}

// A window's place on the screen, as the X server has it.
juce::Rectangle<int> screenBoundsOfWindow(const juce::String& id)
{
    juce::ChildProcess geometry;
    if (!geometry.start(juce::StringArray{"xdotool", "getwindowgeometry", "--shell", id}))
        return {};
    juce::StringPairArray values;
    for (const auto& line : juce::StringArray::fromLines(geometry.readAllProcessOutput()))
        values.set(line.upToFirstOccurrenceOf("=", false, false),
                   line.fromFirstOccurrenceOf("=", false, false));
    return {values["X"].getIntValue(), values["Y"].getIntValue(), values["WIDTH"].getIntValue(),
            values["HEIGHT"].getIntValue()};
}

bool warningIsOnDisplay()
{
    juce::ChildProcess search;
    if (!search.start(juce::StringArray{"xdotool", "search", "--name", "^WARNING$"}))
        return false;
    return search.readAllProcessOutput().trim().isNotEmpty();
}

// Whether the warning is on the display or not, once it is as wanted: asked of the X server between
// spells of the message loop, which shows and closes the plug-in's windows.
bool warningOnDisplayBecomes(bool shown)
{
    for (int wait = 0; wait < 50; ++wait)
    {
        if (warningIsOnDisplay() == shown)
            return true;
        juce::MessageManager::getInstance()->runDispatchLoopUntil(100);
    }
    return false;
}

// The window that came up since `before` was listed, once it shows.
juce::String newShownWindow(const juce::StringArray& before)
{
    for (int wait = 0; wait < 50; ++wait)
    {
        for (const auto& id : shownWindowIds())
            if (!before.contains(id))
                return id;
        juce::MessageManager::getInstance()->runDispatchLoopUntil(100);
    }
    return {};
}

// Ardour hides the window that holds a plug-in's editor when the user closes it, and keeps the
// editor: the plug-in is not told, and its JUCE still takes the editor for shown. A message up
// then would stay over the session; it goes with the window as it goes with a deleted editor.
TEST_F(RealWindow, AWarningGoesWhenTheHostHidesTheWindowAndKeepsTheEditor)
{
    // Menu, User Guide, English, with no guide installed: "File does not exist!". The menus are the
    // plug-in's own windows, found on the screen; their items are of one height.
    const juce::Rectangle<int> menuButton{233, 3, 30, 18}; // at 265 x 686
    auto known = shownWindowIds();
    click(screenPointOf(menuButton));
    const auto menu = newShownWindow(known);
    ASSERT_TRUE(menu.isNotEmpty()) << "the menu did not open";
    const auto menuArea = screenBoundsOfWindow(menu);
    known.add(menu);
    moveTo(menuArea.getRelativePoint(0.5f, 1.5f / 4.0f)); // User Guide, second of four
    const auto languages = newShownWindow(known);
    ASSERT_TRUE(languages.isNotEmpty()) << "the guides' menu did not open";
    // A menu takes no click in its first moments, as against a click meant for the one before.
    pump(400);
    click(screenBoundsOfWindow(languages).getRelativePoint(0.5f, 0.5f / 3.0f)); // English, first of three
    ASSERT_TRUE(warningOnDisplayBecomes(true)) << "no warning came up";

    setHostWindowVisible(false, 600);
    EXPECT_TRUE(warningOnDisplayBecomes(false));

    // The editor lives on in the hidden window and works when the host shows it again.
    setHostWindowVisible(true, 600);
    EXPECT_FALSE(warningIsOnDisplay());
    const auto size = editorSize();
    const auto knob = editorLocal(PanelLayout::gainKnob(1));
    click(screenPointOf(
        PanelLayout::gainStepBounds(knob, 2, static_cast<float>(size.x), static_cast<float>(size.y))));
    EXPECT_TRUE(waitFor([this] { return parameter(lowMidGain) == -3.0f; }));
}

TEST_F(RealWindow, TheCornerResizesAtTheDesignsProportionsAndTheSizeButtonStoresTheSize)
{
    const auto corner = editorScreenBounds().getBottomRight() - juce::Point<int>(3, 3);
    drag(corner, corner + juce::Point<int>(60, 155));
    pump(300);
    const auto grown = editorSize();
    EXPECT_GT(grown.x, 300);
    EXPECT_NEAR(static_cast<double>(grown.x) / grown.y, 265.5 / 686.5, 0.005);
    screenshot(editorScreenBounds(), "resized");

    // Not stored: a new window opens at the size the state holds.
    openEditor();
    EXPECT_TRUE(sameWindowSize(editorSize(), {265, 686})) << editorSize().toString();

    drag(corner, corner + juce::Point<int>(60, 155));
    pump(300);
    const auto stored = editorSize();
    ASSERT_GT(stored.x, 300);
    const auto flag = parameter(infoDump);
    click(screenPointOf(PanelLayout::kSizeButton));
    EXPECT_TRUE(waitFor([&] { return parameter(infoDump) != flag; })) << "the host hears of the change";

    openEditor();
    EXPECT_TRUE(sameWindowSize(editorSize(), stored))
        << editorSize().toString() << " stored " << stored.toString();
}

TEST_F(RealWindow, AClickOnTheCornerAtTheSmallestSizeReachesTheSizeButton)
{
    const auto flag = parameter(infoDump);
    // Inside the resize corner, over the size button's lower right end.
    click(editorScreenBounds().getBottomRight() - juce::Point<int>(6, 6));
    EXPECT_TRUE(waitFor([&] { return parameter(infoDump) != flag; })) << "the click reached the size button";
    EXPECT_TRUE(sameWindowSize(editorSize(), {265, 686}))
        << "and did not resize: " << editorSize().toString();

    // The button's own middle takes clicks too.
    const auto again = parameter(infoDump);
    click(screenPointOf(PanelLayout::kSizeButton, 0.45f, 0.6f));
    EXPECT_TRUE(waitFor([&] { return parameter(infoDump) != again; }));
}
} // namespace

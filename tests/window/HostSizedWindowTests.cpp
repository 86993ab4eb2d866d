#include "tests/window/HostedEditorWindow.h"

#include "tests/host/HostedAudio.h"

#include <cmath>

// Hosts that never ask the plug-in's size check, or size the window themselves, give the window
// areas of any proportions. These tests give the built plug-in such areas through JUCE's LV2 host,
// which passes a host's size on to the plug-in unchecked as those hosts do, and look at the screen:
// the whole panel at the largest size of the design's proportions that fits, centred, and every
// click landing where the panel shows its control.
namespace
{
constexpr const char* lowMidGain = "kx_zelk_eq_lmgain_sldr";
constexpr const char* highGain = "kx_zelk_eq_hgain_sldr";
constexpr const char* infoDump = "kx_zelk_infodump_btn";

struct HostSize
{
    const char* what;
    BuiltPlugin::Format format;
    int width, height;          // the area the host gives; 0 x 0: the size the window opens at
    juce::Rectangle<int> panel; // where the panel must sit in it, worked out by hand (empty: fills it)
};

void PrintTo(const HostSize& size, std::ostream* out)
{
    *out << size.what;
}

// The plug-in's own renderer draws the window headless at a size; at the panel's size it shows the
// whole panel as the design lays it out.
juce::Image renderedPanel(juce::Point<int> size)
{
    const auto file = juce::File::getSpecialLocation(juce::File::tempDirectory)
                          .getNonexistentChildFile("zelk-rendered-panel", ".png");
    juce::ChildProcess renderer;
    if (!renderer.start(juce::StringArray{ZELK_RENDER_PROGRAM, "editor", "new", juce::String(size.x),
                                          juce::String(size.y), file.getFullPathName()}))
        return {};
    renderer.waitForProcessToFinish(60000);
    auto image = juce::ImageFileFormat::loadFrom(file);
    file.deleteFile();
    return image;
}

// Mean difference of the colour channels, 0 .. 1, between a screen area and a picture of its size.
float meanDifference(const juce::Image& screen, juce::Rectangle<int> area, const juce::Image& picture)
{
    double sum = 0.0;
    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
        {
            const auto a = screen.getPixelAt(area.getX() + x, area.getY() + y);
            const auto b = picture.getPixelAt(x, y);
            sum += std::abs(a.getFloatRed() - b.getFloatRed()) +
                   std::abs(a.getFloatGreen() - b.getFloatGreen()) +
                   std::abs(a.getFloatBlue() - b.getFloatBlue());
        }
    return static_cast<float>(sum / (3.0 * juce::jmax(1, area.getWidth() * area.getHeight())));
}

class HostSizedWindow : public HostedEditorWindow, public ::testing::WithParamInterface<HostSize>
{
protected:
    HostSizedWindow() : HostedEditorWindow(GetParam().format) {}

    juce::Point<int> editorSize() const
    {
        return {editorScreenBounds().getWidth(), editorScreenBounds().getHeight()};
    }

    // The panel's bounds in the editor as the case expects them.
    juce::Rectangle<int> expectedPanel() const
    {
        const auto& c = GetParam();
        return c.panel.isEmpty() ? juce::Rectangle<int>(editorSize().x, editorSize().y) : c.panel;
    }

    // A gain step of a band knob, in the editor's pixels, inside a panel at `panel`.
    static juce::Rectangle<int> gainStep(juce::Rectangle<int> panel, int band, int index)
    {
        const auto w = static_cast<float>(panel.getWidth());
        const auto h = static_cast<float>(panel.getHeight());
        const auto knob = PanelLayout::toBounds(PanelLayout::gainKnob(band), w, h);
        return PanelLayout::gainStepBounds(knob, index, w, h) + panel.getPosition();
    }

    // The plug-in's window once it has painted the panel after the host's resize. Under JUCE's LV2
    // host the plug-in's window may wait for an event before it paints: the pointer moves over
    // it, as a user's would.
    juce::Image settledScreenshot(juce::Rectangle<int> panel, const juce::String& name)
    {
        auto shot = screenshot(editorScreenBounds(), name);
        for (int attempt = 0; attempt < 40; ++attempt)
        {
            moveTo(screenPointOf(panel, 0.5f, 0.5f - 0.01f * static_cast<float>(attempt % 3)));
            pump(250);
            auto next = screenshot(editorScreenBounds(), name);
            // Painted, and done painting: two pictures alike.
            const bool settled =
                meanBrightness(next, panel) > 0.05f && meanDifference(next, next.getBounds(), shot) < 0.001f;
            shot = next;
            if (settled)
                break;
        }
        return shot;
    }
};

TEST_P(HostSizedWindow, ShowsTheWholePanelFittedAndTakesClicksWhereItShowsThem)
{
    const auto& c = GetParam();
    if (c.width > 0)
        setHostSize(c.width, c.height, 2500);
    if (c.width > 0)
    {
        ASSERT_EQ(editorSize(), juce::Point<int>(c.width, c.height)) << "the host's size reached the view";
    }

    const auto panel = expectedPanel();
    const auto shotName = juce::String("host-size-") + BuiltPlugin::formatName(c.format) + "-" +
                          juce::String(editorSize().x) + "x" + juce::String(editorSize().y);
    const auto shot = settledScreenshot(panel, shotName);

    const auto rendered = renderedPanel({panel.getWidth(), panel.getHeight()});
    ASSERT_TRUE(rendered.isValid()) << "the renderer drew no picture";
    EXPECT_LT(meanDifference(shot, panel, rendered), 0.02f)
        << "the screen at " << panel.toString() << " shows the panel as drawn at its size (" << shotName
        << ")";

    // Around the panel: one plain dark colour, no art and no garbage.
    const auto surround = juce::Rectangle<int>(editorSize().x, editorSize().y);
    if (panel != surround)
    {
        const auto reference = shot.getPixelAt(0, 0);
        int strayPixels = 0;
        for (int y = 0; y < surround.getHeight(); ++y)
            for (int x = 0; x < surround.getWidth(); ++x)
                if (!panel.contains(x, y) && shot.getPixelAt(x, y) != reference)
                    ++strayPixels;
        EXPECT_EQ(strayPixels, 0) << "outside the panel everything is " << reference.toString();
        EXPECT_LT(reference.getBrightness(), 0.3f);
    }

    // The third step of the LM gain knob stands for -3, the tenth of the H gain knob for +4.
    click(screenPointOf(gainStep(panel, 1, 2)));
    EXPECT_TRUE(waitForHost([this] { return parameter(lowMidGain) == -3.0f; })) << parameter(lowMidGain);
    click(screenPointOf(gainStep(panel, 3, 9)));
    EXPECT_TRUE(waitForHost([this] { return parameter(highGain) == 4.0f; })) << parameter(highGain);
}

// Panels worked out from the design's 265.5 : 686.5: a host area W x H that is too wide for it
// holds a panel round(H x 265.5 / 686.5) wide, and too tall one round(W x 686.5 / 265.5) high,
// centred (the odd pixel to the right or below).
INSTANTIATE_TEST_SUITE_P(
    Areas, HostSizedWindow,
    ::testing::Values(
        HostSize{"VST3 at the size it opens at", BuiltPlugin::Format::vst3, 0, 0, {}},
        HostSize{"LV2 at the size it opens at", BuiltPlugin::Format::lv2, 0, 0, {}},
        HostSize{"LV2 at the design size", BuiltPlugin::Format::lv2, 265, 686, {}},
        // Ardour's toolbar width: 686 x 265.5 / 686.5 = 265.31.
        HostSize{"LV2 as wide as a host toolbar", BuiltPlugin::Format::lv2, 419, 686, {77, 0, 265, 686}},
        HostSize{"LV2 a wider toolbar", BuiltPlugin::Format::lv2, 424, 686, {79, 0, 265, 686}},
        // 944 x 265.5 / 686.5 = 365.09.
        HostSize{
            "LV2 a host window cut to the screen", BuiltPlugin::Format::lv2, 419, 944, {27, 0, 365, 944}},
        // 914 x 265.5 / 686.5 = 353.48.
        HostSize{"LV2 a host window resized by hand", BuiltPlugin::Format::lv2, 520, 914, {83, 0, 353, 914}},
        // 600 x 265.5 / 686.5 = 232.05: smaller than the window's own smallest size, still whole.
        HostSize{"LV2 a landscape area", BuiltPlugin::Format::lv2, 1000, 600, {384, 0, 232, 600}}),
    [](const ::testing::TestParamInfo<HostSize>& caseInfo)
    {
        const auto& c = caseInfo.param;
        return (BuiltPlugin::formatName(c.format) + "_" + juce::String(c.width) + "x" +
                juce::String(c.height))
            .toStdString();
    });

//==============================================================================
class ResizeCorner : public HostedEditorWindow
{
protected:
    ResizeCorner() : HostedEditorWindow(BuiltPlugin::Format::lv2) {}

    juce::Point<int> editorSize() const
    {
        return {editorScreenBounds().getWidth(), editorScreenBounds().getHeight()};
    }

    // A point in the left part of the size button's triangle, inside the panel at `panel`: 8 art
    // pixels in from the button's left end and 3 above the panel's bottom.
    juce::Point<int> leftOfTheTriangle(juce::Rectangle<int> panel) const
    {
        const auto w = static_cast<float>(panel.getWidth());
        const auto h = static_cast<float>(panel.getHeight());
        const auto button = PanelLayout::toBounds(PanelLayout::kSizeButton, w, h) + panel.getPosition();
        return editorScreenBounds().getPosition() +
               juce::Point<int>(button.getX() + 8, panel.getBottom() - 3);
    }
};

TEST_F(ResizeCorner, APressInTheWholeTriangleDragsAndAPressWithoutADragClicksTheSizeButton)
{
    const auto start = editorSize();
    const auto press = leftOfTheTriangle({start.x, start.y});
    ASSERT_GT(editorScreenBounds().getRight() - press.x, 18)
        << "the press lies left of the old 18 pixel corner";

    const auto flag = parameter(infoDump);
    click(press);
    EXPECT_TRUE(waitForHost([&] { return parameter(infoDump) != flag; }))
        << "a click reaches the size button";
    EXPECT_EQ(editorSize(), start) << "and does not resize";

    drag(press, press + juce::Point<int>(60, 155));
    pump(400);
    const auto grown = editorSize();
    EXPECT_GT(grown.x, start.x + 40);
    EXPECT_GT(grown.y, start.y + 120);
    EXPECT_NEAR(static_cast<double>(grown.x) / grown.y, 265.5 / 686.5, 0.005) << grown.toString();
    screenshot(editorScreenBounds(), "corner-dragged");
}

TEST_F(ResizeCorner, DragsThePanelWhereTheHostsAreaIsWider)
{
    // A host gives a toolbar-wide area; the panel sits in its middle, its corner at the panel's.
    setHostSize(419, 686);
    const juce::Rectangle<int> panel{77, 0, 265, 686};
    const auto press = leftOfTheTriangle(panel);
    drag(press, press + juce::Point<int>(60, 155));
    pump(400);

    // The panel grows by the drag, at its proportions; JUCE's LV2 host grants the request, so the
    // window becomes that size and the panel fills it.
    const auto grown = editorSize();
    EXPECT_NEAR(grown.x, 265 + 60, 2) << grown.toString();
    EXPECT_NEAR(grown.y, juce::roundToInt((265 + 60) * 686.5 / 265.5), 3) << grown.toString();
    screenshot(editorScreenBounds(), "corner-dragged-from-a-wide-area");
}
TEST_F(ResizeCorner, StopsWhereTheWindowWouldLeaveTheScreen)
{
    // Low on the screen, as a host's window under its toolbar: a drag to the right and down would
    // take the window, held to its proportions, far past the screen's bottom, where a host may not
    // follow.
    moveHostWindow({40, 300});
    const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    const auto start = editorSize();
    const auto press = leftOfTheTriangle({start.x, start.y});
    drag(press, press + juce::Point<int>(100, screen.getBottom() - press.y - 2));
    pump(400);

    const auto bounds = editorScreenBounds();
    EXPECT_GT(bounds.getHeight(), start.y) << "it grew";
    EXPECT_LE(bounds.getBottom(), screen.getBottom()) << bounds.toString() << " on " << screen.toString();
    EXPECT_NEAR(static_cast<double>(bounds.getWidth()) / bounds.getHeight(), 265.5 / 686.5, 0.005);
}
} // namespace

/*
 * Tests hosting a built plug-in through this fixture put its editor into a desktop window standing
 * in for a host's, then drive it with real X input and read the results back. SetUp checks for an
 * X display, instantiates and prepares the plug-in, then opens the editor. Tests move the pointer
 * and keys through xdotool while the JUCE message loop keeps running, and read parameters,
 * measured audio gain and X screenshots. An instance must exist before openEditor, and a window
 * must exist before any call that reads or changes the editor's bounds.
 */
#include "tests/window/HostedEditorWindow.h"

#include "tests/host/ExpectedParameters.h"
#include "tests/host/HostedAudio.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cmath>

// Owns the editor through a unique_ptr and keeps its own size equal to the editor's, so the editor
// always fills the window.
class HostedEditorWindow::HostWindow : public juce::Component
{
public:
    explicit HostWindow(juce::AudioProcessorEditor* editorToHost) : editor(editorToHost)
    {
        addAndMakeVisible(*editor);
        setSize(editor->getWidth(), editor->getHeight());
        // Off the screen's corner, as a host's window would be.
        setTopLeftPosition(40, 30);
        addToDesktop(juce::ComponentPeer::windowAppearsOnTaskbar);
        setVisible(true);
    }

    // Detaches the editor before deleting it, so the window never holds a deleted child, and only
    // then leaves the desktop.
    ~HostWindow() override
    {
        removeChildComponent(editor.get());
        editor.reset();
        removeFromDesktop();
    }

    // The plug-in resizes its view; the host's window follows, as a host's does.
    void childBoundsChanged(juce::Component* child) override
    {
        // Only the editor's bounds are followed; a change to any other child leaves the window's
        // size alone.
        if (child == editor.get())
            setSize(editor->getWidth(), editor->getHeight());
    }

    juce::AudioProcessorEditor& getEditor() const { return *editor; }

private:
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

HostedEditorWindow::HostedEditorWindow(BuiltPlugin::Format formatToHost) : format(formatToHost) {}
HostedEditorWindow::~HostedEditorWindow() = default;

void HostedEditorWindow::SetUp()
{
    // Fails every test at once without DISPLAY, since the clicks and screenshots need a real X
    // server.
    ASSERT_TRUE(juce::SystemStats::getEnvironmentVariable("DISPLAY", {}).isNotEmpty())
        << "these tests open real windows: run them on an X display (scripts/test.sh starts a virtual one)";

    juce::String error;
    if (format == BuiltPlugin::Format::lv2)
    {
        // For LV2 the bundle is linked into the home folder before instantiation; a failure stops
        // SetUp with the returned error.
        ASSERT_TRUE(BuiltPlugin::linkLv2BundleIntoHome(error)) << error;
    }
    instance = BuiltPlugin::instantiate(format, sampleRate, blockSize, error);
    ASSERT_NE(instance, nullptr) << error;
    // The instance is prepared before the editor opens, so gainDbAt and waitForHost can process
    // blocks at once.
    instance->prepareToPlay(sampleRate, blockSize);
    openEditor();
}

void HostedEditorWindow::TearDown()
{
    // Releases modifiers a failed test may have left held, so the next test's input starts with no
    // keys down.
    keyUp("alt ctrl");
    closeEditor();
    instance.reset();
}

void HostedEditorWindow::openEditor(int settleMs)
{
    // Closing first means each call gives a new window and editor, which lets tests check what
    // survives a reopen.
    closeEditor();
    auto* editor = instance->createEditorIfNeeded();
    ASSERT_NE(editor, nullptr);
    window = std::make_unique<HostWindow>(editor);
    pump(settleMs);
}

void HostedEditorWindow::closeEditor()
{
    // Does nothing without a window, so TearDown is harmless after a test that already closed the
    // editor.
    if (window == nullptr)
        return;
    window.reset();
    pump(100);
}

void HostedEditorWindow::pump(int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}

juce::Rectangle<int> HostedEditorWindow::editorScreenBounds() const
{
    return window->getEditor().getScreenBounds();
}

void HostedEditorWindow::setHostSize(int width, int height, int settleMs)
{
    // The size is set on the editor itself; the window then follows through childBoundsChanged.
    window->getEditor().setSize(width, height);
    pump(settleMs);
}

void HostedEditorWindow::moveHostWindow(juce::Point<int> topLeft, int settleMs)
{
    window->setTopLeftPosition(topLeft);
    pump(settleMs);
}

void HostedEditorWindow::setHostWindowVisible(bool visible, int settleMs)
{
    window->setVisible(visible);
    pump(settleMs);
}

juce::Point<int> HostedEditorWindow::screenPointOf(PanelLayout::ArtRect art, float fractionX,
                                                   float fractionY) const
{
    const auto bounds = editorScreenBounds();
    // Scales the art rectangle to the editor's current size first, so the same art point is hit at
    // any window size.
    return screenPointOf(PanelLayout::toBounds(art, static_cast<float>(bounds.getWidth()),
                                               static_cast<float>(bounds.getHeight())),
                         fractionX, fractionY);
}

juce::Point<int> HostedEditorWindow::screenPointOf(juce::Rectangle<int> local, float fractionX,
                                                   float fractionY) const
{
    const auto origin = editorScreenBounds().getPosition();
    // For example, fractions 0.75 and 0.5 of a rectangle at (100, 40) that is 40 x 20 give (130,
    // 50) inside the editor, plus the editor's screen origin.
    return origin + local.getRelativePoint(fractionX, fractionY);
}

void HostedEditorWindow::xdotool(const juce::StringArray& arguments)
{
    juce::StringArray command{"xdotool"};
    command.addArray(arguments);
    juce::ChildProcess process;
    // On a failed start the assertion returns from this function at once, without waiting or
    // checking an exit code.
    ASSERT_TRUE(process.start(command, juce::ChildProcess::wantStdErr)) << "xdotool is not installed";
    // Keep both event loops running while xdotool works.
    while (process.isRunning())
        pump(5);
    EXPECT_EQ(process.getExitCode(), 0u) << command.joinIntoString(" ");
    // Gives the events xdotool sent 60 ms to be dispatched before the caller looks at the result.
    pump(60);
}

void HostedEditorWindow::moveTo(juce::Point<int> point)
{
    xdotool({"mousemove", "--sync", juce::String(point.x), juce::String(point.y)});
}

void HostedEditorWindow::click(juce::Point<int> point, int button)
{
    moveTo(point);
    xdotool({"click", juce::String(button)});
    pump(100);
}

void HostedEditorWindow::drag(juce::Point<int> from, juce::Point<int> to, int button)
{
    moveTo(from);
    xdotool({"mousedown", juce::String(button)});
    // Moves in 12 steps so the editor sees intermediate motion; a drag from (0, 0) to (60, 120)
    // first moves to (5, 10).
    constexpr int steps = 12;
    for (int i = 1; i <= steps; ++i)
        moveTo(from + (to - from) * i / steps);
    xdotool({"mouseup", juce::String(button)});
    pump(100);
}

void HostedEditorWindow::keyDown(const juce::String& keys)
{
    juce::StringArray arguments{"keydown"};
    // Tokens split on whitespace, so "alt ctrl" presses both keys in one xdotool call.
    arguments.addTokens(keys, false);
    xdotool(arguments);
}

void HostedEditorWindow::keyUp(const juce::String& keys)
{
    juce::StringArray arguments{"keyup"};
    arguments.addTokens(keys, false);
    xdotool(arguments);
}

bool HostedEditorWindow::waitForHost(const std::function<bool()>& condition, int timeoutMs)
{
    juce::AudioBuffer<float> silence(2, blockSize);
    return HostedAudio::dispatchMessagesUntil(
        [&]
        {
            // Each poll runs one silent block before checking, so the plug-in's processing side
            // advances between checks.
            silence.clear();
            HostedAudio::processBlock(*instance, silence, 0, blockSize);
            return condition();
        },
        timeoutMs);
}

float HostedEditorWindow::parameter(const char* id) const
{
    const auto& expected = expectedParameter(id);
    auto* hosted = BuiltPlugin::findParameter(*instance, expected);
    // An unknown parameter gives NaN, which equals no value, so a wait on it times out.
    if (hosted == nullptr)
        return std::nanf("");
    // Maps the normalised value linearly onto the expected range: with a range of -15 to 15, a
    // value of 0.4 gives -3.
    return expected.minimum + hosted->getValue() * (expected.maximum - expected.minimum);
}

void HostedEditorWindow::setParameter(const char* id, float value)
{
    const auto& expected = expectedParameter(id);
    if (auto* hosted = BuiltPlugin::findParameter(*instance, expected))
        hosted->setValueNotifyingHost(expected.normalised(value));
}

float HostedEditorWindow::gainDbAt(double frequency)
{
    // Half a second of a sine at amplitude 0.1; only the second half's RMS is compared, which
    // skips the filters' settling.
    const auto length = static_cast<int>(sampleRate * 0.5);
    juce::AudioBuffer<float> audio(2, length);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < length; ++i)
            audio.setSample(ch, i,
                            0.1f * static_cast<float>(std::sin(2.0 * juce::MathConstants<double>::pi *
                                                               frequency * i / sampleRate)));
    const auto inputRms = audio.getRMSLevel(0, length / 2, length / 2);
    // The callback pumps the message loop for 1 ms, so editor-driven state changes reach the
    // plug-in during processing.
    HostedAudio::process(*instance, audio, blockSize, [](int) { pump(1); });
    // A silent output is floored at -200 dB rather than negative infinity.
    return juce::Decibels::gainToDecibels(audio.getRMSLevel(0, length / 2, length / 2) / inputRms, -200.0f);
}

juce::Image HostedEditorWindow::screenshot(juce::Rectangle<int> area, const juce::String& name)
{
    // The image is created cleared, so a failed display open or grab returns a black picture of
    // the asked size.
    juce::Image image(juce::Image::RGB, area.getWidth(), area.getHeight(), true);
    auto* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return image;

    if (auto* shot = XGetImage(display, DefaultRootWindow(display), area.getX(), area.getY(),
                               static_cast<unsigned>(area.getWidth()),
                               static_cast<unsigned>(area.getHeight()), AllPlanes, ZPixmap))
    {
        for (int y = 0; y < area.getHeight(); ++y)
            for (int x = 0; x < area.getWidth(); ++x)
            {
                // Reads red, green and blue from bits 16, 8 and 0 of each X pixel, the layout of a
                // 24-bit TrueColor visual.
                const auto pixel = XGetPixel(shot, x, y);
                image.setPixelAt(x, y,
                                 juce::Colour(static_cast<juce::uint8>((pixel >> 16) & 0xff),
                                              static_cast<juce::uint8>((pixel >> 8) & 0xff),
                                              static_cast<juce::uint8>(pixel & 0xff)));
            }
        XDestroyImage(shot);
    }
    XCloseDisplay(display);

    // Every shot is also written as a PNG under its name, replacing an earlier one of the same
    // name.
    const juce::File folder(ZELK_WINDOW_SHOTS);
    if (folder.createDirectory().wasOk())
    {
        const auto file = folder.getChildFile(name + ".png");
        file.deleteFile();
        juce::FileOutputStream out(file);
        juce::PNGImageFormat().writeImageToStream(image, out);
    }
    return image;
}

float HostedEditorWindow::meanBrightness(const juce::Image& image, juce::Rectangle<int> area)
{
    double sum = 0.0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            sum += image.getPixelAt(x, y).getBrightness();
    // The divisor is at least one, so an empty area gives 0 rather than dividing by zero.
    return static_cast<float>(sum / juce::jmax(1, area.getWidth() * area.getHeight()));
}

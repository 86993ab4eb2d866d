#include "tests/window/HostedEditorWindow.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cmath>
#include <map>
#include <optional>
#include <vector>

// The LV2's window as an LV2 host embeds it (JUCE's LV2 host: an X11 UI in its own window, with
// instance access, the host's port writes and touch): what the user does in the window reaches the
// host's control ports, and the window tells GTK and Qt hosts the sizes it takes.
namespace
{
constexpr const char* lowPass = "kx_zelk_eq_lpf_sldr";
constexpr const char* highPass = "kx_zelk_eq_hpf_sldr";
constexpr const char* bypass = "kx_zelk_bypass_btn";
constexpr const char* output = "kx_zelk_output_sldr";
constexpr const char* oversampling = "kx_vorn_os_btn";
constexpr const char* eqMult = "kx_zelk_eq_gainx_sldr";

juce::File presetsFolder()
{
    return juce::File::getSpecialLocation(juce::File::userHomeDirectory)
        .getChildFile("Documents/Korvin Tessel/Zelk Qir EQ/Presets");
}

// A preset file holding the given values and, the plug-in fills in, the defaults for the rest.
bool writePreset(const juce::String& name, const std::map<juce::String, float>& values)
{
    juce::XmlElement root("Zelk");
    for (const auto& [id, value] : values)
    {
        auto* child = root.createNewChildElement("PARAM");
        child->setAttribute("id", id);
        child->setAttribute("value", static_cast<double>(value));
    }
    const auto text = root.toString(juce::XmlElement::TextFormat().singleLine());

    juce::MemoryOutputStream block;
    block.write("VC2!", 4);
    block.writeInt(static_cast<int>(text.getNumBytesAsUTF8()));
    block.write(text.toRawUTF8(), text.getNumBytesAsUTF8());
    block.writeByte(0);
    const auto file = presetsFolder().getChildFile(name + ".ZelkPreset");
    return presetsFolder().createDirectory() && file.replaceWithData(block.getData(), block.getDataSize());
}

struct SizeHints
{
    bool hasLeast;
    juce::Point<int> base;
    juce::Point<int> size;
    Window window;
};

// The size hints of every window on the display that names a base size, with the window's size.
std::vector<SizeHints> windowsWithBaseSize()
{
    std::vector<SizeHints> found;
    auto* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return found;

    std::vector<Window> pending{DefaultRootWindow(display)};
    while (!pending.empty())
    {
        const auto window = pending.back();
        pending.pop_back();

        XSizeHints hints{};
        long supplied = 0;
        XWindowAttributes attributes{};
        if (XGetWMNormalHints(display, window, &hints, &supplied) != 0 && (hints.flags & PBaseSize) != 0 &&
            XGetWindowAttributes(display, window, &attributes) != 0)
            found.push_back({(hints.flags & PMinSize) != 0,
                             {hints.base_width, hints.base_height},
                             {attributes.width, attributes.height},
                             window});

        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(display, window, &root, &parent, &children, &count) != 0 && children != nullptr)
        {
            pending.insert(pending.end(), children, children + count);
            XFree(children);
        }
    }
    XCloseDisplay(display);
    return found;
}

// The plug-in's window: the one window that names a base size (the framework's windows name none).
std::optional<SizeHints> pluginWindowHints()
{
    const auto found = windowsWithBaseSize();
    if (found.size() != 1)
        return std::nullopt;
    return found.front();
}

class Lv2Window : public HostedEditorWindow
{
protected:
    Lv2Window() : HostedEditorWindow(BuiltPlugin::Format::lv2) {}

    juce::AudioProcessorParameter& hosted(const char* id) const
    {
        return *BuiltPlugin::findParameter(*instance, expectedParameter(id));
    }
};

// Records the touch gestures a host sees on one of its parameters.
class GestureLog : public juce::AudioProcessorParameter::Listener
{
public:
    void parameterValueChanged(int, float) override {}
    void parameterGestureChanged(int, bool starting) override { gestures.push_back(starting); }

    std::vector<bool> gestures;
};
} // namespace

// A step clicked in the window, a preset loaded with the next-preset button and the A/B switch:
// each reaches the host's ports, which its controls, automation and project read.
TEST_F(Lv2Window, StepsPresetsAndABInTheWindowReachTheHostsPorts)
{
    // The top-left tile of the low-pass keys is 15 kHz.
    click(screenPointOf(PanelLayout::kLowPassSelector, 0.2f, 0.25f));
    EXPECT_TRUE(waitForHost([this] { return parameter(lowPass) == 3.0f; })) << parameter(lowPass);

    // A: the 15 kHz low-pass. B, a copy of it, gets 800 Hz; back on A the host is told 15 kHz again.
    click(screenPointOf(PanelLayout::kAbButton));
    pump(200);
    click(screenPointOf(PanelLayout::kLowPassSelector, 0.75f, 0.75f));
    EXPECT_TRUE(waitForHost([this] { return parameter(lowPass) == 0.0f; })) << parameter(lowPass);
    click(screenPointOf(PanelLayout::kAbButton));
    EXPECT_TRUE(waitForHost([this] { return parameter(lowPass) == 3.0f; })) << parameter(lowPass);

    // The next-preset button, right of the list, loads "Bright" (the only preset after Default).
    ASSERT_TRUE(writePreset("Bright", {{lowPass, 1.0f}, {highPass, 3.0f}, {output, -4.5f}}));
    closeEditor();
    instance.reset();
    juce::String error;
    instance = BuiltPlugin::instantiate(format, sampleRate, blockSize, error);
    ASSERT_NE(instance, nullptr) << error;
    instance->prepareToPlay(sampleRate, blockSize);
    openEditor();
    click(screenPointOf(PanelLayout::kPresetPanel, (450.0f - 97.0f + 11.0f) / 450.0f, 0.5f));
    EXPECT_TRUE(waitForHost(
        [this]
        {
            return parameter(lowPass) == 1.0f && parameter(highPass) == 3.0f &&
                   std::abs(parameter(output) + 4.5f) < 0.001f;
        }))
        << parameter(lowPass) << " " << parameter(highPass) << " " << parameter(output);
    presetsFolder().getChildFile("Bright.ZelkPreset").deleteFile();
}

// A knob dragged in the window is one touch gesture in the host, around the values it writes.
TEST_F(Lv2Window, AKnobDragIsOneTouchGestureInTheHost)
{
    GestureLog log;
    hosted(output).addListener(&log);
    const auto knob = screenPointOf(PanelLayout::kOutputKnob, 0.5f, 0.4f);
    drag(knob, knob + juce::Point<int>(0, -60));
    EXPECT_TRUE(waitForHost([this] { return parameter(output) > 0.5f; })) << parameter(output);
    EXPECT_TRUE(waitForHost([&log] { return log.gestures.size() >= 2; }));
    hosted(output).removeListener(&log);

    EXPECT_EQ(log.gestures, (std::vector<bool>{true, false}));
}

// IN in the window and the host's bypass (the LV2 "enabled" port) are one switch, as in VST3: each
// follows the other, and IN stays in while the host leaves its port alone.
TEST_F(Lv2Window, InAndTheHostsBypassAreOneSwitch)
{
    auto* hostBypass = instance->getBypassParameter();
    ASSERT_NE(hostBypass, nullptr);

    click(screenPointOf(PanelLayout::kInButton));
    EXPECT_TRUE(waitForHost([&] { return parameter(bypass) == 1.0f && hostBypass->getValue() == 1.0f; }))
        << parameter(bypass) << " " << hostBypass->getValue();
    // Blocks go on with the host's port as the window left it: IN stays in.
    EXPECT_FALSE(waitForHost([this] { return parameter(bypass) != 1.0f; }, 500));

    hostBypass->setValueNotifyingHost(0.0f);
    EXPECT_TRUE(waitForHost([this] { return parameter(bypass) == 0.0f; })) << parameter(bypass);
    hostBypass->setValueNotifyingHost(1.0f);
    EXPECT_TRUE(waitForHost([this] { return parameter(bypass) == 1.0f; })) << parameter(bypass);
}

// GTK and Qt hosts read the size the window wants from its size hints' base size: the size it last
// asked for (when it opened, by its corner), not the size a host gave it, so that a host that grew
// the window may shrink it back. No least size: GTK hosts would then never grow the window when it
// asks (suil's GTK 2 embedding fixes its size request at the least size once the window shows).
TEST_F(Lv2Window, TellsEmbeddingHostsTheSizeItLastAskedFor)
{
    const auto expectHints = [](juce::Point<int> size, juce::Point<int> base)
    {
        const auto hints = pluginWindowHints();
        ASSERT_TRUE(hints.has_value()) << "no single plug-in window with a base size";
        EXPECT_FALSE(hints->hasLeast);
        EXPECT_EQ(hints->size, size);
        EXPECT_EQ(hints->base, base);
    };

    expectHints({265, 686}, {265, 686});
    setHostSize(520, 914);
    expectHints({520, 914}, {265, 686});

    // The corner at the panel's bottom right, centred in the host's wider area.
    setHostSize(265, 686);
    const auto corner = editorScreenBounds().getBottomRight() - juce::Point<int>(3, 3);
    drag(corner, corner + juce::Point<int>(60, 155));
    // The host follows the drag's sizes one after the other; the window takes the last one with it.
    const auto editorSize = [this] {
        return juce::Point<int>{editorScreenBounds().getWidth(), editorScreenBounds().getHeight()};
    };
    waitForHost([&] { return pluginWindowHints().has_value() && pluginWindowHints()->size == editorSize(); });
    const auto asked = editorSize();
    ASSERT_GT(asked.x, 300);
    expectHints(asked, asked);
}

namespace
{
// The X server fills the window with its background, as it does where the window appears or grows
// before the window paints, and sends no exposure: the plug-in does not paint over it.
void clearToBackground(Window window)
{
    if (auto* display = XOpenDisplay(nullptr))
    {
        XClearArea(display, window, 0, 0, 0, 0, False);
        XSync(display, False);
        XCloseDisplay(display);
    }
}
} // namespace

// Before its first paint, and where a resize exposes it before it is painted, the window shows one
// dark colour (the panel's surround), not white or whatever lay beneath.
TEST_F(Lv2Window, ShowsTheSurroundWhereItHasNotPainted)
{
    const auto hints = pluginWindowHints();
    ASSERT_TRUE(hints.has_value());
    clearToBackground(hints->window);
    const auto background = screenshot(editorScreenBounds(), "lv2-background");

    float darkest = 1.0f;
    float brightest = 0.0f;
    for (int y = 0; y < background.getHeight(); y += 7)
        for (int x = 0; x < background.getWidth(); x += 7)
        {
            const auto brightness = background.getPixelAt(x, y).getBrightness();
            darkest = std::min(darkest, brightness);
            brightest = std::max(brightest, brightness);
        }
    EXPECT_LT(brightest - darkest, 0.01f) << "not one colour";
    EXPECT_LT(brightest, 0.35f) << "not dark";
}

class Lv2WindowOfAStartUpPreset : public Lv2Window
{
protected:
    // The user's Default preset, which a new instance starts with, holds other values than the
    // bundle's defaults, which the host starts from.
    void SetUp() override
    {
        ASSERT_TRUE(writePreset("Default", saved));
        Lv2Window::SetUp();
    }

    void TearDown() override
    {
        Lv2Window::TearDown();
        presetsFolder().getChildFile("Default.ZelkPreset").deleteFile();
    }

    const std::map<juce::String, float> saved{
        {lowPass, 1.0f}, {highPass, 2.0f}, {oversampling, 0.0f}, {eqMult, 1.0f}, {output, -4.5f}};
};

// Opening the window tells the host every value the instance holds that the host's ports do not.
TEST_F(Lv2WindowOfAStartUpPreset, TellsTheHostTheValuesTheInstanceStartedWith)
{
    const auto learned = [this]
    {
        for (const auto& expected : expectedParameters)
        {
            const auto it = saved.find(expected.id);
            const auto value = it != saved.end() ? it->second : expected.defaultValue;
            if (std::abs(parameter(expected.id) - value) > 0.001f)
                return false;
        }
        return true;
    };
    EXPECT_TRUE(waitForHost(learned)) << parameter(lowPass) << " " << parameter(oversampling);
}

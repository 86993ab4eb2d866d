#pragma once

#include "editor/PresetDialogs.h"
#include "editor/PresetManagerGui.h"
#include "processor/GlobalKeys.h"
#include "processor/PluginProcessor.h"
#include "tests/editor/SystemMessageQueue.h"
#include "tests/presets/PresetTestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

// Reaches the panel's children as a user would find them in the window.
class PresetManagerGuiTestAccess
{
public:
    static juce::ComboBox& box(PresetManagerGui& panel) { return panel.presetBox; }
    static juce::Button& save(PresetManagerGui& panel) { return panel.saveButton; }
    static juce::Button& saveAs(PresetManagerGui& panel) { return panel.saveAsButton; }
    static juce::Button& previous(PresetManagerGui& panel) { return panel.previousButton; }
    static juce::Button& next(PresetManagerGui& panel) { return panel.nextButton; }
    static ComboBoxLAF& comboLAF(PresetManagerGui& panel) { return panel.comboLAF; }
    static const juce::StringArray& presetPaths(PresetManagerGui& panel) { return panel.presetPaths; }
};

namespace paneltest
{
// Delivers the posted messages and timer ticks for a while.
inline void pumpMessages(int milliseconds = 60)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;
    while (juce::Time::getMillisecondCounterHiRes() < end)
        if (!juce::dispatchNextMessageOnSystemQueue(true))
            juce::Thread::sleep(1);
}

// What the panel asked of its dialogs.
struct DialogLog
{
    struct SaveRequest
    {
        juce::String title;
        juce::File startFolder;
        juce::String filePattern;
        PresetDialogs::SaveCallback onClosed;
    };

    std::vector<SaveRequest> saveRequests;
    std::vector<std::pair<juce::String, juce::String>> errors;
};

class StubDialogs : public PresetDialogs
{
public:
    explicit StubDialogs(std::shared_ptr<DialogLog> logToUse) : log(std::move(logToUse)) {}

    void chooseSaveFile(const juce::String& title, const juce::File& startFolder,
                        const juce::String& filePattern, SaveCallback onClosed) override
    {
        log->saveRequests.push_back({title, startFolder, filePattern, std::move(onClosed)});
    }

    void showError(const juce::String& title, const juce::String& message) override
    {
        log->errors.emplace_back(title, message);
    }

private:
    std::shared_ptr<DialogLog> log;
};

// Panels made while this lives get stand-in dialogs that answer when the test says so, even after
// the panel is gone.
class ScopedStubDialogs
{
public:
    ScopedStubDialogs()
    {
        PresetDialogs::setFactory([sharedLog = log] { return std::make_unique<StubDialogs>(sharedLog); });
    }
    ~ScopedStubDialogs() { PresetDialogs::setFactory({}); }

    DialogLog& get() { return *log; }

    // Closes the last save dialog with the given file (an invalid File cancels).
    void answerSave(const juce::File& chosen)
    {
        auto request = std::move(log->saveRequests.back());
        log->saveRequests.pop_back();
        request.onClosed(chosen);
    }

private:
    std::shared_ptr<DialogLog> log = std::make_shared<DialogLog>();
};

inline float outputOf(PluginProcessor& processor)
{
    return processor.valueTreeState.getRawParameterValue(kOutputId)->load();
}

inline void setOutput(PluginProcessor& processor, float decibels)
{
    auto* parameter = processor.valueTreeState.getParameter(kOutputId);
    parameter->setValueNotifyingHost(parameter->convertTo0to1(decibels));
}

// Draws one item of the open list, as the pop-up does when the user opens it.
inline void drawOpenListItem(PresetManagerGui& panel)
{
    juce::Image image(juce::Image::ARGB, 100, 20, true);
    juce::Graphics g(image);
    PresetManagerGuiTestAccess::comboLAF(panel).drawPopupMenuItem(g, {0, 0, 100, 20}, false, true, false,
                                                                  false, false, "Bass", {}, nullptr, nullptr);
}

// JUCE installs an X error handler only in a standalone application, and a plug-in's host has its
// own; a test program has neither, so Xlib's default handler would end it at the first harmless
// error (a bare X server without a window manager lacks atoms that JUCE's windows set). Errors are
// ignored as JUCE ignores them. False when there is no X library.
inline bool ignoreXErrors()
{
    using ErrorHandler = int (*)(void*, void*);
    using SetErrorHandler = ErrorHandler (*)(ErrorHandler);

    static juce::DynamicLibrary x11("libX11.so.6");
    const auto setErrorHandler = reinterpret_cast<SetErrorHandler>(x11.getFunction("XSetErrorHandler"));
    if (setErrorHandler == nullptr)
        return false;

    setErrorHandler([](void*, void*) { return 0; });
    return true;
}

// A virtual X server of the test's own, so that no other test moves the pointer under its feet.
// DISPLAY points at it for the rest of the process: JUCE connects at the first window it opens and
// stays connected until the program ends, so the server ends itself when its last client goes
// (-terminate) rather than being killed under JUCE's feet. Empty name when none could be started.
class PrivateDisplay
{
public:
    PrivateDisplay()
    {
        for (int number = 90 + juce::Random::getSystemRandom().nextInt(400); number < 1000; number += 7)
        {
            const juce::File socket("/tmp/.X11-unix/X" + juce::String(number));
            if (socket.exists() || juce::File("/tmp/.X" + juce::String(number) + "-lock").exists())
                continue;

            juce::ChildProcess server;
            if (!server.start(juce::StringArray{"Xvfb", ":" + juce::String(number), "-screen", "0",
                                                "1280x1024x24", "-nolisten", "tcp", "-terminate"},
                              0))
                return;

            for (int wait = 0; wait < 100 && server.isRunning() && !socket.exists(); ++wait)
                juce::Thread::sleep(50);
            if (server.isRunning() && socket.exists())
            {
                previousDisplay = juce::SystemStats::getEnvironmentVariable("DISPLAY", {});
                name = ":" + juce::String(number);
                setenv("DISPLAY", name.toRawUTF8(), 1);
                return;
            }
            server.kill();
        }
    }

    // Puts DISPLAY back, then opens and closes a connection of its own: when JUCE never connected,
    // that is the server's last client, and the server ends.
    ~PrivateDisplay()
    {
        if (name.isEmpty())
            return;
        if (previousDisplay.isEmpty())
            unsetenv("DISPLAY");
        else
            setenv("DISPLAY", previousDisplay.toRawUTF8(), 1);

        using OpenDisplay = void* (*)(const char*);
        using CloseDisplay = int (*)(void*);
        juce::DynamicLibrary x11("libX11.so.6");
        const auto openDisplay = reinterpret_cast<OpenDisplay>(x11.getFunction("XOpenDisplay"));
        const auto closeDisplay = reinterpret_cast<CloseDisplay>(x11.getFunction("XCloseDisplay"));
        if (openDisplay == nullptr || closeDisplay == nullptr)
            return;
        if (auto* display = openDisplay(name.toRawUTF8()))
            closeDisplay(display);
    }

    const juce::String& getName() const { return name; }

private:
    juce::String name;
    juce::String previousDisplay;
};

// Whether a window of that title is on the display that DISPLAY names.
inline bool windowIsOnDisplay(const juce::String& title)
{
    juce::ChildProcess search;
    if (!search.start(juce::StringArray{"xdotool", "search", "--name", "^" + title + "$"}))
        return false;
    const auto found = search.readAllProcessOutput().trim();
    return found.isNotEmpty() && found.containsOnly("0123456789\n");
}

inline bool isInstalled(const juce::String& program)
{
    for (const auto& folder : juce::StringArray::fromTokens(
             juce::SystemStats::getEnvironmentVariable("PATH", "/usr/bin:/bin"), ":", {}))
        if (juce::File::isAbsolutePath(folder) && juce::File(folder).getChildFile(program).existsAsFile())
            return true;
    return false;
}

// A real click of the display's pointer at a point of the screen (XTest, through xdotool), as a
// user's hand would make it. False when xdotool could not be run.
inline bool clickOnScreen(juce::Point<int> where)
{
    juce::ChildProcess xdotool;
    if (!xdotool.start(juce::StringArray{"xdotool", "mousemove", juce::String(where.x), juce::String(where.y),
                                         "sleep", "0.1", "click", "1"}))
        return false;
    const bool finished = xdotool.waitForProcessToFinish(5000);
    pumpMessages(400);
    return finished && xdotool.getExitCode() == 0;
}

inline void click(juce::Button& button)
{
    button.triggerClick();
    pumpMessages();
}

// The action the open list runs when the user picks the item with this id.
inline std::function<void()> actionOfItem(juce::ComboBox& box, int itemId)
{
    for (juce::PopupMenu::MenuItemIterator it(*box.getRootMenu(), false); it.next();)
        if (it.getItem().itemID == itemId)
            return it.getItem().action;
    return {};
}
} // namespace paneltest

#pragma once

#include "editor/PresetDialogs.h"
#include "editor/PresetManagerGui.h"
#include "processor/GlobalKeys.h"
#include "processor/PluginProcessor.h"
#include "tests/presets/PresetTestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace juce
{
// JUCE's own Linux message dispatch (juce_linux_Messaging.cpp). The plug-in code is built without
// modal loops, so runDispatchLoopUntil is not there to pump the queue in a test.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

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

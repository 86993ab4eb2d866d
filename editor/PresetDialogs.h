#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The preset panel's two dialogs: the Save As file dialog (JUCE's file chooser, which on Linux is
// the desktop's own dialog when one is installed) and the error message. Both are asynchronous and
// both belong to this object: destroying it (the plug-in window closes) takes down whatever is
// still open, and no result arrives afterwards. Tests install a factory that hands the panel a
// stand-in, so every branch runs without a window or a user.
class PresetDialogs
{
public:
    // Gets the chosen file, or an invalid File when the dialog was cancelled.
    using SaveCallback = std::function<void(const juce::File& chosen)>;
    using Factory = std::function<std::unique_ptr<PresetDialogs>()>;

    PresetDialogs();
    virtual ~PresetDialogs();

    // Replaces any save dialog still open. Message thread.
    virtual void chooseSaveFile(const juce::String& title, const juce::File& startFolder,
                                const juce::String& filePattern, SaveCallback onClosed);

    // A warning with one button. Message thread.
    virtual void showError(const juce::String& title, const juce::String& message);
    // Whether such a warning is up, and takes it down without calling back. Message thread.
    bool isShowingError() const;
    void closeError();

    // JUCE's dialogs, or what the installed factory makes.
    static std::unique_ptr<PresetDialogs> create();
    // An empty factory restores JUCE's dialogs.
    static void setFactory(Factory factory);

    // saveMode | canSelectFiles | warnAboutOverwriting
    static constexpr int saveDialogFlags = juce::FileBrowserComponent::saveMode |
                                           juce::FileBrowserComponent::canSelectFiles |
                                           juce::FileBrowserComponent::warnAboutOverwriting;

private:
    std::unique_ptr<juce::FileChooser> fileChooser;
    std::unique_ptr<juce::AlertWindow> alert;
    // Lets a callback that JUCE runs after this object is gone see that it is gone.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PresetDialogs)
};

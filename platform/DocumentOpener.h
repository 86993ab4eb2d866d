#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// Opens a document with the desktop's default application and shows the editor's short warnings.
// The editor reaches both through DocumentOpener::get(), which tests point at an object of their
// own so that nothing real opens and nothing modal appears.
namespace platform
{
class DocumentOpener : private juce::Timer
{
public:
    using FailureCallback = std::function<void()>;

    DocumentOpener();
    ~DocumentOpener() override;

    // Starts the default application for the file. Linux runs xdg-open with the path as one element
    // of its argument list and no shell between, so no character of a folder name is ever taken as
    // a command; Windows asks the shell for the file type's default application. False when no
    // process could be started. Otherwise `onFailure` runs later, on the message thread, when the
    // launcher ends with an error within a few seconds: xdg-open is not installed, or nothing on
    // the machine opens this kind of file. Message thread.
    virtual bool openDocument(const juce::File& document, FailureCallback onFailure = {});

    // A small asynchronous dialog with the title and the message, `width` pixels wide; returns at
    // once. The dialog deletes itself when the user closes it; the caller may close it sooner by
    // deleting what this returns (nullptr when no dialog was shown), through a SafePointer.
    virtual juce::Component* showWarning(const juce::String& title, const juce::String& message,
                                         int width = 300);

    // The opener in use: the override a test set, else one that does the real thing.
    static DocumentOpener& get();
    // nullptr goes back to the real opener. The caller keeps the override alive while it is set.
    static void setOverride(DocumentOpener* opener);

private:
    // A started launcher, kept until it ends so that it is reaped rather than left a zombie.
    struct Launch
    {
        std::unique_ptr<juce::ChildProcess> process;
        FailureCallback onFailure;
        juce::uint32 watchUntilMs = 0;
    };

    void timerCallback() override;

    std::mutex launchesMutex;
    std::vector<Launch> launches;

    JUCE_DECLARE_NON_COPYABLE(DocumentOpener)
};
} // namespace platform

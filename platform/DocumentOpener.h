#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <mutex>
#include <vector>

// Opens a document with the desktop's default application and shows the editor's short warnings.
// The editor reaches both through DocumentOpener::get(), which tests point at an object of their
// own so that nothing real opens and nothing modal appears.
namespace platform
{
class DocumentOpener
{
public:
    virtual ~DocumentOpener();

    // Starts the default application for the file. Linux runs xdg-open with the path as one element
    // of its argument list and no shell between, so no character of a folder name is ever taken as
    // a command; Windows asks the shell for the file type's default application. False when no
    // process could be started.
    virtual bool openDocument(const juce::File& document);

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
    // Started viewers, kept until they end so that each is reaped rather than left a zombie.
    std::mutex processesMutex;
    std::vector<std::unique_ptr<juce::ChildProcess>> processes;
};
} // namespace platform

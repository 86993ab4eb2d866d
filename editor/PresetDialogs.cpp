/*
 * Owns at most one file chooser and one alert window at a time, each replaced by the next request,
 * and guards their asynchronous callbacks with a weak pointer to the shared flag held as a member.
 * A static factory, read and written under a mutex, decides what create returns, falling back to
 * the plain JUCE-backed object.
 */
#include "editor/PresetDialogs.h"

#include <mutex>

namespace
{
std::mutex factoryMutex;
PresetDialogs::Factory installedFactory;
} // namespace

PresetDialogs::PresetDialogs() = default;

PresetDialogs::~PresetDialogs()
{
    *alive = false;

    // Deleting an open chooser or alert closes it without calling back.
    fileChooser.reset();
    alert.reset();
}

void PresetDialogs::chooseSaveFile(const juce::String& title, const juce::File& startFolder,
                                   const juce::String& filePattern, SaveCallback onClosed)
{
    // Assigning destroys any previous chooser, which closes its dialog without calling back, so
    // only the latest request reports a result.
    fileChooser = std::make_unique<juce::FileChooser>(title, startFolder, filePattern);

    const std::weak_ptr<bool> stillAlive = alive;
    fileChooser->launchAsync(saveDialogFlags,
                             [stillAlive, onClosed = std::move(onClosed)](const juce::FileChooser& chooser)
                             {
                                 // Expired means the owner is gone; an empty callback means the
                                 // caller wants no result.
                                 if (stillAlive.expired() || onClosed == nullptr)
                                     return;

                                 const auto results = chooser.getResults();
                                 // A cancelled dialog yields no results or an empty path, and
                                 // either reaches the caller as a default File.
                                 if (results.isEmpty() || results.getReference(0).getFullPathName().isEmpty())
                                     onClosed({});
                                 else
                                     onClosed(results.getReference(0));
                             });
}

void PresetDialogs::showError(const juce::String& title, const juce::String& message)
{
    // Owned here rather than left to delete itself: a message still open when the plug-in is
    // closed (and perhaps unloaded) must go with it.
    alert = std::make_unique<juce::AlertWindow>(title, message, juce::MessageBoxIconType::WarningIcon);
    alert->addButton(TRANS("OK"), 0, juce::KeyPress(juce::KeyPress::returnKey),
                     juce::KeyPress(juce::KeyPress::escapeKey));

    const std::weak_ptr<bool> stillAlive = alive;
    // The raw pointer identifies this particular alert: if a later showError has replaced it,
    // alert no longer equals shown and the stale callback leaves the new window alone.
    auto* shown = alert.get();
    alert->enterModalState(true,
                           juce::ModalCallbackFunction::create(
                               [this, stillAlive, shown](int)
                               {
                                   // Dismissed: hidden now, deleted with the next message or
                                   // with this object, never from inside its own callback.
                                   if (!stillAlive.expired() && alert.get() == shown)
                                       shown->setVisible(false);
                               }),
                           false);
}

bool PresetDialogs::isShowingError() const
{
    // Dismissal only hides the window, so a non-null alert is not enough; it must also be visible.
    return alert != nullptr && alert->isVisible();
}

void PresetDialogs::closeError()
{
    alert.reset();
}

std::unique_ptr<PresetDialogs> PresetDialogs::create()
{
    // The factory is copied under the lock and called outside it, so a factory that itself calls
    // create or setFactory cannot deadlock on the non-recursive mutex.
    Factory factory;
    {
        const std::lock_guard<std::mutex> lock(factoryMutex);
        factory = installedFactory;
    }

    // A factory that returns null falls through to the default dialogs, as an empty factory does.
    if (factory != nullptr)
        if (auto dialogs = factory())
            return dialogs;

    return std::make_unique<PresetDialogs>();
}

void PresetDialogs::setFactory(Factory factory)
{
    const std::lock_guard<std::mutex> lock(factoryMutex);
    installedFactory = std::move(factory);
}

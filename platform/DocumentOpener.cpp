#include "platform/DocumentOpener.h"

#include <atomic>

namespace platform
{
namespace
{
std::atomic<DocumentOpener*> overrideOpener{nullptr};

constexpr juce::uint32 warningBackground = 0xff555555;
constexpr juce::uint32 warningText = 0xfff5f5f5;
constexpr int warningHeight = 200;

constexpr int watchIntervalMs = 100;
constexpr int reapIntervalMs = 1000;
// A launcher that still runs after this long has handed the document over: xdg-open runs some
// viewers in its own process until the user closes them, and how that ends is no launch failure.
constexpr juce::uint32 launchWatchMs = 10000;

bool hasPassed(juce::uint32 deadlineMs, juce::uint32 nowMs)
{
    return static_cast<juce::int32>(nowMs - deadlineMs) > 0;
}
} // namespace

DocumentOpener::DocumentOpener() = default;

DocumentOpener::~DocumentOpener()
{
    stopTimer();
}

bool DocumentOpener::openDocument(const juce::File& document, FailureCallback onFailure)
{
#if JUCE_WINDOWS
    // The shell answers at once whether the file type has an application.
    juce::ignoreUnused(onFailure);
    return document.startAsProcess();
#else
    auto process = std::make_unique<juce::ChildProcess>();
    const juce::StringArray arguments{"xdg-open", document.getFullPathName()};
    // A missing xdg-open still starts: the child fails to run it and ends with an error.
    if (!process->start(arguments, 0))
        return false;

    const std::lock_guard<std::mutex> lock(launchesMutex);
    launches.push_back(
        {std::move(process), std::move(onFailure), juce::Time::getMillisecondCounter() + launchWatchMs});
    startTimer(watchIntervalMs);
    return true;
#endif
}

void DocumentOpener::timerCallback()
{
    std::vector<FailureCallback> failures;
    {
        const std::lock_guard<std::mutex> lock(launchesMutex);
        const auto now = juce::Time::getMillisecondCounter();
        bool watching = false;
        for (auto launch = launches.begin(); launch != launches.end();)
        {
            auto& process = *launch->process;
            // isRunning() reaps an ended launcher; its exit code is read at once, since a second
            // look would find no child and read 0.
            if (!process.isRunning())
            {
                if (process.getExitCode() != 0 && launch->onFailure != nullptr)
                    failures.push_back(std::move(launch->onFailure));
                launch = launches.erase(launch);
                continue;
            }

            if (hasPassed(launch->watchUntilMs, now))
                launch->onFailure = nullptr;
            watching = watching || launch->onFailure != nullptr;
            ++launch;
        }

        if (launches.empty())
            stopTimer();
        else
            startTimer(watching ? watchIntervalMs : reapIntervalMs);
    }

    for (const auto& failure : failures)
        failure();
}

juce::Component* DocumentOpener::showWarning(const juce::String& title, const juce::String& message,
                                             int width)
{
    auto label = std::make_unique<juce::Label>();
    label->setText(message, juce::dontSendNotification);
    label->setJustificationType(juce::Justification::centred);
    label->setColour(juce::Label::textColourId, juce::Colour(warningText));
    label->setSize(width, warningHeight);

    juce::DialogWindow::LaunchOptions options;
    options.content.setOwned(label.release());
    options.dialogTitle = title;
    options.dialogBackgroundColour = juce::Colour(warningBackground);
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = true;
    options.useBottomRightCornerResizer = false;
    options.componentToCentreAround = nullptr;
    return options.launchAsync();
}

DocumentOpener& DocumentOpener::get()
{
    if (auto* opener = overrideOpener.load())
        return *opener;

    static DocumentOpener realOpener;
    return realOpener;
}

void DocumentOpener::setOverride(DocumentOpener* opener)
{
    overrideOpener.store(opener);
}
} // namespace platform

#include "platform/DocumentOpener.h"

#include <algorithm>
#include <atomic>

namespace platform
{
namespace
{
std::atomic<DocumentOpener*> overrideOpener{nullptr};

constexpr juce::uint32 warningBackground = 0xff555555;
constexpr juce::uint32 warningText = 0xfff5f5f5;
constexpr int warningHeight = 200;
} // namespace

DocumentOpener::~DocumentOpener() = default;

bool DocumentOpener::openDocument(const juce::File& document)
{
#if JUCE_WINDOWS
    return document.startAsProcess();
#else
    const std::lock_guard<std::mutex> lock(processesMutex);
    // isRunning() reaps a viewer launcher that has ended.
    processes.erase(std::remove_if(processes.begin(), processes.end(),
                                   [](const auto& process) { return !process->isRunning(); }),
                    processes.end());

    auto process = std::make_unique<juce::ChildProcess>();
    const juce::StringArray arguments{"xdg-open", document.getFullPathName()};
    if (!process->start(arguments, 0))
        return false;

    processes.push_back(std::move(process));
    return true;
#endif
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

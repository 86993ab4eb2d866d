/*
 * Finds the folder the preset store lives under: a test override when one is set, else on Linux
 * and BSD the XDG documents folder read from the user's user-dirs.dirs file, else JUCE's common
 * documents folder. The override is read and written under one mutex, so setting it on one thread
 * while another asks for the folder does not race.
 */
#include "platform/DocumentsFolder.h"

#include <mutex>

namespace platform
{
namespace
{
std::mutex overrideMutex;
juce::File overrideFolder;

#if JUCE_LINUX || JUCE_BSD
// JUCE's Linux common documents folder is /opt, which users cannot write, so the
// store goes to the user's own documents folder as the XDG user-dirs rules name it.
juce::File xdgDocumentsFolder()
{
    const auto home = juce::SystemStats::getEnvironmentVariable("HOME", {});
    // Without an absolute HOME an invalid File comes back, so callers store nothing.
    if (home.isEmpty() || !juce::File::isAbsolutePath(home))
        return {};

    auto configHome = juce::SystemStats::getEnvironmentVariable("XDG_CONFIG_HOME", {});
    if (configHome.isEmpty() || !juce::File::isAbsolutePath(configHome))
        configHome = home + "/.config";

    juce::StringArray lines;
    juce::File(configHome).getChildFile("user-dirs.dirs").readLines(lines);

    for (const auto& rawLine : lines)
    {
        const auto line = rawLine.trim();
        if (!line.startsWith("XDG_DOCUMENTS_DIR="))
            continue;

        auto value = line.fromFirstOccurrenceOf("=", false, false).trim().unquoted();
        // "$HOME/Docs" becomes home + "/Docs": substring(5) drops exactly the five characters of
        // "$HOME".
        if (value.startsWith("$HOME"))
            value = home + value.substring(5);
        // A relative path, the root or the home folder itself is refused, and the search goes on
        // with the next line.
        if (juce::File::isAbsolutePath(value) && value != "/" && value != home && value != home + "/")
            return juce::File(value);
    }

    // Used when no line of the file names an acceptable folder.
    return juce::File(home).getChildFile("Documents");
}
#endif
} // namespace

juce::File getCommonDocumentsFolder()
{
    {
        const std::lock_guard<std::mutex> lock(overrideMutex);
        // A default-constructed File means that no override is set.
        if (overrideFolder != juce::File())
            return overrideFolder;
    }

#if JUCE_LINUX || JUCE_BSD
    return xdgDocumentsFolder();
#else
    return juce::File::getSpecialLocation(juce::File::commonDocumentsDirectory);
#endif
}

void setCommonDocumentsFolderOverride(const juce::File& folder)
{
    const std::lock_guard<std::mutex> lock(overrideMutex);
    overrideFolder = folder;
}
} // namespace platform

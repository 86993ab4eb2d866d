#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>

// Puts a stand-in xdg-open first on PATH for its life: one that writes each argument it gets on a
// line of its own and ends with the given exit status. With `notInstalled` there is none, and PATH
// holds only an empty folder, so that no xdg-open of the machine is found either (nor any other
// program by its name alone).
class FakeXdgOpen
{
public:
    static constexpr int notInstalled = -1;

    explicit FakeXdgOpen(int exitStatus = 0)
        : folder(juce::File::getSpecialLocation(juce::File::userHomeDirectory)
                     .getNonexistentChildFile("fake-xdg-open", "")),
          oldPath(juce::SystemStats::getEnvironmentVariable("PATH", {}))
    {
        folder.createDirectory();
        if (exitStatus != notInstalled)
        {
            const auto script = folder.getChildFile("xdg-open");
            const auto record = arguments().getFullPathName();
            script.replaceWithText("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" +
                                       record + ".part\"\nmv \"" + record + ".part\" \"" + record +
                                       "\"\nexit " + juce::String(exitStatus) + "\n",
                                   false, false, "\n");
            script.setExecutePermission(true);
        }
        const auto path =
            exitStatus == notInstalled ? folder.getFullPathName() : folder.getFullPathName() + ":" + oldPath;
        setenv("PATH", path.toRawUTF8(), 1);
    }

    ~FakeXdgOpen()
    {
        setenv("PATH", oldPath.toRawUTF8(), 1);
        folder.deleteRecursively();
    }

    juce::File arguments() const { return folder.getChildFile("arguments.txt"); }

    juce::StringArray waitForArguments() const
    {
        for (int i = 0; i < 500 && !arguments().existsAsFile(); ++i)
            juce::Thread::sleep(10);
        juce::StringArray lines;
        arguments().readLines(lines);
        lines.removeEmptyStrings(false);
        return lines;
    }

    const juce::File folder;

private:
    const juce::String oldPath;

    JUCE_DECLARE_NON_COPYABLE(FakeXdgOpen)
};

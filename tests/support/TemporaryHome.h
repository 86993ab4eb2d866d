#pragma once

#include <juce_core/juce_core.h>

#include <cstdio>
#include <cstdlib>
#include <string>

// Points HOME at a fresh temporary folder for the life of the program, so that whatever the plug-in
// writes under the user's documents folder (its preset store) stays out of the real one. Header-only:
// the unit tests, the host tests and the benchmark are separate programs.
class TemporaryHome
{
public:
    explicit TemporaryHome(const char* folderPrefix)
    {
        // mkdtemp, not a name check: ctest runs many of these processes at once.
        auto pattern = juce::File::getSpecialLocation(juce::File::tempDirectory)
                           .getChildFile(juce::String(folderPrefix) + "-XXXXXX")
                           .getFullPathName()
                           .toStdString();
        if (mkdtemp(pattern.data()) == nullptr)
        {
            std::perror("mkdtemp");
            std::exit(1);
        }

        folder = juce::File(pattern);
        setenv("HOME", pattern.c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
    }

    ~TemporaryHome() { folder.deleteRecursively(); }

    TemporaryHome(const TemporaryHome&) = delete;
    TemporaryHome& operator=(const TemporaryHome&) = delete;

private:
    juce::File folder;
};

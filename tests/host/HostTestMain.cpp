#include "tests/host/BuiltPlugin.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace
{
// HOME in a fresh temporary folder: the LV2 host finds the built bundle there, and whatever the
// plug-in writes under the user's documents folder stays out of the real one.
class IsolatedHome
{
public:
    IsolatedHome()
    {
        // mkdtemp, not a name check: ctest runs many of these processes at once.
        auto pattern = juce::File::getSpecialLocation(juce::File::tempDirectory)
                           .getChildFile("zelk-host-tests-home-XXXXXX")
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

    ~IsolatedHome() { folder.deleteRecursively(); }

private:
    juce::File folder;
};

class JuceEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { juceInit = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    void TearDown() override { juceInit.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juceInit;
};
} // namespace

int main(int argc, char** argv)
{
    IsolatedHome home;

    juce::String error;
    if (!BuiltPlugin::linkLv2BundleIntoHome(error))
    {
        std::cerr << error << std::endl;
        return 1;
    }

    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new JuceEnvironment);
    return RUN_ALL_TESTS();
}

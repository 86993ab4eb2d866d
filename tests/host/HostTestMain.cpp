#include "tests/host/BuiltPlugin.h"
#include "tests/support/JuceTestEnvironment.h"
#include "tests/support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <iostream>

int main(int argc, char** argv)
{
    // The LV2 host finds the built bundle under this HOME too.
    const TemporaryHome home("zelk-host-tests-home");

    juce::String error;
    if (!BuiltPlugin::linkLv2BundleIntoHome(error))
    {
        std::cerr << error << std::endl;
        return 1;
    }

    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new JuceTestEnvironment);
    return RUN_ALL_TESTS();
}

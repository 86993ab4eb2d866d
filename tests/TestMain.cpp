/*
 * Runs every registered Google Test with a JuceTestEnvironment added globally, all inside the
 * lifetime of a TemporaryHome.
 */
#include "tests/support/JuceTestEnvironment.h"
#include "tests/support/TemporaryHome.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // Constructed first, so it outlives RUN_ALL_TESTS and every test runs within its scope.
    const TemporaryHome home("zelk-tests-home");
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new JuceTestEnvironment);
    return RUN_ALL_TESTS();
}

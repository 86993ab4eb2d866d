#include "tests/support/TemporaryHome.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // The plug-in keeps its presets under the documents folder of HOME.
    const TemporaryHome home("zelk-lv2-host-tests-home");

    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

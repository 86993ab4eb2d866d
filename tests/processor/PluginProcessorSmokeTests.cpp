/*
 * Checks that a default-constructed processor reports its product name.
 */
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

TEST(PluginProcessorSmoke, ReportsProductName)
{
    PluginProcessor processor;
    EXPECT_EQ(processor.getName(), "Zelk Qir EQ");
}

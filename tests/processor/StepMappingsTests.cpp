#include "processor/StepMappings.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(StepMappings, GainStepsCoverTheWholeKnob)
{
    // The knob's printed scale, step -5 to 5.
    const int expectedDecibels[] = {-12, -9, -6, -4, -2, 0, 2, 4, 6, 9, 12};

    for (int step = -5; step <= 5; ++step)
        EXPECT_EQ(stepToGain(step), expectedDecibels[step + 5]) << "step " << step;
}

TEST(StepMappings, GainStepZeroIsPlainZero)
{
    // The negative branch yields -0.0 before the conversion; the result must be a true 0.
    EXPECT_EQ(stepToGain(0), 0);
    EXPECT_FALSE(std::signbit(static_cast<float>(stepToGain(0))));
}

TEST(StepMappings, EqMultiplierStepsGiveQuarterHalfAndUnity)
{
    // Exact comparisons: the factors scale the band gains and their texts.
    EXPECT_EQ(stepToQ(0), 0.25f);
    EXPECT_EQ(stepToQ(1), 0.5f);
    EXPECT_EQ(stepToQ(2), 1.0f);
}

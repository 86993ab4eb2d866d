#include "processor/SteppedParameter.h"

bool SteppedParameter::isDiscrete() const
{
    return true;
}

// The steps of the range: (maximum - minimum) / interval + 1.
int SteppedParameter::getNumSteps() const
{
    return juce::RangedAudioParameter::getNumSteps();
}

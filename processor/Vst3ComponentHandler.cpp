#include "processor/Vst3ComponentHandler.h"

// Only the interfaces' declarations, which JUCE ships with its VST3 wrapper: every call below goes
// through the host's own objects, so nothing of the SDK is linked.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE("-Wshadow", "-Wnon-virtual-dtor", "-Wzero-as-null-pointer-constant")
#include <pluginterfaces/vst/ivsteditcontroller.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

Vst3ComponentHandler::~Vst3ComponentHandler()
{
    hold(nullptr);
}

void Vst3ComponentHandler::hold(Steinberg::FUnknown* hostObject)
{
    Steinberg::Vst::IComponentHandler* found = nullptr;
    if (hostObject != nullptr)
    {
        void* queried = nullptr;
        if (hostObject->queryInterface(Steinberg::Vst::IComponentHandler_iid, &queried) ==
            Steinberg::kResultOk)
            found = static_cast<Steinberg::Vst::IComponentHandler*>(queried);
    }

    if (handler != nullptr)
        handler->release();
    handler = found;
}

bool Vst3ComponentHandler::restartWithValuesChanged()
{
    return handler != nullptr &&
           handler->restartComponent(Steinberg::Vst::kParamValuesChanged) == Steinberg::kResultOk;
}

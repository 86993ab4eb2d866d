#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace Steinberg::Vst
{
class IComponentHandler;
} // namespace Steinberg::Vst

// The component handler of the VST3 host that loaded the plug-in, as JUCE's VST3 wrapper hands it
// over (VST3ClientExtensions), for the one notice that JUCE 7.0.5's wrapper cannot give on the
// plug-in's behalf: that the parameters' values and texts must be read again. The wrapper answers
// updateHostDisplay with a restart for "values changed" only after a program change, and for
// "titles changed" only when a name or a unit changed, so a text that follows another parameter
// reaches the host through neither. Message thread only, as VST3 asks of both calls.
class Vst3ComponentHandler
{
public:
    Vst3ComponentHandler() = default;
    ~Vst3ComponentHandler();

    // Keeps the host's handler (a reference on it) until another one, or nullptr, comes.
    void hold(Steinberg::FUnknown* hostObject);

    // Asks the host to read every parameter's value and text again. False when no VST3 host handed
    // a handler over (the other formats, the Standalone app) or the host refused.
    bool restartWithValuesChanged();

private:
    Steinberg::Vst::IComponentHandler* handler = nullptr;

    JUCE_DECLARE_NON_COPYABLE(Vst3ComponentHandler)
};

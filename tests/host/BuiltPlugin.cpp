#include "tests/host/BuiltPlugin.h"

namespace
{
// A new format object per use: the LV2 host reads the bundles it can see when it is created, and
// its instances keep what they need of it alive.
std::unique_ptr<juce::AudioPluginFormat> formatFor(BuiltPlugin::Format format)
{
    if (format == BuiltPlugin::Format::vst3)
        return std::make_unique<juce::VST3PluginFormat>();
    return std::make_unique<juce::LV2PluginFormat>();
}

juce::String identifierFor(BuiltPlugin::Format format)
{
    return format == BuiltPlugin::Format::vst3 ? juce::String(ZELK_BUILT_VST3) : juce::String(ZELK_LV2_URI);
}
} // namespace

juce::String BuiltPlugin::formatName(Format format)
{
    return format == Format::vst3 ? "VST3" : "LV2";
}

std::unique_ptr<juce::PluginDescription> BuiltPlugin::describe(Format format, juce::String& error)
{
    juce::OwnedArray<juce::PluginDescription> found;
    formatFor(format)->findAllTypesForFile(found, identifierFor(format));

    if (found.size() != 1)
    {
        error = "expected one plug-in in " + identifierFor(format) + ", found " + juce::String(found.size());
        return nullptr;
    }

    return std::unique_ptr<juce::PluginDescription>(found.removeAndReturn(0));
}

BuiltPlugin::Instance BuiltPlugin::instantiate(Format format, double sampleRate, int blockSize,
                                               juce::String& error)
{
    const auto description = describe(format, error);
    if (description == nullptr)
        return nullptr;

    return Instance(formatFor(format)
                        ->createInstanceFromDescription(*description, sampleRate, blockSize, error)
                        .release());
}

void BuiltPlugin::Unloader::operator()(juce::AudioPluginInstance* instance) const
{
    // JUCE's VST3 wrapper sends its notifications (latency, parameter values) from a message thread
    // of its own, and JUCE's VST3 host keeps a plain pointer to the instance to answer them on its
    // message thread: a notification still on its way when the instance goes would use it after it
    // is gone. Such notifications follow a prepare or a change within milliseconds.
    if (formatOf(*instance) == Format::vst3)
    {
        instance->releaseResources();
        juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    }
    delete instance;
}

bool BuiltPlugin::linkLv2BundleIntoHome(juce::String& error)
{
    const juce::File bundle(ZELK_BUILT_LV2);
    const auto lv2Folder = juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile(".lv2");

    if (!bundle.isDirectory())
    {
        error = "no LV2 bundle at " + bundle.getFullPathName();
        return false;
    }

    if (!lv2Folder.createDirectory() ||
        !bundle.createSymbolicLink(lv2Folder.getChildFile(bundle.getFileName()), true))
    {
        error = "cannot link the LV2 bundle into " + lv2Folder.getFullPathName();
        return false;
    }

    return true;
}

juce::Array<juce::AudioProcessorParameter*> BuiltPlugin::ourParameters(juce::AudioPluginInstance& instance)
{
    // In VST3 the host's bypass is our own Bypass; elsewhere the wrapper adds one of its own.
    auto parameters = instance.getParameters();
    auto* hostBypass = instance.getBypassParameter();
    if (hostBypass != findParameter(instance, expectedParameter("kx_zelk_bypass_btn")))
        parameters.removeFirstMatchingValue(hostBypass);
    return parameters;
}

juce::AudioProcessorParameter* BuiltPlugin::findParameter(juce::AudioPluginInstance& instance,
                                                          const ExpectedParameter& expected)
{
    // The LV2 declares each parameter as a control port whose symbol is the ID, which JUCE's LV2
    // host marks with "sym:".
    const auto wanted = formatOf(instance) == Format::vst3 ? juce::String(expected.vst3Id)
                                                           : "sym:" + juce::String(expected.id);
    for (auto* parameter : instance.getParameters())
        if (auto* hosted = dynamic_cast<juce::AudioPluginInstance::HostedParameter*>(parameter))
            if (hosted->getParameterID() == wanted)
                return parameter;
    return nullptr;
}

BuiltPlugin::Format BuiltPlugin::formatOf(const juce::AudioPluginInstance& instance)
{
    return instance.getPluginDescription().pluginFormatName == formatName(Format::vst3) ? Format::vst3
                                                                                        : Format::lv2;
}

#include "lv2/Lv2PluginInstance.h"

#include "lv2/Lv2Features.h"
#include "processor/GlobalKeys.h"
#include "processor/PluginProcessor.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>

#include <cstring>
#include <limits>

namespace
{
// Used when the host names no block length: longer blocks run in pieces of this many samples.
constexpr int fallbackBlockSize = 4096;

// The longest block the host's options promise, or the usual one when it names only that.
int blockSizeFromOptions(const LV2_Feature* const* features, const LV2_URID_Map& map)
{
    const auto* options =
        static_cast<const LV2_Options_Option*>(findLv2Feature(features, LV2_OPTIONS__options));
    if (options == nullptr)
        return fallbackBlockSize;

    const auto atomInt = map.map(map.handle, LV2_ATOM__Int);
    const auto maximum = map.map(map.handle, LV2_BUF_SIZE__maxBlockLength);
    const auto nominal = map.map(map.handle, LV2_BUF_SIZE__nominalBlockLength);
    int nominalSize = 0;
    for (auto* option = options; option->key != 0; ++option)
    {
        if (option->type != atomInt || option->size != sizeof(std::int32_t) || option->value == nullptr)
            continue;
        const auto value = *static_cast<const std::int32_t*>(option->value);
        if (option->key == maximum && value > 0)
            return value;
        if (option->key == nominal && value > 0)
            nominalSize = value;
    }
    return nominalSize > 0 ? nominalSize : fallbackBlockSize;
}
} // namespace

// The processor knows which format runs it from the moment it is built (its LV2-only paths).
std::unique_ptr<PluginProcessor> Lv2PluginInstance::createProcessor()
{
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_LV2;
    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_LV2);
    auto processor = std::make_unique<PluginProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Undefined);
    jassert(processor->wrapperType == juce::AudioProcessor::wrapperType_LV2);
    return processor;
}

juce::String Lv2PluginInstance::stateKeyUri()
{
    return juce::String(JucePlugin_LV2URI) + ":StateString";
}

std::unique_ptr<Lv2PluginInstance> Lv2PluginInstance::create(double sampleRate,
                                                             const LV2_Feature* const* features)
{
    const auto* map = static_cast<const LV2_URID_Map*>(findLv2Feature(features, LV2_URID__map));
    if (map == nullptr || !(sampleRate > 0.0))
        return nullptr;

    return std::unique_ptr<Lv2PluginInstance>(
        new Lv2PluginInstance(sampleRate, *map, blockSizeFromOptions(features, *map)));
}

Lv2PluginInstance::Lv2PluginInstance(double rate, const LV2_URID_Map& mapIn, int blockSize)
    : processor(createProcessor()), map(mapIn), sampleRate(rate), maximumBlockSize(blockSize),
      stateKey(map.map(map.handle, stateKeyUri().toRawUTF8())),
      atomString(map.map(map.handle, LV2_ATOM__String)), layout(processor->getParameters().size()),
      parameterPorts(*processor, kBypassId), portWriter(*processor, kBypassId)
{
    // Ready for the window and a restored state before the host activates the instance.
    prepare();
}

Lv2PluginInstance::~Lv2PluginInstance() = default;

void Lv2PluginInstance::prepare()
{
    processor->setRateAndBufferSizeDetails(sampleRate, maximumBlockSize);
    processor->prepareToPlay(sampleRate, maximumBlockSize);
    audio.setSize(Lv2PortLayout::numAudioChannels, maximumBlockSize, false, true, false);
}

void Lv2PluginInstance::connectPort(std::uint32_t port, void* data)
{
    constexpr auto channels = static_cast<std::uint32_t>(Lv2PortLayout::numAudioChannels);
    if (port < Lv2PortLayout::firstAudioOutput)
        audioInputs[port - Lv2PortLayout::firstAudioInput] = static_cast<const float*>(data);
    else if (port < Lv2PortLayout::firstAudioOutput + channels)
        audioOutputs[port - Lv2PortLayout::firstAudioOutput] = static_cast<float*>(data);
    else if (const int parameter = layout.parameterOfPort(port); parameter >= 0)
        parameterPorts.connect(parameter, static_cast<const float*>(data));
    else if (port == layout.latencyPort())
        latencyPort = static_cast<float*>(data);
    else if (port == layout.freeWheelingPort())
        freeWheelingPort = static_cast<const float*>(data);
    else if (port == layout.enabledPort())
        parameterPorts.connectEnabled(static_cast<const float*>(data));
}

// The LV2 core's activate starts the instance from silence, as after loading.
void Lv2PluginInstance::activate()
{
    prepare();
}

void Lv2PluginInstance::run(std::uint32_t numSamples) noexcept
{
    parameterPorts.applyChanges();
    if (freeWheelingPort != nullptr)
        processor->setNonRealtime(*freeWheelingPort > 0.5f);

    const int total =
        static_cast<int>(juce::jmin(numSamples, static_cast<std::uint32_t>(std::numeric_limits<int>::max())));
    for (int start = 0; start < total; start += maximumBlockSize)
        processChunk(start, juce::jmin(maximumBlockSize, total - start));

    if (latencyPort != nullptr)
        *latencyPort = static_cast<float>(processor->getLatencySamples());
}

// Through the plug-in's own buffer: the host may pass one buffer as both input and output, or
// leave a port unconnected.
void Lv2PluginInstance::processChunk(int start, int numSamples) noexcept
{
    audio.setSize(Lv2PortLayout::numAudioChannels, numSamples, false, false, true);
    for (int channel = 0; channel < Lv2PortLayout::numAudioChannels; ++channel)
    {
        const auto* input = audioInputs[static_cast<size_t>(channel)];
        if (input != nullptr)
            audio.copyFrom(channel, 0, input + start, numSamples);
        else
            audio.clear(channel, 0, numSamples);
    }

    {
        // Held around every block, as the framework's wrappers hold it: the message thread changes
        // the chain under it (a preset loaded, the oversampling switched, both BIAS gains at once)
        // for a moment, and a block must not see half of such a change.
        const juce::ScopedLock lock(processor->getCallbackLock());
        if (processor->isSuspended())
            audio.clear();
        else
            processor->processBlock(audio, noMidi);
    }

    for (int channel = 0; channel < Lv2PortLayout::numAudioChannels; ++channel)
        if (auto* output = audioOutputs[static_cast<size_t>(channel)])
            std::memcpy(output + start, audio.getReadPointer(channel),
                        static_cast<size_t>(numSamples) * sizeof(float));
}

LV2_State_Status Lv2PluginInstance::save(LV2_State_Store_Function store, LV2_State_Handle handle)
{
    juce::MemoryBlock block;
    processor->getStateInformation(block);
    const auto text = block.toBase64Encoding();
    return store(handle, stateKey, text.toRawUTF8(), text.getNumBytesAsUTF8() + 1, atomString,
                 LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
}

LV2_State_Status Lv2PluginInstance::restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle)
{
    size_t size = 0;
    std::uint32_t type = 0;
    std::uint32_t flags = 0;
    const auto* data = static_cast<const char*>(retrieve(handle, stateKey, &size, &type, &flags));
    if (data == nullptr)
        return LV2_STATE_ERR_NO_PROPERTY;
    if (type != atomString)
        return LV2_STATE_ERR_BAD_TYPE;

    // The text as stored, with or without its closing zero; a text no int can measure is none of ours.
    const auto length = strnlen(data, size);
    if (length > static_cast<size_t>(std::numeric_limits<int>::max()))
        return LV2_STATE_ERR_UNKNOWN;

    juce::MemoryBlock block;
    if (!block.fromBase64Encoding(juce::String::fromUTF8(data, static_cast<int>(length))) ||
        block.getSize() > static_cast<size_t>(std::numeric_limits<int>::max()))
        return LV2_STATE_ERR_UNKNOWN;

    processor->setStateInformation(block.getData(), static_cast<int>(block.getSize()));
    parameterPorts.keepPortsAsTheyAre();
    return LV2_STATE_SUCCESS;
}

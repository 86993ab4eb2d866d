// The LV2's entry points: the plug-in and its X11 window, both in this binary.

#include "lv2/Lv2Features.h"
#include "lv2/Lv2PluginInstance.h"
#include "lv2/Lv2UiEventLoop.h"
#include "lv2/Lv2UiInstance.h"

#include <lv2/core/lv2.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/state/state.h>
#include <lv2/ui/ui.h>

#include <cstring>

namespace
{
// Both URIs are static for the life of the process, so the toRawUTF8 pointers kept in the
// descriptors stay valid.
const juce::String pluginUri{JucePlugin_LV2URI};
const juce::String uiUri{pluginUri + ":UI"};

Lv2PluginInstance& pluginOf(LV2_Handle handle)
{
    return *static_cast<Lv2PluginInstance*>(handle);
}

Lv2UiInstance& uiOf(LV2UI_Handle handle)
{
    return *static_cast<Lv2UiInstance*>(handle);
}

// The instance goes to the host as a raw handle. create gives nullptr without a URID map or a
// positive rate, which the host takes as a failed instantiation.
LV2_Handle instantiate(const LV2_Descriptor*, double sampleRate, const char*,
                       const LV2_Feature* const* features)
{
    return Lv2PluginInstance::create(sampleRate, features).release();
}

const void* pluginExtensionData(const char* uri)
{
    // The state interface is built once and shared by all instances; each callback reaches its own
    // instance through the handle.
    static const LV2_State_Interface state{
        [](LV2_Handle handle, LV2_State_Store_Function store, LV2_State_Handle stateHandle, std::uint32_t,
           const LV2_Feature* const*) { return pluginOf(handle).save(store, stateHandle); },
        [](LV2_Handle handle, LV2_State_Retrieve_Function retrieve, LV2_State_Handle stateHandle,
           std::uint32_t, const LV2_Feature* const*)
        { return pluginOf(handle).restore(retrieve, stateHandle); }};

    return std::strcmp(uri, LV2_STATE__interface) == 0 ? &state : nullptr;
}

LV2UI_Handle instantiateUi(const LV2UI_Descriptor*, const char*, const char*, LV2UI_Write_Function write,
                           LV2UI_Controller controller, LV2UI_Widget* widget,
                           const LV2_Feature* const* features)
{
    // The window reaches the DSP instance through the host's instance-access feature, so the UI
    // and the plug-in must share one process. Without that feature, a parent window, the write
    // function or a widget slot, no UI is made.
    auto* plugin =
        static_cast<Lv2PluginInstance*>(const_cast<void*>(findLv2Feature(features, LV2_INSTANCE_ACCESS_URI)));
    auto* parent = const_cast<void*>(findLv2Feature(features, LV2_UI__parent));
    if (plugin == nullptr || parent == nullptr || write == nullptr || widget == nullptr)
        return nullptr;

    // The host's UI thread becomes the message thread before any window is built.
    const Lv2UiEventLoop eventLoop;
    auto* ui = new Lv2UiInstance(*plugin, parent, write, controller,
                                 static_cast<const LV2UI_Resize*>(findLv2Feature(features, LV2_UI__resize)),
                                 static_cast<const LV2UI_Touch*>(findLv2Feature(features, LV2_UI__touch)));
    *widget = ui->getWidget();
    return ui;
}

void cleanupUi(LV2UI_Handle handle)
{
    // The message thread stays on this thread until the window is gone.
    const Lv2UiEventLoop eventLoop;
    delete &uiOf(handle);
}

const void* uiExtensionData(const char* uri)
{
    static const LV2UI_Idle_Interface idle{[](LV2UI_Handle handle) { return uiOf(handle).idle(); }};
    // The resize struct's own handle is null: a host calling this UI extension passes the UI's
    // handle, which uiOf turns back into the instance.
    static const LV2UI_Resize resize{nullptr, [](LV2UI_Feature_Handle handle, int width, int height)
                                     { return uiOf(handle).resize(width, height); }};

    if (std::strcmp(uri, LV2_UI__idleInterface) == 0)
        return &idle;
    if (std::strcmp(uri, LV2_UI__resize) == 0)
        return &resize;
    return nullptr;
}
} // namespace

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(std::uint32_t index)
{
    // The members follow the LV2 core's order. Deactivate does nothing, and cleanup deletes the
    // instance that instantiate released to the host.
    static const LV2_Descriptor descriptor{
        pluginUri.toRawUTF8(),
        instantiate,
        [](LV2_Handle handle, std::uint32_t port, void* data) { pluginOf(handle).connectPort(port, data); },
        [](LV2_Handle handle) { pluginOf(handle).activate(); },
        [](LV2_Handle handle, std::uint32_t numSamples) { pluginOf(handle).run(numSamples); },
        [](LV2_Handle) {},
        [](LV2_Handle handle) { delete &pluginOf(handle); },
        pluginExtensionData};

    // Hosts ask for indices until they get nullptr, so any index past 0 ends the list of this
    // binary's plug-ins.
    return index == 0 ? &descriptor : nullptr;
}

extern "C" LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(std::uint32_t index)
{
    // Port events from the host go straight to the UI instance with their raw buffer, size and
    // format.
    static const LV2UI_Descriptor descriptor{
        uiUri.toRawUTF8(), instantiateUi, cleanupUi,
        [](LV2UI_Handle handle, std::uint32_t port, std::uint32_t bufferSize, std::uint32_t format,
           const void* buffer) { uiOf(handle).portEvent(port, bufferSize, format, buffer); },
        uiExtensionData};

    return index == 0 ? &descriptor : nullptr;
}

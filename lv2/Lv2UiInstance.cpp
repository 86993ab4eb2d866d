#include "lv2/Lv2UiInstance.h"

#include "lv2/Lv2PluginInstance.h"

#include <cstring>

namespace
{
Lv2PortWriter::WritePort writerFor(LV2UI_Write_Function write, LV2UI_Controller controller)
{
    return [write, controller](std::uint32_t port, float value)
    { write(controller, port, sizeof(float), 0, &value); };
}

Lv2PortWriter::TouchPort toucherFor(const LV2UI_Touch* touch)
{
    if (touch == nullptr || touch->touch == nullptr)
        return {};
    return [handle = touch->handle, function = touch->touch](std::uint32_t port, bool grabbed)
    { function(handle, port, grabbed); };
}

Lv2EditorWindow::AskHostForSize askerFor(const LV2UI_Resize* hostResize)
{
    if (hostResize == nullptr || hostResize->ui_resize == nullptr)
        return [](int, int) {};
    return [handle = hostResize->handle, function = hostResize->ui_resize](int width, int height)
    { function(handle, width, height); };
}
} // namespace

Lv2UiInstance::Lv2UiInstance(Lv2PluginInstance& plugin, void* parentWindow, LV2UI_Write_Function write,
                             LV2UI_Controller controller, const LV2UI_Resize* hostResize,
                             const LV2UI_Touch* touch)
    : portWriter(plugin.getPortWriter()), window(plugin.getProcessor(), parentWindow, askerFor(hostResize))
{
    portWriter.attach(writerFor(write, controller), toucherFor(touch));
}

Lv2UiInstance::~Lv2UiInstance()
{
    portWriter.detach();
}

void Lv2UiInstance::portEvent(std::uint32_t port, std::uint32_t bufferSize, std::uint32_t format,
                              const void* buffer)
{
    // Format 0 is a control port's float; the window itself follows the processor, not the ports.
    if (format == 0 && bufferSize == sizeof(float) && buffer != nullptr)
    {
        float value = 0.0f;
        std::memcpy(&value, buffer, sizeof(float));
        portWriter.hostValueChanged(port, value);
    }
}

int Lv2UiInstance::idle()
{
    eventLoop.dispatchPendingMessages();
    window.followParent();

    // Once, at the first idle call: every value the window shows that the host has not reported
    // holding (a project from before the ports existed, a start-up preset other than the defaults).
    if (!everythingWritten)
    {
        everythingWritten = true;
        portWriter.writeAllDue();
    }
    portWriter.writeMarked();
    window.keepSizeHints();
    return 0;
}

int Lv2UiInstance::resize(int width, int height)
{
    window.takeHostSize(width, height);
    return 0;
}

// The device classes' bindings (see DeviceBindings.h).
#include "Classes/Bindings/DeviceBindings.h"
#include "Classes/Velmo/DeviceInfo.h"
#include "Runtime/Mono/Bindings/BindingConventions.h"
#include "ScriptApi/Device/DeviceCalls.h"

namespace
{
// No keyboard, no movie player.
class NoDeviceServices final : public DeviceBindingServices
{
};
NoDeviceServices s_DefaultServices;
DeviceBindingServices* s_Services = nullptr;

int32_t iPhone_get_generation()
{
    return GetDeviceGeneration();
}
} // namespace

void SetDeviceBindingServices(DeviceBindingServices* services)
{
    s_Services = services;
}

DeviceBindingServices& GetDeviceBindingServices()
{
    return s_Services != nullptr ? *s_Services : s_DefaultServices;
}

ColorRGBA32 MovieBackgroundColor(const ColorRGBAf& color)
{
    const auto channel = [](float value) -> UInt8 {
        if (value <= 0.0f)
            return 0;
        if (value > 1.0f)
            return 255;
        return static_cast<UInt8>(value * 255.0f + 0.5f);
    };
    return ColorRGBA32(channel(color.r), channel(color.g), channel(color.b), channel(color.a));
}

void RegisterDeviceScriptBindings()
{
    VELMO_BIND(iPhone, get_generation, &iPhone_get_generation);
}

// "VelmoEngine.SystemInfo::..." bindings over the device answers and the graphics capabilities.
#include "Classes/Bindings/SystemInfoBindings.h"
#include "Classes/Velmo/DeviceInfo.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Mono/Bindings/BindingConventions.h"
#include "ScriptApi/Device/DeviceCalls.h"

using managed::Ref;

namespace
{
// A device text as a managed string; null when the device has none.
Ref<managed::String> DeviceText(const char* text)
{
    // The test keeps a missing text apart from an empty one: null gives a null reference, "" gives
    // an empty managed string.
    return text != nullptr ? ScriptingStringNew(text) : Ref<managed::String>();
}

// "<system name> <system version>"; a missing part is empty.
Ref<managed::String> SystemInfo_get_operatingSystem()
{
    const char* name = GetSystemName();
    const char* version = GetSystemVersion();
    // Each part is tested by itself because a std::string must not be built from null. The space
    // is added in every case, so a name without a version ends in a space and two missing parts
    // give " ".
    return ScriptingStringNew(std::string(name != nullptr ? name : "") + " " + (version != nullptr ? version : ""));
}

Ref<managed::String> SystemInfo_get_graphicsDeviceVersion()
{
    // Read from the shared capabilities at each call, so a script sees what they hold at that
    // moment.
    return ScriptingStringNew(gGraphicsCaps.versionString);
}

int32_t SystemInfo_get_graphicsShaderLevel()
{
    return gGraphicsCaps.shaderLevel;
}

int32_t SystemInfo_get_npotSupport()
{
    // The stored level is passed on as it is, so renumbering that field would change what scripts
    // receive.
    return gGraphicsCaps.npotTextureLevel;
}

Ref<managed::String> SystemInfo_get_deviceUniqueIdentifier()
{
    return DeviceText(GetDeviceUniqueIdentifier());
}

Ref<managed::String> SystemInfo_get_deviceName()
{
    return DeviceText(GetDeviceName());
}

Ref<managed::String> SystemInfo_get_deviceModel()
{
    return DeviceText(GetDeviceModel());
}

// Handheld, on every device.
int32_t SystemInfo_get_deviceType()
{
    return 1;
}
} // namespace

void RegisterSystemInfoScriptBindings()
{
    // The getters are local to this file, so these rows are what makes them reachable from
    // outside.
    VELMO_BIND(SystemInfo, get_operatingSystem, &SystemInfo_get_operatingSystem);
    VELMO_BIND(SystemInfo, get_graphicsDeviceVersion, &SystemInfo_get_graphicsDeviceVersion);
    VELMO_BIND(SystemInfo, get_graphicsShaderLevel, &SystemInfo_get_graphicsShaderLevel);
    VELMO_BIND(SystemInfo, get_npotSupport, &SystemInfo_get_npotSupport);
    VELMO_BIND(SystemInfo, get_deviceUniqueIdentifier, &SystemInfo_get_deviceUniqueIdentifier);
    VELMO_BIND(SystemInfo, get_deviceName, &SystemInfo_get_deviceName);
    VELMO_BIND(SystemInfo, get_deviceModel, &SystemInfo_get_deviceModel);
    VELMO_BIND(SystemInfo, get_deviceType, &SystemInfo_get_deviceType);
}

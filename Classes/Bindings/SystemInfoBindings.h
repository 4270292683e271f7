#pragma once
// "VelmoEngine.SystemInfo::..." bindings: the device's identity and system
// version (Classes/Velmo/DeviceInfo.h) and the graphics capabilities. The
// kept internal-call list calls RegisterSystemInfoScriptBindings (tests too).

void RegisterSystemInfoScriptBindings();

#pragma once
// Helpers the camera module's binding files share (not for other folders).

namespace camerabindings
{
// The parts of RegisterCameraScriptBindings, each beside its calls.
void RegisterCameraCalls();
void RegisterLightCalls();
void RegisterGeometryUtilityCalls();
} // namespace camerabindings

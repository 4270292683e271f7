/*
 * Turns pass values that may be literals or property references into plain floats and sends them
 * to the graphics device. The Apply functions share one course: fetch the device, take the
 * recording branch and leave if it records, otherwise resolve the values through ResolveFloatVal
 * and ResolveVectorVal before a single device call. Nothing is cached here, so a changed property
 * takes effect only when the state is applied again.
 */
#include "Runtime/Textures/PropertyBoundDeviceState.h"
#include <cstring>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderProperties/PropertySheet.h"

namespace ShaderKit
{
float ResolveFloatVal(const FloatVal& value, const PropertySheet* sheet)
{
    // A literal returns before the sheet is looked at, so it resolves with any sheet, null
    // included. The source output of the lookup is not needed here.
    if (value.propertyIndex == -1)
        return value.value;
    int source = 0;
    return *FindFloatValue(sheet, value.propertyIndex, source);
}
} // namespace ShaderKit

void ResolveVectorVal(float out[4], const ShaderKit::VectorVal& value, const ShaderKit::PropertySheet* sheet)
{
    // One bound vector property supplies all four floats, and the bindings of x to w are then
    // ignored. Without one, each component resolves by itself, so a literal x of 0.5 can stand
    // beside a y taken from a property.
    if (value.vectorPropertyIndex != -1)
    {
        int source = 0;
        std::memcpy(out, ShaderKit::FindVectorValue(sheet, value.vectorPropertyIndex, source), sizeof(float) * 4);
        return;
    }
    out[0] = ShaderKit::ResolveFloatVal(value.x, sheet);
    out[1] = ShaderKit::ResolveFloatVal(value.y, sheet);
    out[2] = ShaderKit::ResolveFloatVal(value.z, sheet);
    out[3] = ShaderKit::ResolveFloatVal(value.w, sheet);
}

void ClearDevice(UInt32 clearFlags, const float color[4], float depth, int stencil)
{
    GetGfxDevice().Clear(clearFlags, color, depth, stencil);
}

// The recording variants of this device take no values: recording devices
// would read the unresolved ones themselves, and none exists here.
void ApplyBlendStateWithProperties(const DeviceBlendState* state, const ShaderKit::FloatVal& alphaRef,
                                   const ShaderKit::PropertySheet* sheet)
{
    GfxDevice& device = GetGfxDevice();
    if (device.IsRecording())
    {
        device.RecordSetBlendState();
        return;
    }
    device.SetBlendState(state, ShaderKit::ResolveFloatVal(alphaRef, sheet));
}

void ApplyMaterialWithProperties(const ShaderKit::VectorVal& ambient, const ShaderKit::VectorVal& diffuse,
                                 const ShaderKit::VectorVal& specular, const ShaderKit::VectorVal& emissive,
                                 const ShaderKit::FloatVal& shininess, const ShaderKit::PropertySheet* sheet)
{
    GfxDevice& device = GetGfxDevice();
    if (device.IsRecording())
    {
        device.RecordSetMaterial();
        return;
    }
    float colors[4][4];
    // The rows follow SetMaterial's argument order: ambient, diffuse, specular, emissive.
    ResolveVectorVal(colors[0], ambient, sheet);
    ResolveVectorVal(colors[1], diffuse, sheet);
    ResolveVectorVal(colors[2], specular, sheet);
    ResolveVectorVal(colors[3], emissive, sheet);
    device.SetMaterial(colors[0], colors[1], colors[2], colors[3], ShaderKit::ResolveFloatVal(shininess, sheet));
}

void ApplyColorWithProperties(const ShaderKit::VectorVal& color, const ShaderKit::PropertySheet* sheet)
{
    GfxDevice& device = GetGfxDevice();
    if (device.IsRecording())
    {
        device.RecordSetColor();
        return;
    }
    float resolved[4];
    ResolveVectorVal(resolved, color, sheet);
    device.SetColor(resolved);
}

void ApplyFogWithProperties(int fogMode, const ShaderKit::FloatVal& start, const ShaderKit::FloatVal& end,
                            const ShaderKit::FloatVal& density, const ShaderKit::VectorVal& color,
                            const ShaderKit::PropertySheet* sheet)
{
    GfxDevice& device = GetGfxDevice();
    if (device.IsRecording())
    {
        device.RecordEnableFog();
        return;
    }
    GfxFogParams fog;
    fog.mode = fogMode;
    ResolveVectorVal(fog.color, color, sheet);
    fog.start = ShaderKit::ResolveFloatVal(start, sheet);
    fog.end = ShaderKit::ResolveFloatVal(end, sheet);
    fog.density = ShaderKit::ResolveFloatVal(density, sheet);
    device.EnableFog(fog);
}

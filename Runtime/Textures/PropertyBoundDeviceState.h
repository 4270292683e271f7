#pragma once
// Fixed-function state of a pass whose values may be literals or references
// to material properties, applied to the graphics device. A recording device
// gets its recording variants (which resolve nothing); otherwise every value
// is resolved against the sheet (then the global sheet, the device's built-in
// values, the default) and handed to the plain setter. Main thread only; the
// sheet may be null and stays the caller's.
#include "Runtime/Core/Misc/BaseTypes.h"

struct DeviceBlendState;
namespace ShaderKit
{
class PropertySheet;

// A float that is its literal (propertyIndex -1) or the float property of
// that interned name.
struct FloatVal
{
    float value = 0.0f;
    SInt32 propertyIndex = -1;
};

// Four floats bound one by one, or all at once by a vector property
// (vectorPropertyIndex, -1 none), which then wins over the components.
struct VectorVal
{
    FloatVal x, y, z, w;
    SInt32 vectorPropertyIndex = -1;
};

float ResolveFloatVal(const FloatVal& value, const PropertySheet* sheet);
} // namespace ShaderKit

void ResolveVectorVal(float out[4], const ShaderKit::VectorVal& value, const ShaderKit::PropertySheet* sheet);

// GfxDevice::Clear, as it stands.
void ClearDevice(UInt32 clearFlags, const float color[4], float depth, int stencil);
void ApplyBlendStateWithProperties(const DeviceBlendState* state, const ShaderKit::FloatVal& alphaRef,
                                   const ShaderKit::PropertySheet* sheet);
void ApplyMaterialWithProperties(const ShaderKit::VectorVal& ambient, const ShaderKit::VectorVal& diffuse,
                                 const ShaderKit::VectorVal& specular, const ShaderKit::VectorVal& emissive,
                                 const ShaderKit::FloatVal& shininess, const ShaderKit::PropertySheet* sheet);
void ApplyColorWithProperties(const ShaderKit::VectorVal& color, const ShaderKit::PropertySheet* sheet);
// A GfxFogParams {mode, colour, start, end, density} for GfxDevice::EnableFog.
void ApplyFogWithProperties(int fogMode, const ShaderKit::FloatVal& start, const ShaderKit::FloatVal& end,
                            const ShaderKit::FloatVal& density, const ShaderKit::VectorVal& color,
                            const ShaderKit::PropertySheet* sheet);

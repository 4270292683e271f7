#pragma once
// Forward light constants: before a pass the render loops put the object's
// lights into the device's built-in vectors and matrices, its fixed-function
// light slots and the global keywords. Main thread, inside the render loops.
#include "Runtime/Camera/LightSelection.h"
#include "Runtime/Core/Math/Matrix4x4f.h"
#include "Runtime/Core/Math/TransformType.h"
#include "Runtime/Core/Math/Rectf.h"

class GfxDevice;
class BuiltinShaderParamValues;
class Material;

// The direction towards a directional light (its -z axis in world space).
Vector3f LightDirectionToLight(const Light& light);

// A forward base pass: SH, vertex lights, main light.
void SetupForwardBaseLights(const ForwardLightsBlock& block);
// One forward additive pass's light.
void SetupForwardAddLight(Light& light, float fade);
// A vertex-lit pass: device lights 0..n-1, the rest disabled.
void SetupFixedFunctionLights(int count, const ActiveLight* const* lights);
// velmo_SHAr .. velmo_SHC from nine coefficients.
void SetSHConstants(const float sh[kSHCoefficientCount][3], BuiltinShaderParamValues& params);

// The scissor of a light's screen rectangle (fractions of the viewport).
void SetLightScissorRect(const Rectf& lightRect, const int viewport[4], bool skipOffset, GfxDevice& device);
void RestoreScissor(bool wasEnabled, const int previousRect[4], GfxDevice& device);

void ApplyWorldMatrixToDevice(const Matrix4x4f& matrix, TransformType transformType);

bool GetSoftVegetation();
bool IsPassAllowedBySoftVegetation(int passIndex, Material& material);

// The keyword and property names, once (later calls do nothing).
void InitializeForwardLightConstants();

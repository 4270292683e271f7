/*
 * Holds a scene's fog, ambient, halo and cookie settings and pushes them into global shader state.
 * After a load, PostLoad publishes the textures and fog and then lets the lights refresh; the
 * ambient waits for a separate SetupAmbient call. Changing a field alone does not reach the
 * shaders: the matching Apply or Setup method must run again. The fog mode, the light callback,
 * the texture names and the found soft cookie are process-wide, shared by all instances.
 */
#include "Runtime/Camera/RenderSettings.h"
#include <algorithm>
#include <cmath>
#include "Runtime/Core/BaseClasses/ClassIDs.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/MaterialPropertyBlock.h"
#include "Runtime/GfxDevice/ShaderProperties/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderProperties/PropertySheet.h"
#include "Runtime/Scene/BuiltinResourceHooks.h"
#include "Runtime/Serialize/TypeNameRegistry.h"
#include "Runtime/Textures/BuiltinTextures.h"

IMPLEMENT_OBJECT_CLASS(RenderSettings)

namespace rendersettings
{
// Written by ApplyFog and kept until its next call, even if the settings object is gone by then.
int s_GlobalFogMode = 0;
RenderSettings::RefreshLightFunction s_RefreshLight = nullptr;
// Interned at class start-up: names outlive any one scene's settings.
FastPropertyName s_LightTextureB0;
FastPropertyName s_HaloFalloff;
// The built-in "Soft.psd" once found (an instance ID: it may be unloaded).
PPtr<Texture2D> s_SoftCookie;

void SetGlobalTexture(const FastPropertyName& name, Texture2D* texture)
{
    // Without a global property sheet or an interned name the texture is silently dropped, so
    // InitializeClass has to run before a PostLoad can publish anything.
    if (ShaderKit::g_GlobalProperties != nullptr && name.IsValid())
        ShaderKit::g_GlobalProperties->SetTexture(name.index, texture);
}

void SetFogVector(BuiltinShaderParamValues& values, int index, float value)
{
    // The scalar fills all four components, so a shader can read it from any of them.
    values.SetVectorParam(index, Vector4f(value, value, value, value));
}
} // namespace rendersettings

RenderSettings::RenderSettings(MemLabelId label, int mode) : LevelGameManager(label, mode) {}

RenderSettings::~RenderSettings() {}

void RenderSettings::InitializeClass()
{
    RegisterRenamedField("RenderSettings", "m_Ambient", "m_AmbientLight");
    rendersettings::s_LightTextureB0.Init("_LightTextureB0");
    rendersettings::s_HaloFalloff.Init("_HaloFalloff");
}

void RenderSettings::SetRefreshLightFunction(RefreshLightFunction function) { rendersettings::s_RefreshLight = function; }

// These values differ from the member initializers, which leave both strengths at 0, so a newly
// constructed object is not yet at its defaults.
void RenderSettings::Reset()
{
    Super::Reset();
    m_AmbientLight = ColorRGBAf(0.2f, 0.2f, 0.2f, 1.0f);
    m_HaloStrength = 0.5f;
    m_FlareStrength = 1.0f;
    m_FlareFadeSpeed = 3.0f;
    m_Fog = false;
    m_FogMode = kFogExp2;
    m_FogColor = ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f);
    m_LinearFogStart = 0.0f;
    m_LinearFogEnd = 300.0f;
    m_FogDensity = 0.01f;
}

void RenderSettings::CheckConsistency()
{
    Super::CheckConsistency();
    // NaN fails both comparisons of clamp; it becomes 0 explicitly.
    m_FogDensity = std::isnan(m_FogDensity) ? 0.0f : std::clamp(m_FogDensity, 0.0f, 1.0f);
    // For example, 1.5 becomes 1 and -0.2 becomes 0. The flare values and the linear fog range are
    // not limited here.
    m_HaloStrength = std::isnan(m_HaloStrength) ? 0.0f : std::clamp(m_HaloStrength, 0.0f, 1.0f);
}

void RenderSettings::PostLoad(int mode)
{
    Super::PostLoad(mode);
    rendersettings::SetGlobalTexture(rendersettings::s_LightTextureB0, GetBuiltinAttenuationTexture());
    ApplyFog();
    ApplyHaloTexture();
    // The content builder and tools load scenes without a device.
    if (IsGfxDevicePresent())
        GetGfxDevice().DisableLights(0);
    // Fog and textures are already applied at this point; only the light refresh is skipped.
    if ((mode & 1) != 0 || rendersettings::s_RefreshLight == nullptr)
        return;
    dynamic_array<SInt32> lights(kMemTempAlloc);
    FindAllDerivedObjects(kLightClassID, &lights, false);
    // The list holds identifiers, so each light is resolved just before its call and one that no
    // longer resolves is skipped.
    for (SInt32 id : lights)
        if (Object* light = Object::IDToPointer(id))
            rendersettings::s_RefreshLight(*light);
}

void RenderSettings::SetupAmbient() const
{
    const ColorRGBAf color = GammaToActiveColorSpace(m_AmbientLight, IsActiveColorSpaceLinear());
    // Halving comes after the colour conversion, which is not linear, so swapping the two would
    // change the result. A converted 0.2 is sent as 0.1, and alpha is halved too.
    const float ambient[4] = {color.r * 0.5f, color.g * 0.5f, color.b * 0.5f, color.a * 0.5f};
    if (IsGfxDevicePresent())
        GetGfxDevice().SetAmbient(ambient);
}

void RenderSettings::ApplyFog() const
{
    const int mode = GetEffectiveFogMode();
    rendersettings::s_GlobalFogMode = mode;
    // The device's values, or the process-wide ones before a device exists.
    BuiltinShaderParamValues& values = GetBuiltinShaderParamValues();
    const bool off = mode == kFogOff;
    // The off values give no fog in the usual formulas: linear (end - d) / (end - start) at
    // distance 100 is 19900 / 10000 = 1.99, which clamps to fully clear, and density 0 makes the
    // exponential 1.
    rendersettings::SetFogVector(values, kShaderVecFogStart, off ? 10000.0f : m_LinearFogStart);
    rendersettings::SetFogVector(values, kShaderVecFogEnd, off ? 20000.0f : m_LinearFogEnd);
    rendersettings::SetFogVector(values, kShaderVecFogDensity, off ? 0.0f : m_FogDensity);
    const ColorRGBAf color = GammaToActiveColorSpace(m_FogColor, IsActiveColorSpaceLinear());
    // The colour is written even with fog off.
    values.SetVectorParam(kShaderVecFogColor, Vector4f(color.r, color.g, color.b, color.a));
}

void RenderSettings::ApplyHaloTexture() const
{
    Texture2D* texture = m_HaloTexture.Dereference();
    rendersettings::SetGlobalTexture(rendersettings::s_HaloFalloff,
                                     texture != nullptr ? texture : GetBuiltinFalloffTexture());
}

Texture2D* RenderSettings::GetDefaultSpotCookie() const
{
    if (Texture2D* cookie = m_SpotCookie.Dereference())
        return cookie;
    // A cookie that was unloaded resolves to null here, which leads to a new lookup instead of a
    // dangling pointer.
    if (Texture2D* soft = rendersettings::s_SoftCookie.Dereference())
        return soft;
    // Not found (or unloaded since): ask again; a hit is kept.
    Object* resource = GetBuiltinResourceHooks().GetBuiltinResource(kTexture2DClassID, "Soft.psd");
    // The class is checked before the cast, so a resource of another type counts as not found.
    Texture2D* soft = resource != nullptr && resource->GetClassID() == kTexture2DClassID
                          ? static_cast<Texture2D*>(resource)
                          : nullptr;
    // A miss stores null, so the next call searches again.
    rendersettings::s_SoftCookie = soft;
    return soft;
}

float RenderSettings::CalcFogFactor(float distance) const
{
    if (!m_Fog)
        return 0.0f;
    const float x = m_FogDensity * distance;
    // With density 0.01, distance 100 gives x = 1 and a factor of 1 - exp(-1), about 0.63;
    // distance 0 gives 0.
    return 1.0f - std::exp(-(x * x));
}

RenderSettings* GetRenderSettingsPtr()
{
    return static_cast<RenderSettings*>(GetManagerPtrFromContext(kRenderSettingsSlot));
}

// Dereferences the slot without a test; code that may run before a scene is loaded should use
// GetRenderSettingsPtr and check for null.
RenderSettings& GetRenderSettings() { return *GetRenderSettingsPtr(); }

int GetGlobalFogMode() { return rendersettings::s_GlobalFogMode; }

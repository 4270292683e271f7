#pragma once
// RenderSettings (class 104, a level manager in context slot 18): the scene's
// look: fog, ambient light, halo and flare strengths, the skybox material,
// the halo texture and the default spot-light cookie. Loaded with each level;
// scripts never change it. Its values reach the device after load (fog, the
// attenuation and halo textures) and whenever a render loop asks for the
// ambient (SetupAmbient). Main thread.
#include "Runtime/Core/BaseClasses/GameManager.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Math/ColorRGBAf.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Textures/Texture2D.h"

class RenderSettings : public LevelGameManager
{
    DECLARE_OBJECT_CLASS(RenderSettings, LevelGameManager, kRenderSettingsClassID)
public:
    // Fog mode codes of m_FogMode (0 only as the effective mode of fog off).
    enum { kFogOff = 0, kFogLinear = 1, kFogExp = 2, kFogExp2 = 3 };

    // Fog off, mode 3, linear 0..300, density 0.01, fade speed 3; the rest zero.
    RenderSettings(MemLabelId label, int mode);
    // Clears slot 18 (the game manager's destructor).
    ~RenderSettings() override;

    // The "m_Ambient" -> "m_AmbientLight" rename of old files.
    static void InitializeClass();

    template<class TransferFunction> void Transfer(TransferFunction& transfer);
    // Every value to its default (references kept).
    void Reset() override;
    // Fog density and halo strength into [0, 1].
    void CheckConsistency() override;
    // "_LightTextureB0", fog, halo texture, fixed-function lights off, then
    // (unless bit 0 of mode is set) every light refreshes its halo and flare.
    void PostLoad(int mode) override;

    // The ambient, in the active colour space and halved, to GfxDevice::SetAmbient.
    void SetupAmbient() const;
    // The effective fog mode as the scene fog mode, and velmo_FogStart/End/Density/Color.
    void ApplyFog() const;
    // The global "_HaloFalloff": m_HaloTexture, else the built-in falloff texture.
    void ApplyHaloTexture() const;
    // m_SpotCookie when it resolves, else the built-in "Soft.psd" (looked up
    // until found once, then kept). Null when neither exists.
    Texture2D* GetDefaultSpotCookie() const;
    // The scene's skybox material, or null.
    Material* GetSkyboxMaterial() const { return m_SkyboxMaterial; }
    // 0 with fog off, else 1 - exp(-(density * distance)^2) whatever the mode.
    float CalcFogFactor(float distance) const;

    // The effective fog mode: m_FogMode with fog on, else 0.
    int GetEffectiveFogMode() const { return m_Fog ? m_FogMode : kFogOff; }

    // What each light does when the settings are loaded (re-register its halo
    // and flare); installed by the light code. Null: lights are left alone.
    typedef void (*RefreshLightFunction)(Object& light);
    static void SetRefreshLightFunction(RefreshLightFunction function);

    ColorRGBAf m_AmbientLight;
    float m_HaloStrength = 0.0f;
    float m_FlareStrength = 0.0f;
    float m_FlareFadeSpeed = 3.0f;
    bool m_Fog = false;
    int m_FogMode = kFogExp2;
    ColorRGBAf m_FogColor;
    float m_LinearFogStart = 0.0f;
    float m_LinearFogEnd = 300.0f;
    float m_FogDensity = 0.01f;
    PPtr<Texture2D> m_SpotCookie;
    PPtr<Texture2D> m_HaloTexture;
    PPtr<Material> m_SkyboxMaterial;
};

// The scene's settings (slot 18); callers use it without a null test once a
// scene is loaded.
RenderSettings& GetRenderSettings();
RenderSettings* GetRenderSettingsPtr();

// The scene fog mode the last ApplyFog stored (0 before any): what shader
// passes without a fog mode of their own use (the camera services answer it).
int GetGlobalFogMode();

template<class TransferFunction>
void RenderSettings::Transfer(TransferFunction& transfer)
{
    constexpr UInt32 kSceneFlags = 0x800;
    transfer.Transfer(m_Fog, "m_Fog", kSceneFlags);
    transfer.Align();
    transfer.Transfer(m_FogColor, "m_FogColor", kSceneFlags);
    transfer.Transfer(m_FogMode, "m_FogMode", kSceneFlags);
    transfer.Transfer(m_FogDensity, "m_FogDensity", kSceneFlags);
    transfer.Transfer(m_LinearFogStart, "m_LinearFogStart", kSceneFlags);
    transfer.Transfer(m_LinearFogEnd, "m_LinearFogEnd", kSceneFlags);
    transfer.Transfer(m_AmbientLight, "m_AmbientLight", kSceneFlags);
    transfer.Transfer(m_SkyboxMaterial, "m_SkyboxMaterial", kSceneFlags);
    transfer.Transfer(m_HaloStrength, "m_HaloStrength");
    transfer.Transfer(m_FlareStrength, "m_FlareStrength");
    transfer.Transfer(m_FlareFadeSpeed, "m_FlareFadeSpeed");
    transfer.Transfer(m_HaloTexture, "m_HaloTexture");
    transfer.Transfer(m_SpotCookie, "m_SpotCookie");
    // The base adds no fields; it comes last.
    Super::Transfer(transfer);
}

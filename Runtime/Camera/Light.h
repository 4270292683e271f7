#pragma once
// Light (class 108): the component that lights objects. It owns its
// serialized settings and the values derived from them (final colour, spot
// terms, light texture and keyword), sits in the global LightManager list
// while it is enabled on an active game object, and keeps its halo and flare
// registrations (handles) in step. Main thread only; the list is not locked.
#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/BitField.h"
#include "Runtime/Core/Math/ColorRGBA32.h"
#include "Runtime/Core/Math/ColorRGBAf.h"
#include "Runtime/Core/Math/Matrix4x4f.h"
#include "Runtime/Core/Math/Vector3f.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Scene/Behaviour.h"
#include "Runtime/Textures/Texture.h"

enum LightType
{
    kLightSpot = 0,
    kLightDirectional = 1,
    kLightPoint = 2,
    kLightBakedOnly = 3,
};

enum LightRenderMode
{
    kLightRenderAuto = 0,
    kLightRenderImportant = 1,
    kLightRenderNotImportant = 2,
};

enum LightmappingMode
{
    kLightmappingRealtimeOnly = 0,
    kLightmappingAuto = 1,
    kLightmappingBakedOnly = 2,
};

// What the light texture is for (and so how _LightMatrix0 is built).
enum LightTextureKind
{
    kLightTextureSpotProjection = 0,
    kLightTexturePointRange = 1,
    kLightTextureDirectionalCookie = 2,
    kLightTextureNone = 3,
};

// The light keywords: the first five entries of the keyword registry.
enum LightKeyword
{
    kLightKeywordSpot = 0,
    kLightKeywordDirectional = 1,
    kLightKeywordDirectionalCookie = 2,
    kLightKeywordPoint = 3,
    kLightKeywordPointCookie = 4,
};

// Type-tree field flags of the light's fields.
constexpr UInt32 kLightFieldFlagMain = 0x800;
constexpr UInt32 kLightFieldFlagBakeResult = 0x800000;

struct ShadowSettings
{
    SInt32 m_Type = 0;        // 0 = no shadows
    SInt32 m_Resolution = -1; // -1 = the quality level's
    float m_Strength = 1.0f;
    float m_Bias = 0.05f;        // [0, 10]
    float m_Softness = 4.0f;     // [1, 8]
    float m_SoftnessFade = 1.0f; // [0.1, 5]

    void Reset() { *this = ShadowSettings(); }

    static const char* GetTypeString() { return "ShadowSettings"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Type, "m_Type", kLightFieldFlagMain);
        transfer.Transfer(m_Resolution, "m_Resolution");
        transfer.Transfer(m_Strength, "m_Strength");
        transfer.Transfer(m_Bias, "m_Bias");
        transfer.Transfer(m_Softness, "m_Softness");
        transfer.Transfer(m_SoftnessFade, "m_SoftnessFade");
    }
};

// What a light needs of the render settings, the halo and flare managers and
// the quality settings. The defaults: nothing registered, fresh settings.
// The module installs the real answers; tests install recorders.
class LightServices
{
public:
    virtual float GetHaloStrength() { return 0.5f; }
    virtual float GetFlareStrength() { return 1.0f; }
    virtual float GetFlareFadeSpeed() { return 3.0f; }
    virtual Texture* GetDefaultSpotCookie() { return nullptr; }
    virtual int GetQualityShadowResolution() { return 0; }
    // Halos: a handle of 0 means none was made.
    virtual int AddHalo() { return 0; }
    virtual void UpdateHalo(int, const Vector3f&, ColorRGBA32, float, UInt32) {}
    virtual void DeleteHalo(int) {}
    // Flares: only references that resolve to a flare get one; -1 = none.
    virtual bool IsFlare(SInt32) { return false; }
    virtual int AddFlare() { return -1; }
    virtual void UpdateFlare(int, SInt32, const Vector3f&, bool, float, const ColorRGBAf&, float, UInt32, UInt32) {}
    virtual void DeleteFlare(int) {}

protected:
    LightServices() = default;
    ~LightServices() = default;
};
// The answers every installed services object shares: strengths, fade speed and
// cookie from the scene's render settings (when it has one), shadow resolution
// from the current quality level.
class RenderSettingsLightServices : public LightServices
{
public:
    float GetHaloStrength() override;
    float GetFlareStrength() override;
    float GetFlareFadeSpeed() override;
    Texture* GetDefaultSpotCookie() override;
    int GetQualityShadowResolution() override;

protected:
    RenderSettingsLightServices() = default;
    ~RenderSettingsLightServices() = default;
};
// Null puts the defaults back; the caller keeps the object alive.
void SetLightServices(LightServices* services);
LightServices& GetLightServices();

class Light : public Behaviour
{
    DECLARE_OBJECT_CLASS(Light, Behaviour, kLightClassID)
public:
    typedef NamedPPtr<"PPtr<Flare>"> FlareReference;

    Light(MemLabelId label, int mode);
    // Leaves the list when still linked.
    ~Light() override;

    // "OnTransformChanged"; the light manager (made if missing).
    static void InitializeClass();
    static void CleanupClass();

    // Behaviour::PostLoad, refresh of matrix, position, halo and flare when
    // in the scene (unless mode bit 0), then the derived values.
    void PostLoad(int mode) override;
    // Drops unfit cookies ("Spotlight cookies must be square ..."), clamps.
    void CheckConsistency() override;
    // Serialized defaults; the cookie, flare and lightmapped flag are kept.
    void Reset() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    // Store, invalidate the device record, recompute.
    void SetColor(const ColorRGBAf& color);
    const ColorRGBAf& GetColor() const { return m_Color; }
    // Clamped to [0, 8].
    void SetIntensity(float intensity);
    float GetIntensity() const { return m_Intensity; }
    // Clamped >= 0 / [1, 179] / >= 0, as the consistency check does.
    void SetRange(float range);
    float GetRange() const { return m_Range; }
    void SetSpotAngle(float angle);
    float GetSpotAngle() const { return m_SpotAngle; }
    void SetCookieSize(float size);
    float GetCookieSize() const { return m_CookieSize; }
    void SetType(int type);
    int GetType() const { return m_Type; }
    void SetCookie(Texture* cookie);
    Texture* GetCookie() const { return m_Cookie; }
    void SetDrawHalo(bool drawHalo);
    bool GetDrawHalo() const { return m_DrawHalo; }
    void SetFlare(SInt32 flareInstanceID);
    SInt32 GetFlareID() const { return m_Flare.GetInstanceID(); }
    void SetRenderMode(int mode) { m_RenderMode = mode; }
    int GetRenderMode() const { return m_RenderMode; }
    void SetLightmappingMode(int mode) { m_Lightmapping = mode; }
    int GetLightmappingMode() const { return m_Lightmapping; }
    void SetCullingMask(UInt32 mask) { m_CullingMask.m_Bits = mask; }
    UInt32 GetCullingMask() const { return m_CullingMask.m_Bits; }
    bool GetActuallyLightmapped() const { return m_ActuallyLightmapped; }
    void SetActuallyLightmapped(bool value) { m_ActuallyLightmapped = value; }
    const ShadowSettings& GetShadows() const { return m_Shadows; }
    void SetShadows(const ShadowSettings& shadows) { m_Shadows = shadows; }

    const ColorRGBAf& GetFinalColor() const { return m_FinalColor; }
    float GetSpotCotangent() const { return m_SpotCotangent; }
    float GetSpotSecant() const { return m_SpotSecant; }
    Texture* GetLightTexture() const { return m_LightTexture; }
    int GetLightTextureKind() const { return m_LightTextureKind; }
    int GetLightKeyword() const { return m_LightKeyword; }
    int GetHaloHandle() const { return m_HaloHandle; }
    int GetFlareHandle() const { return m_FlareHandle; }
    const Matrix4x4f& GetWorldToLocalMatrix() const { return m_WorldToLocalMatrix; }
    const Vector3f& GetWorldPosition() const { return m_WorldPosition; }

    // m_Resolution, or the quality level's when -1.
    int GetShadowResolution() const;
    // Point: range >= 1e-8; spot: range and angle >= 0.001; others: true.
    bool IsValidToRender() const;
    // 25 / range², the quadratic term of the attenuation.
    float GetAttenuationFactor() const;
    // 1 / (1 + s * 25 / range²) for a squared distance s; 0 for range 0.
    float AttenuateDistanceSquared(float distanceSquared) const;

    // The device record (built when invalid; "Unsupported light type" for a
    // type above 3) with red, green and blue scaled by colorFactor.
    GfxVertexLight GetDeviceLight(float colorFactor);
    bool IsDeviceLightValid() const { return m_DeviceLightValid; }
    // _LightMatrix0 = M * worldToLight; nothing is written for kind 3.
    void SetupLightTextureMatrix(const Matrix4x4f& worldToLight, Matrix4x4f& output) const;
    // Clears keywords 0..4 in the global set and sets the light's.
    void SetLightKeyword() const;
    // _LightColor0 (device vector 34) = final colour * fade; the light
    // texture, when it resolves, as the global "_LightTexture0".
    void SetPropertiesForPass(float fade) const;

    void RecalculateDerived();
    void UpdateHalo();
    void UpdateFlare();
    // When in the manager: refresh and recompute; always invalidates the record.
    void OnTransformChanged();

    // The manager list's links.
    Light* GetNextInList() const { return m_ListNext; }
    bool IsInList() const { return m_InList; }

private:
    friend class LightManager;
    bool IsLit() const;
    void RefreshTransform();

    Light* m_ListPrev = nullptr;
    Light* m_ListNext = nullptr;
    bool m_InList = false;
    Matrix4x4f m_WorldToLocalMatrix;
    Vector3f m_WorldPosition;
    ShadowSettings m_Shadows;
    ColorRGBAf m_Color = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    ColorRGBAf m_FinalColor = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    FlareReference m_Flare;
    PPtr<Texture> m_Cookie;
    BitField m_CullingMask = BitField(0xFFFFFFFFu);
    float m_Intensity = 1.0f;
    float m_Range = 10.0f;
    float m_SpotAngle = 30.0f;
    float m_CookieSize = 10.0f;
    float m_SpotCotangent = 3.7320509f;
    float m_SpotSecant = 1.0352762f;
    SInt32 m_RenderMode = kLightRenderAuto;
    SInt32 m_Lightmapping = kLightmappingAuto;
    SInt32 m_Type = kLightPoint;
    bool m_DrawHalo = false;
    bool m_ActuallyLightmapped = false;
    PPtr<Texture> m_LightTexture;
    SInt32 m_LightTextureKind = kLightTextureSpotProjection;
    SInt32 m_LightKeyword = kLightKeywordDirectional;
    SInt32 m_HaloHandle = 0;
    SInt32 m_FlareHandle = -1;
    GfxVertexLight m_DeviceLight;
    bool m_DeviceLightValid = false;
};

template<class TransferFunction>
void Light::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Type, "m_Type", kLightFieldFlagMain);
    transfer.Transfer(m_Color, "m_Color", kLightFieldFlagMain);
    transfer.Transfer(m_Intensity, "m_Intensity");
    transfer.Transfer(m_Range, "m_Range", kLightFieldFlagMain);
    transfer.Transfer(m_SpotAngle, "m_SpotAngle", kLightFieldFlagMain);
    transfer.Transfer(m_CookieSize, "m_CookieSize");
    transfer.Transfer(m_Shadows, "m_Shadows");
    transfer.Transfer(m_Cookie, "m_Cookie");
    transfer.Transfer(m_DrawHalo, "m_DrawHalo", kLightFieldFlagMain);
    transfer.Transfer(m_ActuallyLightmapped, "m_ActuallyLightmapped", kLightFieldFlagBakeResult);
    transfer.Align();
    transfer.Transfer(m_Flare, "m_Flare");
    transfer.Transfer(m_RenderMode, "m_RenderMode");
    transfer.Transfer(m_CullingMask, "m_CullingMask");
    transfer.Transfer(m_Lightmapping, "m_Lightmapping");
}

// The single global list of lights in their manager, in the order added.
class LightManager
{
public:
    LightManager() = default;
    // Unlinks every member.
    ~LightManager();
    LightManager(const LightManager&) = delete;
    LightManager& operator=(const LightManager&) = delete;

    // Appends; a linked light is first unlinked.
    void AddLight(Light& light);
    // Unlinks; a light not linked is left alone.
    void RemoveLight(Light& light);
    // Members of the type whose culling mask holds the layer's bit, in order.
    void GetLightsOfType(int type, int layer, dynamic_array<Light*>& out) const;
    Light* GetFirstLight() const { return m_First; }
    size_t GetLightCount() const { return m_Count; }

private:
    Light* m_First = nullptr;
    Light* m_Last = nullptr;
    size_t m_Count = 0;
};

// Made by the class initialisation (again harmless), destroyed at clean-up.
void InitializeLightManager();
void CleanupLightManager();
// Null outside that span.
LightManager* GetLightManagerPtr();

// Gamma to linear for one channel (alpha is never converted).
float LightGammaToLinear(float value);
// The attenuation texture's profile at t = d² / r².
float LightAttenuationCurve(float t);

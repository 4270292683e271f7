/*
 * Keeps a light's settings, the values worked out from them, and the manager's linked list of
 * lights. Setters for colour, intensity, range, angle and type mark the device record stale and
 * call RecalculateDerived, which picks the texture, its matrix kind and the shader keyword,
 * computes the final colour and spot terms, then refreshes halo and flare. GetDeviceLight rebuilds
 * its record only when asked while it is stale. The methods that set up a pass just read the
 * derived values, so these must be current by then. Halos, flares and quality defaults go through
 * a replaceable LightServices.
 */
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/CameraSettings.h"
#include "Runtime/Camera/RenderSettings.h"
#include <algorithm>
#include <cmath>
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/BaseClasses/MessageHandler.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderProperties/PropertySheet.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderKeywords.h"
#include "Runtime/Scene/ActiveColorSpace.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D.h"

IMPLEMENT_OBJECT_CLASS(Light)

namespace lightimpl
{
// The render settings' answers when the scene has them; otherwise fresh ones.
class DefaultLightServices final : public RenderSettingsLightServices
{
};
DefaultLightServices s_DefaultServices;
// Not null at any time: SetLightServices puts the default back when given null, so
// GetLightServices can dereference it.
LightServices* s_Services = &s_DefaultServices;
LightManager* s_Manager = nullptr;

// The render settings' load re-registers each light's halo and flare.
void RefreshLightForSettings(Object& light)
{
    static_cast<Light&>(light).UpdateHalo();
    static_cast<Light&>(light).UpdateFlare();
}

void OnTransformChangedMessage(Object& receiver, int, MessageData&)
{
    // The cast holds because InitializeClass registers this handler for the Light class ID.
    static_cast<Light&>(receiver).OnTransformChanged();
}

// Null for a component without a game object; callers then keep the old position or use +Z as the
// direction.
Transform* TransformOf(const Component& component)
{
    GameObject* go = component.GetGameObjectOrNull();
    return go != nullptr ? static_cast<Transform*>(go->GetTransformComponent()) : nullptr;
}

UInt32 LayerMaskOf(const Component& component)
{
    GameObject* go = component.GetGameObjectOrNull();
    // Without a game object the mask is bit 0, that is layer 0.
    return go != nullptr ? go->GetLayerMask() : 1u;
}

// clamp that keeps NaN out: a NaN becomes the lower bound.
float ClampLight(float value, float low, float high)
{
    // Written as a negated >= because each comparison with NaN is false; value < low would let NaN
    // through.
    if (!(value >= low))
        return low;
    return value > high ? high : value;
}
// NaN fails the test here too and gives low.
float AtLeast(float value, float low) { return value >= low ? value : low; }
} // namespace lightimpl

void SetLightServices(LightServices* services)
{
    lightimpl::s_Services = services != nullptr ? services : &lightimpl::s_DefaultServices;
}
LightServices& GetLightServices() { return *lightimpl::s_Services; }

// The sRGB curve for one channel: linear near black, then a power of 2.4, so 0.5 gives about
// 0.214. From 1 up it is a plain power, which meets the middle part at 1 and carries on for
// brighter values: 2 gives about 5.28.
float LightGammaToLinear(float value)
{
    if (value <= 0.04045f)
        return value / 12.92f;
    if (value < 1.0f)
        return std::pow((value + 0.055f) / 1.055f, 2.4f);
    return std::pow(value, 2.4f);
}

// The same falloff as AttenuateDistanceSquared, with t as squared distance over squared range, but
// faded to reach zero at t = 1. At t = 0.64 it gives 1/17, about 0.059; at 0.82 the fade is one
// half, so 1/21.5 becomes about 0.023.
float LightAttenuationCurve(float t)
{
    // 0.64 as the single-precision square of 0.8.
    const float kFadeStart = 0.8f * 0.8f;
    if (t < kFadeStart)
        return 1.0f / (1.0f + 25.0f * t);
    if (t > 1.0f)
        return 0.0f;
    return 1.0f / (1.0f + 25.0f * t) * (1.0f - (t - kFadeStart) / (1.0f - kFadeStart));
}

// ---- LightManager --------------------------------------------------------

LightManager::~LightManager()
{
    // RemoveLight clears each light's links and flag, so lights that outlive the manager keep no
    // pointers into the list.
    while (m_First != nullptr)
        RemoveLight(*m_First);
}

// Appends at the tail through links stored in the light itself, so nothing is allocated and a
// light can be in one list only. A light already listed is taken out first and so moves to the
// end.
void LightManager::AddLight(Light& light)
{
    if (light.m_InList)
        RemoveLight(light);
    light.m_ListPrev = m_Last;
    light.m_ListNext = nullptr;
    if (m_Last != nullptr)
        m_Last->m_ListNext = &light;
    else
        m_First = &light;
    m_Last = &light;
    light.m_InList = true;
    ++m_Count;
}

void LightManager::RemoveLight(Light& light)
{
    // The flag makes a second removal do nothing; null links alone could not tell a lone listed
    // light from an unlisted one.
    if (!light.m_InList)
        return;
    if (light.m_ListPrev != nullptr)
        light.m_ListPrev->m_ListNext = light.m_ListNext;
    else
        m_First = light.m_ListNext;
    if (light.m_ListNext != nullptr)
        light.m_ListNext->m_ListPrev = light.m_ListPrev;
    else
        m_Last = light.m_ListPrev;
    light.m_ListPrev = light.m_ListNext = nullptr;
    light.m_InList = false;
    --m_Count;
}

void LightManager::GetLightsOfType(int type, int layer, dynamic_array<Light*>& out) const
{
    // A layer outside 0..31 gives no bit and so matches no light; layer 8 gives 0x100.
    const UInt32 bit = layer >= 0 && layer < 32 ? 1u << layer : 0u;
    // Matches are appended in list order; what out already holds stays.
    for (Light* light = m_First; light != nullptr; light = light->m_ListNext)
        if (light->GetType() == type && (light->GetCullingMask() & bit) != 0)
            out.push_back(light);
}

void InitializeLightManager()
{
    if (lightimpl::s_Manager == nullptr)
        lightimpl::s_Manager = new LightManager();
}

void CleanupLightManager()
{
    delete lightimpl::s_Manager;
    lightimpl::s_Manager = nullptr;
}

LightManager* GetLightManagerPtr() { return lightimpl::s_Manager; }

// ---- Light ---------------------------------------------------------------

Light::Light(MemLabelId label, int mode) : Behaviour(label, mode)
{
    m_Shadows.Reset();
}

Light::~Light()
{
    // The manager's destructor clears this flag, so a light destroyed after it skips the removal.
    if (m_InList)
    {
        if (LightManager* manager = GetLightManagerPtr())
            manager->RemoveLight(*this);
    }
}

void Light::InitializeClass()
{
    RegisterMessageHandler(kClassID, kOnTransformChanged, &lightimpl::OnTransformChangedMessage, kMessageParameterInt);
    InitializeLightManager();
    RenderSettings::SetRefreshLightFunction(&lightimpl::RefreshLightForSettings);
}

void Light::CleanupClass()
{
    // Unhooked first, so that the render settings no longer hold a callback into lights once the
    // manager goes.
    RenderSettings::SetRefreshLightFunction(nullptr);
    CleanupLightManager();
}

bool Light::IsLit() const
{
    // In the list, or about to be: the membership flag is set before AddToManager runs.
    if (IsAddedToManager())
        return true;
    GameObject* go = GetGameObjectOrNull();
    return go != nullptr && go->IsActive() && GetEnabled();
}

// Caches the world position and the unscaled world-to-local matrix. Without a transform the
// previous values stay.
void Light::RefreshTransform()
{
    if (Transform* transform = lightimpl::TransformOf(*this))
    {
        m_WorldToLocalMatrix = transform->GetWorldToLocalMatrixNoScale();
        m_WorldPosition = transform->GetPosition();
    }
}

void Light::PostLoad(int mode)
{
    Behaviour::PostLoad(mode);
    if ((mode & 1) == 0 && IsLit())
    {
        // The position must be fresh before the halo and flare are placed with it.
        RefreshTransform();
        UpdateHalo();
        UpdateFlare();
    }
    // Loading writes fields without the setters, so the record and the derived values are brought
    // up to date here.
    m_DeviceLightValid = false;
    RecalculateDerived();
}

void Light::CheckConsistency()
{
    Behaviour::CheckConsistency();
    if (Texture* cookie = m_Cookie)
    {
        // A point light needs a cubemap cookie and the other types must not have one: a cubemap on
        // a spot light is dropped, and so is a flat texture on a point light.
        const bool isCubemap = IsDerivedFromClassID(cookie->GetClassID(), kCubemapClassID);
        if (isCubemap != (m_Type == kLightPoint))
            m_Cookie = nullptr;
    }
    if (m_Type == kLightSpot)
    {
        // Read again, because the test above may have cleared it.
        Texture* cookie = m_Cookie;
        if (cookie != nullptr && cookie->GetDataWidth() != cookie->GetDataHeight())
        {
            ErrorStringObject("Spotlight cookies must be square (width and height must be equal)", this);
            m_Cookie = nullptr;
        }
    }
    m_Range = lightimpl::AtLeast(m_Range, 0.0f);
    // Half the angle stays within 0.5 to 89.5 degrees, where neither the sine nor the cosine that
    // RecalculateDerived divides by is zero.
    m_SpotAngle = lightimpl::ClampLight(m_SpotAngle, 1.0f, 179.0f);
    m_CookieSize = lightimpl::AtLeast(m_CookieSize, 0.0f);
    m_Shadows.m_Bias = lightimpl::ClampLight(m_Shadows.m_Bias, 0.0f, 10.0f);
    m_Shadows.m_Softness = lightimpl::ClampLight(m_Shadows.m_Softness, 1.0f, 8.0f);
    m_Shadows.m_SoftnessFade = lightimpl::ClampLight(m_Shadows.m_SoftnessFade, 0.1f, 5.0f);
}

void Light::Reset()
{
    Behaviour::Reset();
    m_Color = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    m_Intensity = 1.0f;
    m_Range = 10.0f;
    m_SpotAngle = 30.0f;
    m_CookieSize = 10.0f;
    // Cotangent and secant of 15 degrees, half the default angle of 30. Reset does not call
    // RecalculateDerived, so these two must change together with that angle.
    m_SpotCotangent = 3.7320509f;
    m_SpotSecant = 1.0352762f;
    m_RenderMode = kLightRenderAuto;
    m_Lightmapping = kLightmappingAuto;
    m_Type = kLightPoint;
    m_DrawHalo = false;
    m_CullingMask.m_Bits = 0xFFFFFFFFu;
    m_Shadows.Reset();
}

void Light::AddToManager()
{
    // Comes first because UpdateHalo and UpdateFlare place their effects at the cached position.
    RefreshTransform();
    if (LightManager* manager = GetLightManagerPtr())
        manager->AddLight(*this);
    UpdateHalo();
    UpdateFlare();
}

void Light::RemoveFromManager()
{
    if (LightManager* manager = GetLightManagerPtr())
        manager->RemoveLight(*this);
    LightServices& services = GetLightServices();
    // The two kinds of handle mark "none" differently: 0 for a halo, -1 for a flare. Resetting
    // them lets the next update create new ones.
    if (m_HaloHandle != 0)
        services.DeleteHalo(m_HaloHandle);
    m_HaloHandle = 0;
    if (m_FlareHandle != -1)
        services.DeleteFlare(m_FlareHandle);
    m_FlareHandle = -1;
}

void Light::OnTransformChanged()
{
    // An unlisted light skips the refresh, as AddToManager does it on entry. The device record is
    // marked stale either way, since it takes its direction straight from the transform.
    if (IsAddedToManager())
    {
        RefreshTransform();
        RecalculateDerived();
    }
    m_DeviceLightValid = false;
}

void Light::SetColor(const ColorRGBAf& color)
{
    m_Color = color;
    m_DeviceLightValid = false;
    RecalculateDerived();
}

void Light::SetIntensity(float intensity)
{
    // NaN and negative values become 0, and 12 becomes 8.
    m_Intensity = lightimpl::ClampLight(intensity, 0.0f, 8.0f);
    m_DeviceLightValid = false;
    RecalculateDerived();
}

void Light::SetRange(float range)
{
    m_Range = lightimpl::AtLeast(range, 0.0f);
    m_DeviceLightValid = false;
    RecalculateDerived();
}

void Light::SetSpotAngle(float angle)
{
    m_SpotAngle = lightimpl::ClampLight(angle, 1.0f, 179.0f);
    m_DeviceLightValid = false;
    RecalculateDerived();
}

void Light::SetCookieSize(float size)
{
    // SetupLightTextureMatrix reads the size directly, so no stored value needs recalculating.
    m_CookieSize = lightimpl::AtLeast(size, 0.0f);
}

void Light::SetType(int type)
{
    m_Type = type;
    m_DeviceLightValid = false;
    RecalculateDerived();
}

void Light::SetCookie(Texture* cookie)
{
    m_Cookie = cookie;
    // The cookie decides texture, kind and keyword, but is no part of the device record, which
    // therefore stays valid.
    RecalculateDerived();
}

void Light::SetDrawHalo(bool drawHalo)
{
    m_DrawHalo = drawHalo;
    UpdateHalo();
}

void Light::SetFlare(SInt32 flareInstanceID)
{
    m_Flare = FlareReference();
    m_Flare.SetInstanceID(flareInstanceID);
    UpdateFlare();
}

int Light::GetShadowResolution() const
{
    // -1 means the light has no resolution of its own and follows the quality setting.
    return m_Shadows.m_Resolution == -1 ? GetLightServices().GetQualityShadowResolution() : m_Shadows.m_Resolution;
}

bool Light::IsValidToRender() const
{
    // Too small a range or spot angle rules a light out, with a stricter range limit for spots
    // than for points. Other types have no range to check and pass.
    if (m_Type == kLightPoint)
        return m_Range >= 1e-8f;
    if (m_Type == kLightSpot)
        return m_Range >= 0.001f && m_SpotAngle >= 0.001f;
    return true;
}

// The factor on squared distance: a range of 10 gives 0.25, so at the full range the light is down
// to 1/26. Callers must allow for a range of 0, which divides by zero.
float Light::GetAttenuationFactor() const { return 25.0f / (m_Range * m_Range); }

float Light::AttenuateDistanceSquared(float distanceSquared) const
{
    // A light of no range lights nothing (0 / 0 would give NaN at its centre).
    if (!(m_Range * m_Range > 0.0f))
        return 0.0f;
    // With range 10 and a distance of 5 (25 squared) this is 1 / 7.25, about 0.138.
    return 1.0f / (1.0f + distanceSquared * 25.0f / (m_Range * m_Range));
}

// Rebuilds what passes, halo and flare read from the settings. It leaves the device record's flag
// alone, so a caller that changes something in the record must clear it too.
void Light::RecalculateDerived()
{
    Texture* cookie = m_Cookie;
    switch (m_Type)
    {
    case kLightPoint:
        m_LightTexture = cookie != nullptr ? cookie : static_cast<Texture*>(GetBuiltinAttenuationTexture());
        m_LightTextureKind = kLightTexturePointRange;
        m_LightKeyword = cookie != nullptr ? kLightKeywordPointCookie : kLightKeywordPoint;
        break;
    case kLightDirectional:
        m_LightTexture = cookie;
        m_LightTextureKind = cookie != nullptr ? kLightTextureDirectionalCookie : kLightTextureNone;
        m_LightKeyword = cookie != nullptr ? kLightKeywordDirectionalCookie : kLightKeywordDirectional;
        break;
    case kLightSpot:
        // The services may have no default cookie, which leaves the texture null;
        // SetPropertiesForPass allows for that.
        m_LightTexture = cookie != nullptr ? cookie : GetLightServices().GetDefaultSpotCookie();
        m_LightTextureKind = kLightTextureSpotProjection;
        m_LightKeyword = kLightKeywordSpot;
        break;
    default: // baked-only and unknown types keep theirs
        break;
    }

    ColorRGBAf color = m_Color;
    // Only r, g and b are converted; alpha is scaled by the intensity alone. In linear space a
    // channel of 0.5 at intensity 2 ends near 0.43. The result is stored, so a change of colour
    // space shows only after the next call.
    if (GetActiveColorSpace() == 1)
    {
        color.r = LightGammaToLinear(color.r);
        color.g = LightGammaToLinear(color.g);
        color.b = LightGammaToLinear(color.b);
    }
    m_FinalColor = ColorRGBAf(color.r * m_Intensity, color.g * m_Intensity, color.b * m_Intensity,
                              color.a * m_Intensity);

    // Degrees to radians for half the cone: 30 gives 15 degrees, about 0.262, with a cotangent of
    // about 3.732.
    const float halfAngle = m_SpotAngle * 0.5f / 360.0f * 2.0f * 3.14159265358979f;
    m_SpotCotangent = std::cos(halfAngle) / std::sin(halfAngle);
    m_SpotSecant = 1.0f / std::cos(halfAngle);

    // Last, because the flare is drawn with m_FinalColor.
    UpdateHalo();
    UpdateFlare();
}

// Returns a copy of the cached record with r, g and b scaled by colorFactor. The factor never
// enters the cache, so callers can pass different ones without a rebuild; alpha is left unscaled.
GfxVertexLight Light::GetDeviceLight(float colorFactor)
{
    if (!m_DeviceLightValid)
    {
        GfxVertexLight& record = m_DeviceLight;
        record.type = m_Type;
        Transform* transform = lightimpl::TransformOf(*this);
        const Vector3f forward = transform != nullptr ? transform->TransformDirection(Vector3f(0.0f, 0.0f, 1.0f))
                                                      : Vector3f(0.0f, 0.0f, 1.0f);
        const float quadratic = GetAttenuationFactor();
        auto setVector = [](float* out, float x, float y, float z, float w) {
            out[0] = x;
            out[1] = y;
            out[2] = z;
            out[3] = w;
        };
        switch (m_Type)
        {
        case kLightDirectional:
            // A w of 0 marks a direction and the 1 in the other cases a position; a spotAngle of
            // -1 means no cone.
            setVector(record.position, forward.x, forward.y, forward.z, 0.0f);
            record.quadAtten = 0.0f;
            record.spotAngle = -1.0f;
            setVector(record.spotDirection, 1.0f, 0.0f, 0.0f, 0.0f);
            break;
        case kLightSpot:
            setVector(record.position, m_WorldPosition.x, m_WorldPosition.y, m_WorldPosition.z, 1.0f);
            setVector(record.spotDirection, forward.x, forward.y, forward.z, 0.0f);
            record.spotAngle = m_SpotAngle;
            record.quadAtten = quadratic;
            break;
        case kLightPoint:
            setVector(record.position, m_WorldPosition.x, m_WorldPosition.y, m_WorldPosition.z, 1.0f);
            record.spotAngle = -1.0f;
            record.quadAtten = quadratic;
            setVector(record.spotDirection, 1.0f, 0.0f, 0.0f, 0.0f);
            break;
        // Position, direction and attenuation keep their earlier values; only type, colour and
        // range are written.
        case kLightBakedOnly:
            break;
        default:
            ErrorStringObject("Unsupported light type", this);
            break;
        }
        setVector(record.color, m_FinalColor.r, m_FinalColor.g, m_FinalColor.b, m_FinalColor.a);
        record.range = m_Range;
        // Set for an unsupported type as well, so its error comes once per change and not on each
        // call.
        m_DeviceLightValid = true;
    }
    GfxVertexLight result = m_DeviceLight;
    for (int i = 0; i < 3; ++i)
        result.color[i] *= colorFactor;
    return result;
}

// Builds the matrix from world space to the light texture's coordinates: worldToLight applies
// first, then the part that depends on the texture kind. With no such kind, output is left
// untouched.
void Light::SetupLightTextureMatrix(const Matrix4x4f& worldToLight, Matrix4x4f& output) const
{
    Matrix4x4f m;
    switch (m_LightTextureKind)
    {
    case kLightTextureSpotProjection:
    {
        Matrix4x4f scale;
        scale.SetScale(Vector3f(1.0f / m_Range, 1.0f / m_Range, 1.0f / m_Range));
        Matrix4x4f projection;
        // Makes w equal to z * 2 * tan(half angle). At the cone's edge x is z * tan(half angle),
        // so x / w is 0.5 at any depth, and the cone spans -0.5 to 0.5.
        projection.Get(3, 2) = 2.0f / m_SpotCotangent;
        projection.Get(3, 3) = 0.0f;
        MultiplyMatrices4x4(projection, scale, m);
        break;
    }
    case kLightTexturePointRange:
        // Distances come out as fractions of the range: with range 10, a point 5 away has length
        // 0.5.
        m.SetScale(Vector3f(1.0f / m_Range, 1.0f / m_Range, 1.0f / m_Range));
        break;
    case kLightTextureDirectionalCookie:
    {
        Matrix4x4f translate;
        translate.SetTranslate(Vector3f(0.5f, 0.5f, 0.0f));
        Matrix4x4f scale;
        // With a cookie size of 10, x from -5 to 5 maps to 0 to 1 after the half shift. Zero on z
        // drops the depth, so the cookie is the same all along the light's direction.
        scale.SetScale(Vector3f(1.0f / m_CookieSize, 1.0f / m_CookieSize, 0.0f));
        MultiplyMatrices4x4(translate, scale, m);
        break;
    }
    default:
        return;
    }
    MultiplyMatrices4x4(m, worldToLight, output);
}

void Light::SetLightKeyword() const
{
    // The light keywords exclude each other, so the whole run is cleared before one is set. A new
    // one must lie between these two ends to be cleared as well.
    for (int keyword = kLightKeywordSpot; keyword <= kLightKeywordPointCookie; ++keyword)
        g_ShaderKeywords.Disable(keyword);
    g_ShaderKeywords.Enable(m_LightKeyword);
}

void Light::SetPropertiesForPass(float fade) const
{
    // The pass's light colour slot among the built-in vectors.
    const int kLightPassColorVector = 34;
    // Here fade scales alpha too, unlike colorFactor in GetDeviceLight.
    GetGfxDevice().GetBuiltinParamValues().SetVectorParam(
        kLightPassColorVector,
        Vector4f(m_FinalColor.r * fade, m_FinalColor.g * fade, m_FinalColor.b * fade, m_FinalColor.a * fade));
    Texture* texture = m_LightTexture;
    // Without a texture the global property keeps what an earlier light set.
    if (texture != nullptr && ShaderKit::g_GlobalProperties != nullptr)
    {
        static FastPropertyName s_LightTexture0("_LightTexture0");
        ShaderKit::g_GlobalProperties->SetTexture(s_LightTexture0.index, texture);
    }
}

// Brings the halo in line with the settings: creates it when first needed, updates it while the
// light is lit and wants one, and deletes it otherwise. Repeated calls reuse the handle.
void Light::UpdateHalo()
{
    LightServices& services = GetLightServices();
    if (m_DrawHalo && IsLit())
    {
        if (m_HaloHandle == 0)
        {
            m_HaloHandle = services.AddHalo();
            // No halo was given; the handle stays 0, so the next update tries again.
            if (m_HaloHandle == 0)
                return;
        }
        const float strength = services.GetHaloStrength();
        // Uses the colour as set, not the final one. With strength 0.5, intensity 1, alpha 1 and
        // range 10, a red of 1 becomes 0.5 and the size 5.
        const float scale = strength * m_Intensity * m_Color.a;
        const ColorRGBAf color(m_Color.r * scale, m_Color.g * scale, m_Color.b * scale, m_Color.a * scale);
        services.UpdateHalo(m_HaloHandle, m_WorldPosition, ColorRGBA32(color), strength * m_Range,
                            lightimpl::LayerMaskOf(*this));
    }
    else if (m_HaloHandle != 0)
    {
        services.DeleteHalo(m_HaloHandle);
        m_HaloHandle = 0;
    }
}

// Works like UpdateHalo, but also needs an instance ID that the services accept as a flare.
void Light::UpdateFlare()
{
    LightServices& services = GetLightServices();
    const SInt32 flare = m_Flare.GetInstanceID();
    if (flare != 0 && services.IsFlare(flare) && IsLit())
    {
        const bool infinite = m_Type == kLightDirectional;
        Vector3f position = m_WorldPosition;
        // A directional light has no place in the scene, so its forward direction is passed as the
        // position and the infinite flag tells the services so.
        if (infinite)
        {
            Transform* transform = lightimpl::TransformOf(*this);
            position = transform != nullptr ? transform->TransformDirection(Vector3f(0.0f, 0.0f, 1.0f))
                                            : Vector3f(0.0f, 0.0f, 1.0f);
        }
        if (m_FlareHandle == -1)
            m_FlareHandle = services.AddFlare();
        if (m_FlareHandle == -1)
            return;
        services.UpdateFlare(m_FlareHandle, flare, position, infinite, services.GetFlareStrength(), m_FinalColor,
                             services.GetFlareFadeSpeed(), lightimpl::LayerMaskOf(*this), 6u);
    }
    else if (m_FlareHandle != -1)
    {
        services.DeleteFlare(m_FlareHandle);
        m_FlareHandle = -1;
    }
}

float RenderSettingsLightServices::GetHaloStrength()
{
    RenderSettings* settings = GetRenderSettingsPtr();
    // Without render settings the base class's default applies, as in the two methods below.
    return settings != nullptr ? settings->m_HaloStrength : LightServices::GetHaloStrength();
}

float RenderSettingsLightServices::GetFlareStrength()
{
    RenderSettings* settings = GetRenderSettingsPtr();
    return settings != nullptr ? settings->m_FlareStrength : LightServices::GetFlareStrength();
}

float RenderSettingsLightServices::GetFlareFadeSpeed()
{
    RenderSettings* settings = GetRenderSettingsPtr();
    return settings != nullptr ? settings->m_FlareFadeSpeed : LightServices::GetFlareFadeSpeed();
}

Texture* RenderSettingsLightServices::GetDefaultSpotCookie()
{
    RenderSettings* settings = GetRenderSettingsPtr();
    // Null without render settings, so a spot light without a cookie then has no light texture.
    return settings != nullptr ? static_cast<Texture*>(settings->GetDefaultSpotCookie()) : nullptr;
}

int RenderSettingsLightServices::GetQualityShadowResolution() { return GetCameraSettings().shadowResolution; }

/*
 * Keeps a list of halo records for lights and draws them as camera-facing discs. Lights reach the
 * list through the light services installed at class start, which forward halo calls to the
 * scene's manager and flare calls to the flare manager. After loading, the manager is registered
 * with the camera manager, which calls back while a camera renders. That call takes the current
 * camera's matrix and culling mask, builds the visible halos in camera space in one dynamic vertex
 * chunk, and draws them with a shared material that is made on first need.
 */
#include "Runtime/Camera/HaloManager.h"
#include <cmath>
#include <cstring>
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/Flares.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Math/FloatConversion.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"

IMPLEMENT_OBJECT_CLASS(HaloManager)

namespace
{
constexpr int kHaloHideFlags = 13;
// Position, colour and the first texture coordinates.
constexpr UInt32 kHaloChannels = (1u << 0) | (1u << 2) | (1u << 3);
// An instance ID rather than a pointer, so a material that has since been destroyed is noticed
// when the ID is dereferenced, and a new one is made.
SInt32 s_HaloMaterialID = 0;

struct HaloVertex
{
    Vector3f position;
    UInt32 color;
    float u, v;
};
// The vertices are written straight into the device's chunk, so the struct must match
// kHaloChannels without padding: 12 bytes of position, 4 of colour and 8 of texture coordinates.
static_assert(sizeof(HaloVertex) == 24, "position, colour, uv");
// The lights' halos go to the scene's halo manager, their flares to the flare manager.
class EffectLightServices final : public RenderSettingsLightServices
{
public:
    int AddHalo() override
    {
        HaloManager* manager = GetHaloManagerPtr();
        // Without a halo manager the light gets 0, a handle no record receives, because the
        // manager's numbering starts at 1.
        return manager != nullptr ? manager->AddHalo() : 0;
    }
    void UpdateHalo(int handle, const Vector3f& position, ColorRGBA32 color, float size, UInt32 layers) override
    {
        if (HaloManager* manager = GetHaloManagerPtr())
            manager->UpdateHalo(handle, position, color, size, layers);
    }
    void DeleteHalo(int handle) override
    {
        if (HaloManager* manager = GetHaloManagerPtr())
            manager->DeleteHalo(handle);
    }
    bool IsFlare(SInt32 instanceID) override { return ResolveFlare(instanceID) != nullptr; }
    int AddFlare() override { return FlareManager::Get().AddFlare(); }
    void UpdateFlare(int index, SInt32 flare, const Vector3f& position, bool directional, float brightness,
                     const ColorRGBAf& color, float fadeSpeed, UInt32 layers, UInt32 ignoreLayers) override
    {
        FlareManager::Get().UpdateFlare(index, flare, position, directional, brightness, color, fadeSpeed, layers,
                                        ignoreLayers);
    }
    void DeleteFlare(int index) override { FlareManager::Get().DeleteFlare(index); }
};
EffectLightServices s_LightServices;
} // namespace

void HaloManager::InitializeClass() { SetLightServices(&s_LightServices); }

void HaloManager::CleanupClass()
{
    // Uninstalls the services only while they are still the installed ones, so services set by
    // someone else in the meantime stay in place.
    if (&GetLightServices() == &s_LightServices)
        SetLightServices(nullptr);
}

LightServices& GetEffectLightServices() { return s_LightServices; }

HaloManager::~HaloManager()
{
    // The camera manager holds a raw pointer to this object, so it has to be taken out before the
    // object goes; the manager itself may already be gone.
    if (CameraManager* cameras = GetCameraManagerPtr())
        cameras->RemoveRenderable(this);
}

void HaloManager::PostLoad(int mode)
{
    Super::PostLoad(mode);
    // Once: a second load must not draw the halos twice.
    CameraManager* cameras = GetCameraManagerPtr();
    if (cameras != nullptr && !m_Registered)
    {
        cameras->AddRenderable(3000, this);
        m_Registered = true;
    }
}

void HaloManager::RenderRenderable(const CameraCullingResults& cullResults)
{
    // The culling parameters carry the camera's culling mask.
    RenderHalos(cullResults.parameters.cullingMask, cullResults.replacementShader != nullptr);
}

int HaloManager::AddHalo()
{
    Halo halo;
    // New records go to the end, so handles rise along the list. With handles 1, 2, 3, deleting 2
    // makes the next one 4, but deleting 3 makes the next one 3 again, so a light must forget its
    // handle once it has deleted the halo.
    halo.handle = m_Halos.empty() ? 1 : m_Halos.back().handle + 1;
    m_Halos.push_back(halo);
    return halo.handle;
}

void HaloManager::UpdateHalo(int handle, const Vector3f& position, ColorRGBA32 color, float size, UInt32 layers)
{
    for (Halo& halo : m_Halos)
    {
        if (halo.handle != handle)
            continue;
        halo.position = position;
        halo.color = color;
        halo.size = size;
        halo.layers = layers;
        return;
    }
}

void HaloManager::DeleteHalo(int handle)
{
    for (size_t i = 0; i < m_Halos.size(); ++i)
    {
        if (m_Halos[i].handle == handle)
        {
            // Erasing in place keeps the remaining records in handle order, which AddHalo relies
            // on when it reads the last one.
            m_Halos.erase(m_Halos.begin() + i);
            return;
        }
    }
}

Material* GetHaloMaterial()
{
    if (Material* material = PPtr<Material>::Dereference(s_HaloMaterialID))
        if (material->GetShader() != nullptr) // an unloaded shader gets a new material
            return material;
    ScriptMapper* mapper = GetScriptMapperPtr();
    Shader* shader = mapper != nullptr ? mapper->LookupShader("Hidden/Internal-Halo") : nullptr;
    if (shader == nullptr)
        return nullptr;
    Material* material = Material::CreateForShader(shader, kHaloHideFlags);
    s_HaloMaterialID = material != nullptr ? material->GetInstanceID() : 0;
    return material;
}

// Camera space looks down negative z, so a halo in front has a negative depth. With radius 1 and z
// = -1.5, scaled is 127.5 and f becomes 128, which takes a channel of 255 to 128.
ColorRGBA32 FadeHaloColor(ColorRGBA32 color, float z, float s)
{
    // This also returns early for a size of 0 at any depth RenderHalos lets through, so the
    // division by s below is not reached with zero from there.
    if (z <= -2.0f * s)
        return color;
    // 0 at one radius, 255 at two; halves round up. Saturated: the product may be anything.
    const float scaled = -255.0f * (z / s + 1.0f);
    const SInt32 rounded = FloatToIntSaturated(std::floor(scaled + 0.5f));
    const UInt32 f = static_cast<UInt32>(rounded < 0 ? 0 : (rounded > 255 ? 255 : rounded));
    // Multiplying by f + 1 and dividing by 256 leaves a channel unchanged at f = 255 and brings it
    // to 0 at f = 0.
    auto scale = [f](UInt8 channel) { return static_cast<UInt8>(channel * (f + 1) / 256); };
    return ColorRGBA32(scale(color.r), scale(color.g), scale(color.b), scale(color.a));
}

// The early returns all come before a chunk is obtained, so from then on the chunk is released and
// the matrices are put back on every path.
void HaloManager::RenderHalos(const HaloView& view)
{
    if (m_Halos.empty() || view.hasReplacementShader || !IsGfxDevicePresent())
        return;
    Material* material = GetHaloMaterial();
    if (material == nullptr)
        return;
    // Past the limit, the records at the end of the list, which were added last, are not drawn.
    const size_t count = std::min<size_t>(m_Halos.size(), kMaxHalos);
    GfxDevice& device = GetGfxDevice();
    DynamicVBO& vbo = device.GetDynamicVBO();
    void* memory = nullptr;
    // Room is requested for all counted halos, since it is not yet known which will be skipped;
    // ReleaseChunk later reports the number really written.
    if (!vbo.GetChunk(kHaloChannels, UInt32(count * kVerticesPerHalo), 0, kDrawTriangleStrip, &memory, nullptr))
        return;

    HaloVertex* out = static_cast<HaloVertex*>(memory);
    UInt32 written = 0;
    for (size_t i = 0; i < count; ++i)
    {
        const Halo& halo = m_Halos[i];
        const Vector3f p = view.worldToCamera.MultiplyPoint3(halo.position);
        const float s = halo.size;
        // NaN positions or sizes fail the test and are skipped.
        if (!(p.z <= -s) || (halo.layers & view.cullingMask) == 0)
            continue;
        const UInt32 color = FadeHaloColor(halo.color, p.z, s).GetUInt32();
        // The centre is moved a third of the radius towards the camera, so the disc is a shallow
        // cone rather than flat.
        const HaloVertex c = {Vector3f(p.x, p.y, p.z + 0.333f * s), color, 0.5f, 0.5f};
        const HaloVertex rim[9] = {
            {Vector3f(p.x - s, p.y, p.z), color, 0.0f, 0.5f},     // L
            {Vector3f(p.x - s, p.y - s, p.z), color, 0.0f, 0.0f}, // LB
            {Vector3f(p.x, p.y - s, p.z), color, 0.5f, 0.0f},     // B
            {Vector3f(p.x + s, p.y - s, p.z), color, 1.0f, 0.0f}, // RB
            {Vector3f(p.x + s, p.y, p.z), color, 1.0f, 0.5f},     // R
            {Vector3f(p.x + s, p.y + s, p.z), color, 1.0f, 1.0f}, // RT
            {Vector3f(p.x, p.y + s, p.z), color, 0.5f, 1.0f},     // T
            {Vector3f(p.x - s, p.y + s, p.z), color, 0.0f, 1.0f}, // LT
            {Vector3f(p.x - s, p.y, p.z), color, 0.0f, 0.5f},     // L again
        };
        *out++ = c;
        // The centre alternates with the rim, so each neighbouring rim pair forms a triangle with
        // it. One centre before the loop, nine pairs and two centres after it make 21 vertices,
        // and the repeated centres give triangles of no area that join one halo to the next.
        for (const HaloVertex& r : rim)
        {
            *out++ = c;
            *out++ = r;
        }
        *out++ = c;
        *out++ = c;
        written += kVerticesPerHalo;
    }
    vbo.ReleaseChunk(written, 0);

    // The vertices are already in camera space, so the camera's view matrix must not be applied
    // again. The old matrices are copied by value, because the device's own storage changes when
    // new ones are set.
    Matrix4x4f savedView, savedWorld;
    std::memcpy(savedView.m_Data, device.GetViewMatrix(), sizeof(savedView.m_Data));
    std::memcpy(savedWorld.m_Data, device.GetWorldMatrix(), sizeof(savedWorld.m_Data));
    Matrix4x4f identity;
    device.SetViewMatrix(identity.GetPtr());
    if (const ChannelAssigns* channels = material->SetPassWithShader(0, material->GetShader(), 0))
        vbo.DrawChunk(*channels);
    device.SetViewMatrix(savedView.GetPtr());
    device.SetWorldMatrix(savedWorld.GetPtr());
}

void HaloManager::RenderHalos(UInt32 cullingMask, bool hasReplacementShader)
{
    CameraManager* manager = GetCameraManagerPtr();
    Camera* camera = manager != nullptr ? manager->GetCurrentCamera() : nullptr;
    if (camera == nullptr)
        return;
    HaloView view;
    view.worldToCamera = camera->GetWorldToCameraMatrix();
    view.cullingMask = cullingMask;
    view.hasReplacementShader = hasReplacementShader;
    RenderHalos(view);
}

HaloManager* GetHaloManagerPtr() { return static_cast<HaloManager*>(GetManagerPtrFromContext(kHaloManagerSlot)); }

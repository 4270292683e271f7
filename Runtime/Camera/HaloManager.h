#pragma once
// HaloManager (class 127, context slot 19): the scene's manager of light
// halos. Every light with a halo owns one record (position, colour, size,
// layers); once per camera, at render queue 3000, the manager draws them all
// as camera-facing discs in one draw through the device's dynamic vertex
// buffer. No serialized fields of its own. Main thread.
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Core/BaseClasses/GameManager.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/ColorRGBA32.h"
#include "Runtime/Core/Math/Matrix4x4f.h"
#include "Runtime/Core/Math/Vector3f.h"

class Material;

struct Halo
{
    Vector3f position = Vector3f(0.0f, 0.0f, 0.0f);
    ColorRGBA32 color = ColorRGBA32(0, 0, 0, 255);
    float size = 1.0f;
    SInt32 handle = 0;
    UInt32 layers = 1;
};

// The camera as the halos see it.
struct HaloView
{
    Matrix4x4f worldToCamera;
    UInt32 cullingMask = 0xFFFFFFFFu;
    bool hasReplacementShader = false;
};

class HaloManager : public LevelGameManager, public Renderable
{
    DECLARE_OBJECT_CLASS(HaloManager, LevelGameManager, kHaloManagerClassID)
public:
    // Vertices per halo: a fan of eight triangles as one strip with joins.
    static constexpr int kVerticesPerHalo = 21;
    // The most halos one draw takes (3120 x 21 = 65520 vertices).
    static constexpr int kMaxHalos = 3120;

    HaloManager(MemLabelId label, int mode) : LevelGameManager(label, mode) {}
    // Leaves the camera manager's render-queue callbacks.
    ~HaloManager() override;

    // Installs the light services that register halos here and flares with the flare manager.
    static void InitializeClass();
    static void CleanupClass();

    // Registers with the camera manager at render queue 3000.
    void PostLoad(int mode) override;

    // 1 for the first record, else one above the last record's handle.
    int AddHalo();
    // Unknown handles change nothing.
    void UpdateHalo(int handle, const Vector3f& position, ColorRGBA32 color, float size, UInt32 layers);
    void DeleteHalo(int handle);
    const dynamic_array<Halo>& GetHalos() const { return m_Halos; }

    // At render queue 3000: the halos for the camera rendering now.
    void RenderRenderable(const CameraCullingResults& cullResults) override;
    // Draws the halos for the camera rendering now, on the layers of cullingMask.
    void RenderHalos(UInt32 cullingMask, bool hasReplacementShader);
    void RenderHalos(const HaloView& view);

private:
    dynamic_array<Halo> m_Halos;
    bool m_Registered = false;
};

// The scene's manager in slot 19, or null.
HaloManager* GetHaloManagerPtr();
// The halo material (made on first need; null without its shader).
Material* GetHaloMaterial();
// The colour of a halo at camera-space depth z with radius s: faded in
// between one and two radii in front of the camera.
ColorRGBA32 FadeHaloColor(ColorRGBA32 color, float z, float s);
// The light services the class start installs (halos here, flares with the flare manager).
class LightServices;
LightServices& GetEffectLightServices();

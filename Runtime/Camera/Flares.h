#pragma once
// Lens flares. Lights with a flare register it with the one FlareManager;
// cameras whose game object has an enabled FlareLayer register themselves.
// After a camera has drawn its scene the manager fades each flare in or out
// for that camera (in view, not hidden behind colliders) and draws the
// visible ones as camera-facing quads along the line from the light through
// the screen centre. The flare asset is no class of this system: flares are
// plain records reached through an installed resolver (none by default, so
// no light ever has one). Main thread only.
#include <map>
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/ColorRGBAf.h"
#include "Runtime/Core/Math/Matrix4x4f.h"
#include "Runtime/Core/Math/Vector2f.h"
#include "Runtime/Core/Math/Vector3f.h"
#include "Runtime/Scene/Behaviour.h"

class ChannelAssigns;
class Component;
class Material;
class Texture;

struct FlareElement
{
    int imageIndex = 0;
    float position = 0.0f; // along the flare line: 0 at the light, 1 at the screen centre
    float size = 0.0f;
    ColorRGBAf color;
    bool useLightColor = false;
    bool rotate = false;
    bool zoom = false;
    bool fade = false;
};

// What the manager reads of a flare asset.
struct Flare
{
    Texture* texture = nullptr;
    int textureLayout = 0;
    dynamic_array<FlareElement> elements;
    bool useFog = false;
    Vector2f halfTexelSize = Vector2f(-1.0f, -1.0f); // computed on first draw
};

// Resolves a flare reference (an instance ID) to its record, or null.
typedef Flare* (*FlareResolver)(SInt32 instanceID);
// Null: nothing resolves.
void SetFlareResolver(FlareResolver resolver);
Flare* ResolveFlare(SInt32 instanceID);

struct FlareEntry
{
    ColorRGBAf color = ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f);
    Vector3f position = Vector3f(0.0f, 0.0f, 0.0f); // world position, or a directional light's direction
    SInt32 flare = 0;
    UInt32 layers = 0xFFFFFFFFu;
    UInt32 ignoreLayers = 0xFFFFFFFFu;
    float brightness = 0.0f;
    float fadeSpeed = 3.0f;
    bool directional = false;
    bool used = true;
};

// The camera as the flares see it: filled from the current camera, or by tests.
struct FlareView
{
    Vector3f position = Vector3f(0.0f, 0.0f, 0.0f);
    Matrix4x4f worldToCamera;
    Matrix4x4f projection;
    float nearClip = 0.3f;
    float farClip = 1000.0f;
    // Camera::WorldToViewportPoint: x, y in [0, 1] across the view, z the distance in front.
    Vector3f WorldToViewportPoint(const Vector3f& world) const;
};
// The view of the camera rendering now; false without one.
bool GetCurrentFlareView(Component*& camera, FlareView& view);

class FlareManager
{
public:
    typedef std::map<Component*, dynamic_array<float>> CameraFades;

    // Made on first call, with the flare material when its shader exists.
    static FlareManager& Get();

    // A free entry reused (its fade 0 for every camera) or a new one.
    int AddFlare();
    void UpdateFlare(int index, SInt32 flare, const Vector3f& position, bool directional, float brightness,
                     const ColorRGBAf& color, float fadeSpeed, UInt32 layers, UInt32 ignoreLayers);
    void DeleteFlare(int index);

    // The camera's fades (re)made, one 0 per entry / dropped.
    void AddCamera(Component* camera);
    void RemoveCamera(Component* camera);

    // For the camera manager's current camera: fade steps / draw.
    void Update();
    void RenderFlares();
    // The same for a given camera and view; deltaTime < 0 means one step per call.
    void Update(Component* camera, const FlareView& view, float deltaTime);
    void RenderFlares(Component* camera, const FlareView& view, float deltaTime);
    // One flare's quads at camera-space position q with brightness b, drawn
    // with the channels of the pass set up for it.
    void DrawFlare(Flare& flare, const Vector3f& q, float b, const ColorRGBAf& lightColor,
                   const ChannelAssigns& pass);

    const dynamic_array<FlareEntry>& GetEntries() const { return m_Entries; }
    const CameraFades& GetCameraFades() const { return m_Fades; }
    // Null when the camera has no fade list.
    const dynamic_array<float>* GetFades(Component* camera) const;
    Material* GetMaterial() const { return m_Material; }
    // Tests give their own material (or null).
    void SetMaterialForTests(Material* material) { m_Material = material; }
    // Forgets every entry and camera.
    void ClearForTests();

private:
    FlareManager() = default;

    CameraFades m_Fades;
    dynamic_array<FlareEntry> m_Entries;
    Material* m_Material = nullptr;
};

// The image rectangle (umin, vmin, umax, vmax) of one element image in a
// texture of the given layout, inset by the half texel.
void GetFlareImageRect(int layout, int image, const Vector2f& halfTexel, float rect[4]);

// FlareLayer (class 124): marks its camera as one that draws lens flares.
// No fields of its own; enabling enters the camera into the flare manager,
// disabling takes it out.
class FlareLayer : public Behaviour
{
    DECLARE_OBJECT_CLASS(FlareLayer, Behaviour, kFlareLayerClassID)
public:
    FlareLayer(MemLabelId label, int mode) : Behaviour(label, mode) {}
    ~FlareLayer() override;

    void AddToManager() override;
    void RemoveFromManager() override;

private:
    Component* GetCamera() const;
};

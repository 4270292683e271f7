/*
 * Draws registered elements through the camera on the same game object and finds the one under a
 * point. Render first brings the registry up to date, then resolves, sorts and draws; HitTest
 * reads the same set but leaves the queue alone. Both filter by the camera's culling mask and hand
 * its pixel rectangle to the elements. The registry is shared by all layers, so whichever renders
 * first applies the queue for the rest.
 */
#include "Runtime/IMGUI/GUILayer.h"
#include <algorithm>
#include <cmath>
#include <limits>
#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/IMGUI/GUIElement.h"

IMPLEMENT_OBJECT_CLASS(GUILayer)

namespace
{
// Layer 2 is drawn but never answers a hit test.
constexpr UInt32 kIgnoreRaycastLayerBit = 1u << 2;

GUIElement* ResolveElement(SInt32 instanceID)
{
    // The cast also turns an ID that belongs to another kind of object into null.
    return dynamic_cast<GUIElement*>(Object::IDToPointer(instanceID));
}

struct DepthAndElement
{
    float depth;
    GUIElement* element;
};

// A NaN depth would break the sort's ordering: it goes first.
float SortDepth(const GUIElement& element)
{
    const float depth = element.GetDepth();
    return std::isnan(depth) ? -std::numeric_limits<float>::infinity() : depth;
}

Camera* CameraOf(const GUILayer& layer)
{
    GameObject* go = layer.GetGameObjectOrNull();
    return go != nullptr ? go->QueryComponent<Camera>() : nullptr;
}
} // namespace

GUILayer::GUILayer(MemLabelId label, int mode) : Behaviour(label, mode) {}
GUILayer::~GUILayer() = default;

void GUILayer::InitializeClass() { GUIElementRegistry::Create(); }
void GUILayer::CleanupClass() { GUIElementRegistry::Destroy(); }

void GUILayer::Render()
{
    GUIElementRegistry::ApplyPending();
    if (GUIElementRegistry::GetElementCount() == 0)
        return;

    dynamic_array<SInt32> ids(kMemTempAlloc);
    GUIElementRegistry::GetElements(ids);
    // A reference that no longer resolves is passed over, as the hit test does.
    dynamic_array<DepthAndElement> elements(kMemTempAlloc);
    elements.reserve(ids.size());
    for (SInt32 id : ids)
        if (GUIElement* element = ResolveElement(id))
            elements.push_back(DepthAndElement{SortDepth(*element), element});
    // Ascending, so greater depths are drawn later, over the others. Equal depths get no defined
    // order.
    std::sort(elements.begin(), elements.end(),
              [](const DepthAndElement& a, const DepthAndElement& b) { return a.depth < b.depth; });

    Camera* camera = CameraOf(*this);
    if (camera == nullptr)
        return;
    const UInt32 mask = camera->GetCullingMask();
    const Rectf cameraRect = camera->GetPixelRect();
    for (const DepthAndElement& entry : elements)
        if ((mask & (1u << entry.element->GetLayer())) != 0)
            entry.element->RenderGUIElement(cameraRect);
}

GUIElement* GUILayer::HitTest(const Vector2f& screenPoint)
{
    Camera* camera = CameraOf(*this);
    if (camera == nullptr)
        return nullptr;
    const Vector3f v = camera->ScreenToViewportPoint(Vector3f(screenPoint.x, screenPoint.y, camera->GetNear()));
    // Written as a negated range test so that a NaN coordinate is rejected too.
    if (!(v.x >= 0.0f && v.x < 1.0f && v.y >= 0.0f && v.y < 1.0f))
        return nullptr;

    // In the camera's pixels, where the elements' rectangles are.
    const Rectf cameraRect = camera->GetPixelRect();
    // Viewport 0.5 across an 800 pixel wide camera gives 400, measured from the camera rectangle's
    // corner, not the screen's.
    const Vector2f p(v.x * cameraRect.width, v.y * cameraRect.height);
    const UInt32 mask = camera->GetCullingMask() & ~kIgnoreRaycastLayerBit;

    dynamic_array<SInt32> ids(kMemTempAlloc);
    GUIElementRegistry::GetElements(ids);
    GUIElement* best = nullptr;
    // Below every finite depth, so an element of negative depth can still win.
    float bestDepth = -std::numeric_limits<float>::infinity();
    for (SInt32 id : ids)
    {
        GUIElement* element = ResolveElement(id);
        if (element == nullptr || (mask & (1u << element->GetLayer())) == 0 || !element->HitTest(p, cameraRect))
            continue;
        const float depth = element->GetDepth();
        // Strictly greater, with IDs ascending: at equal depth the lowest instance ID wins. A NaN
        // depth never passes.
        if (depth > bestDepth)
        {
            best = element;
            bestDepth = depth;
        }
    }
    return best;
}

void RenderCameraGUILayer(Camera& camera)
{
    GameObject* go = camera.GetGameObjectOrNull();
    if (GUILayer* layer = go != nullptr ? go->QueryComponent<GUILayer>() : nullptr)
        layer->Render();
}

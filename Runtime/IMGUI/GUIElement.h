#pragma once
// GUIElement (class 133, abstract, base Behaviour): a flat element drawn
// straight onto a camera's screen by the camera's GUILayer (GUIText,
// GUITexture). While enabled on an active game object it is registered in
// the one process-wide element set; the registration is queued and applied
// by the next GUILayer::Render, so a hit test sees the set as of the last
// render. Main thread only, no lock.
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Rectf.h"
#include "Runtime/Core/Math/Vector2f.h"
#include "Runtime/Scene/Behaviour.h"

class GUIElement : public Behaviour
{
    DECLARE_OBJECT_CLASS(GUIElement, Behaviour, kGUIElementClassID)
public:
    GUIElement(MemLabelId label, int mode);
    ~GUIElement() override;

    // Queue (add / remove, this element) for the next render.
    void AddToManager() override;
    void RemoveFromManager() override;

    // Draws the element for a camera whose pixel rectangle is cameraRect.
    virtual void RenderGUIElement(const Rectf& cameraRect) = 0;
    // The element's rectangle in pixels, y up from the camera rectangle's bottom.
    virtual Rectf GetScreenRect(const Rectf& cameraRect) = 0;

    // point inside GetScreenRect(cameraRect), half-open.
    bool HitTest(const Vector2f& point, const Rectf& cameraRect);

    // The z of the game object's Transform local position (0 without one).
    float GetDepth() const;
    // The game object's layer (0 without one).
    int GetLayer() const;
};

// The element registry: the ordered set (by instance ID) and the pending queue.
namespace GUIElementRegistry
{
// Made when the GUILayer class is registered, destroyed at class clean-up.
// Both idempotent; without a registry queueing and applying do nothing.
void Create();
void Destroy();
bool Exists();
// Applies the pending pairs in arrival order, then empties the queue.
void ApplyPending();
// The registered instance IDs in set order (ascending).
void GetElements(dynamic_array<SInt32>& instanceIDs);
int GetElementCount();
int GetPendingCount();
} // namespace GUIElementRegistry

#pragma once
// GUILayer (class 92, base Behaviour, no fields): put on a camera's game
// object, it draws every registered GUIElement whose layer the camera sees,
// back to front by depth, when that camera renders (installed behind
// SetCameraGUILayerFunction), and answers which element lies under a screen
// point. Main thread only.
#include "Runtime/Core/Math/Vector2f.h"
#include "Runtime/Scene/Behaviour.h"

class Camera;
class GUIElement;

class GUILayer : public Behaviour
{
    DECLARE_OBJECT_CLASS(GUILayer, Behaviour, kGUILayerClassID)
public:
    GUILayer(MemLabelId label, int mode);
    ~GUILayer() override;

    // The element registry comes and goes with the class.
    static void InitializeClass();
    static void CleanupClass();

    // Applies the registry's queue, then draws the elements the camera on
    // this game object sees. Nothing without a camera.
    void Render();
    // The element under screenPoint (pixels, y up) with the greatest depth,
    // never one on layer 2; null outside the camera's viewport.
    GUIElement* HitTest(const Vector2f& screenPoint);
};

// The camera's GUI-layer call: Render of the camera's GUILayer.
void RenderCameraGUILayer(Camera& camera);

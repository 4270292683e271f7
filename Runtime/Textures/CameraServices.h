#pragma once
// What the texture and shader modules need of cameras, declared here and
// installed by the camera module (Runtime/Camera): the camera rendering now
// (render textures, read-back, immediate drawing, grab passes: its
// rectangles, projection and HDR), the scene's fog mode and, for super-sized
// screenshots, the on-screen cameras and their projections. Every default
// answers as a process without cameras: no current camera, no on-screen
// cameras, empty rectangles, identity matrices, fog off, nothing set. The
// camera manager's window rectangle, rendering all cameras and the GUI
// repaint are the player's hooks (CameraModuleHooks, GUIModuleHooks).
// Installed at start-up on the main thread; main thread only. Cameras are
// passed as their objects.
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Matrix4x4f.h"
#include "Runtime/Core/Math/Rectf.h"
#include "Runtime/Core/Misc/BaseTypes.h"

class Object;

class CameraServices
{
public:
    // The camera rendering now, or null (no camera is rendering).
    virtual Object* GetCurrentCamera() { return nullptr; }
    // The camera's viewport in pixels (window-relative: without the window's origin).
    virtual Rectf GetCameraPixelRect(Object& camera, bool windowRelative) { return Rectf(); }
    // (0, 0, width, height) of its intermediate target when it renders into
    // one other than its target texture, else its pixel rectangle.
    virtual Rectf GetCameraRenderRect(Object& camera) { return Rectf(); }
    // World to camera (view) and projection matrices, column-major.
    virtual Matrix4x4f GetWorldToCameraMatrix(Object& camera) { return Matrix4x4f(); }
    virtual Matrix4x4f GetProjectionMatrix(Object& camera) { return Matrix4x4f(); }
    // HDR requested, render textures available and the HDR format supported.
    virtual bool IsCameraHDR(Object& camera) { return false; }
    // The scene's fog mode this frame (1 linear, 2 exp, 3 exp2): 0 while fog is off.
    virtual int GetSceneFogMode() { return 0; }

    // Screenshots. The on-screen cameras' instance IDs, in render order
    // (appended; the caller resolves them later, a destroyed one is skipped).
    virtual void GetOnScreenCameras(dynamic_array<SInt32>& instanceIDs) {}
    virtual bool IsOrthographic(Object& camera) { return false; }
    // Until ResetProjectionMatrix the camera keeps the projection it was given.
    virtual void SetProjectionMatrix(Object& camera, const Matrix4x4f& matrix) {}
    // Back to the projection computed from the camera's own parameters.
    virtual void ResetProjectionMatrix(Object& camera) {}
    virtual Rectf GetNormalizedViewportRect(Object& camera) { return Rectf(0.0f, 0.0f, 1.0f, 1.0f); }
    virtual void SetNormalizedViewportRect(Object& camera, const Rectf& rect) {}

protected:
    CameraServices() = default;
    ~CameraServices() = default;
};

// Null puts the defaults back; the caller keeps the object alive.
void SetCameraServices(CameraServices* services);
CameraServices& GetCameraServices();

// The global stencil switch: on at start; the camera's render loop turns it
// off around part of its work, and passes then leave the stencil state alone.
bool IsGlobalStencilSwitchOn();
void SetGlobalStencilSwitch(bool on);

#pragma once
// What the texture, shader and mesh modules read of cameras, declared here
// and answered by the camera module (Runtime/Camera): the view of the camera
// rendering now (render textures, immediate drawing, grab passes), the
// scene's fog mode and, for super-sized screenshots, the on-screen cameras,
// whose projections and viewports a capture shifts and puts back. Every
// default answers as a process without cameras: no current camera, no
// on-screen cameras, fog off, nothing set. The camera manager's window
// rectangle, rendering all cameras and the GUI repaint are the player's hooks
// (CameraModuleHooks, GUIModuleHooks). Installed at start-up on the main
// thread; main thread only.
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Matrix4x4f.h"
#include "Runtime/Core/Math/Rectf.h"
#include "Runtime/Core/Math/Vector3f.h"
#include "Runtime/Core/Misc/BaseTypes.h"

class RenderTexture;

// One camera's view as it stands when asked: a copy, filled on each request.
// The textures are the camera's (its target, and the depth textures it
// borrows from the temporary pool for the length of its render); the reader
// keeps no pointer past the request. Grab-pass textures are not listed: the
// shaders' grab registry takes them per grab pass (per name for named ones)
// and publishes them as global properties; the camera only has them returned
// when its render ends (ShaderKit::ReleaseGrabTextures).
struct CameraView
{
    SInt32 cameraID = 0; // the camera's instance ID, 0 for no camera
    // The viewport in pixels: with the window's origin, and relative to the window.
    Rectf pixelRect;
    Rectf windowPixelRect;
    // (0, 0, width, height) of its intermediate target when it renders into
    // one other than its target texture, else pixelRect.
    Rectf renderRect;
    Rectf normalizedViewport = Rectf(0.0f, 0.0f, 1.0f, 1.0f);
    // World to camera (view) and projection, column-major.
    Matrix4x4f worldToCamera;
    Matrix4x4f projection;
    // The general inverse of worldToCamera.
    Matrix4x4f cameraToWorld;
    bool orthographic = false;
    float nearClip = 0.0f;
    // World-space distance between the viewport's left and right edges at the near plane.
    float nearPlaneViewportWidth = 0.0f;
    // World-space change of position per second, measured as the camera starts rendering.
    Vector3f velocity = Vector3f(0.0f, 0.0f, 0.0f);
    // HDR requested, render textures available and the HDR format supported.
    bool hdr = false;
    RenderTexture* target = nullptr; // null: the screen
    RenderTexture* depthTexture = nullptr;
    RenderTexture* depthNormalsTexture = nullptr;
};

class CameraViews
{
public:
    // The view of the camera rendering now; false (and the defaults) while none is.
    virtual bool GetCurrentView(CameraView& view) { view = CameraView(); return false; }
    // The view of a camera by instance ID; false (and the defaults) for an ID that is no camera.
    virtual bool GetView(SInt32 cameraID, CameraView& view) { view = CameraView(); return false; }
    // The scene's fog mode this frame (1 linear, 2 exp, 3 exp2): 0 while fog is off.
    virtual int GetSceneFogMode() { return 0; }

    // Screenshots. The on-screen cameras' instance IDs, in render order (appended).
    virtual void GetOnScreenCameras(dynamic_array<SInt32>& cameraIDs) {}
    // The camera keeps the projection it is given until it is given null: back
    // to the projection of its own parameters. An ID that is no camera is ignored.
    virtual void SetProjection(SInt32 cameraID, const Matrix4x4f* projection) {}
    virtual void SetNormalizedViewport(SInt32 cameraID, const Rectf& rect) {}

protected:
    CameraViews() = default;
    ~CameraViews() = default;
};

// Null puts the defaults back; the caller keeps the object alive.
void SetCameraViews(CameraViews* views);
CameraViews& GetCameraViews();

// The global stencil switch: on at start; the camera's render loop turns it
// off around part of its work, and passes then leave the stencil state alone.
bool IsGlobalStencilSwitchOn();
void SetGlobalStencilSwitch(bool on);

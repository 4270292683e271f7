#pragma once
// CameraManager: the registry of the scene's enabled cameras, in two lists
// sorted by depth (on-screen; off-screen = a render-texture target), and the
// frame's camera loop: off-screen cameras, then on-screen ones, each in
// ascending depth. Cameras added or removed while the loop runs wait in
// pending lists applied when it ends. It also keeps the current camera, the
// window rectangle and the current integer viewport, the behaviours that get
// "OnRenderObject" and the render-queue callbacks the loops draw between
// their queues. The lists hold references: an entry whose camera no longer
// resolves renders nothing. Main thread only.
#include <map>
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/IntrusiveList.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Rectf.h"
#include "Runtime/Scene/Behaviour.h"
#include "Runtime/Scene/BehaviourManager.h"

class Camera;
struct CameraCullingResults;

// A callback the render loops call at its render queue (the halo manager's at 3000).
class Renderable
{
public:
    virtual void RenderRenderable(const CameraCullingResults& cullResults) = 0;

protected:
    ~Renderable() = default;
};

class CameraManager
{
public:
    typedef dynamic_array<PPtr<Camera>> CameraList;
    typedef std::multimap<int, Renderable*> RenderableMap;
    // Calls a behaviour's "OnRenderObject" (the script code installs it).
    typedef void (*RenderObjectFunction)(Behaviour& behaviour);

    CameraManager();
    ~CameraManager();
    CameraManager(const CameraManager&) = delete;
    CameraManager& operator=(const CameraManager&) = delete;

    // Sorted insertion by m_Depth (equal depths keep call order); pending while the loop runs.
    void AddCamera(Camera& camera);
    void RemoveCamera(Camera& camera);

    // The frame: off-screen cameras (pixel rectangle saved and restored around
    // them), then on-screen ones with the occlusion rebuild before and the
    // scene's pending removals after each. Each camera is culled (Camera::Cull)
    // and then rendered (Camera::Render with flags 2), or rendered for both
    // eyes (Camera::StereoRender) when it is on screen and stereoscopic.
    void RenderOffscreenCameras();
    void RenderCameras();
    bool IsInsideCameraLoop() const { return m_InsideCameraLoop; }

    Camera* GetCurrentCamera() const;
    void SetCurrentCamera(Camera* camera);

    // Stores the rectangle, its rounded copy as the current viewport, and has
    // every on-screen camera recompute its implicit aspect.
    void SetWindowRect(const Rectf& rect);
    const Rectf& GetWindowRect() const { return m_WindowRect; }
    // Each value rounded to the nearest integer, saturating (NaN gives 0).
    static void RoundRectToInts(const Rectf& rect, int out[4]);
    // The current integer viewport (x, y, width, height).
    const int* GetCurrentViewport() const { return m_CurrentViewport; }
    void SetCurrentViewport(const int viewport[4]);

    void AddRenderable(int queueIndex, Renderable* renderable);
    // Erases every entry of the renderable.
    void RemoveRenderable(Renderable* renderable);
    const RenderableMap& GetRenderables() const { return m_Renderables; }

    // Appends the node (unlinked first).
    void AddRenderObjectBehaviour(BehaviourListNode& node);
    // Calls each listed behaviour once; one removed meanwhile is not called.
    void InvokeOnRenderObject();
    static void SetRenderObjectFunction(RenderObjectFunction function);

    const CameraList& GetOnscreenCameras() const { return m_OnscreenCameras; }
    const CameraList& GetOffscreenCameras() const { return m_OffscreenCameras; }
    // Off-screen plus on-screen.
    int GetCameraCount() const { return static_cast<int>(m_OnscreenCameras.size() + m_OffscreenCameras.size()); }

private:
    void RenderCameraEntry(PPtr<Camera> entry, bool onscreen);
    void ApplyPendingCameras();

    PPtr<Camera> m_CurrentCamera;
    CameraList m_OnscreenCameras;
    CameraList m_OffscreenCameras;
    CameraList m_PendingAdds;
    CameraList m_PendingRemoves;
    bool m_InsideCameraLoop = false;
    Rectf m_WindowRect;
    int m_CurrentViewport[4];
    RenderableMap m_Renderables;
    IntrusiveList<Behaviour> m_RenderObjectBehaviours;
};

// The particle jobs in flight are waited for (ParticleModuleHooks), then
// renderers waiting to join, leave or refresh their scene node do so. The
// player loop calls it before rendering, each camera before it culls.
void FlushRendererUpdates();

// The manager; callers use it once the graphics settings' class start made it.
CameraManager& GetCameraManager();
CameraManager* GetCameraManagerPtr();
// For the graphics settings' class start and clean-up; a second create keeps the first.
void CreateCameraManager();
void DestroyCameraManager();
// Makes manager the one manager and returns the previous one, which the
// caller keeps; for tests that want a manager of their own.
CameraManager* ExchangeCameraManager(CameraManager* manager);

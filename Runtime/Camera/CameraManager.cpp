/*
 * Keeps cameras in two lists sorted by depth, one for those with a target texture and one for the
 * rest, and culls and renders each in turn. While a loop runs, additions and removals are queued,
 * and ApplyPendingCameras replays them once the loop flag is clear, so callbacks cannot disturb
 * the walk. The manager also tracks the current camera and viewport and calls the render-object
 * behaviours. CreateCameraManager must run before GetCameraManager, which dereferences the global
 * pointer untested.
 */
#include "Runtime/Camera/CameraManager.h"
#include <algorithm>
#include <cmath>
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Mesh/Renderer.h"
#include "Runtime/Scene/ParticleModuleHooks.h"

namespace cameramanager
{
CameraManager* s_Manager = nullptr;
CameraManager::RenderObjectFunction s_RenderObject = nullptr;

// Compares instance IDs without resolving the entries, so one whose camera is gone can still be
// erased.
void EraseAll(CameraManager::CameraList& list, SInt32 instanceID)
{
    list.erase(std::remove_if(list.begin(), list.end(),
                              [instanceID](const PPtr<Camera>& c) { return c.GetInstanceID() == instanceID; }),
               list.end());
}

// Rounds to the nearest integer, saturating; NaN gives 0.
int RoundToInt(float value)
{
    if (!(value == value))
        return 0;
    // Halves go up: 2.5 gives 3 and -2.5 gives -2. The work is done in double because a float
    // cannot hold 2147483647 exactly.
    const double rounded = std::floor(static_cast<double>(value) + 0.5);
    if (rounded >= 2147483647.0)
        return 2147483647;
    if (rounded <= -2147483648.0)
        return -2147483647 - 1;
    return static_cast<int>(rounded);
}
} // namespace cameramanager

CameraManager::CameraManager() : m_WindowRect(0.0f, 0.0f, 128.0f, 128.0f), m_CurrentViewport{0, 0, 128, 128} {}

CameraManager::~CameraManager()
{
    m_OnscreenCameras.clear();
    m_OffscreenCameras.clear();
    m_PendingAdds.clear();
    m_PendingRemoves.clear();
    m_Renderables.clear();
    m_RenderObjectBehaviours.Clear();
}

void CameraManager::AddCamera(Camera& camera)
{
    const SInt32 id = camera.GetInstanceID();
    if (m_InsideCameraLoop)
    {
        // The last request wins: adding cancels a queued removal, and RemoveCamera cancels a
        // queued addition.
        cameramanager::EraseAll(m_PendingRemoves, id);
        m_PendingAdds.push_back(PPtr<Camera>(id));
        return;
    }
    // Clearing every list first makes a repeated add harmless: the camera moves to the place that
    // its present depth and target texture call for.
    cameramanager::EraseAll(m_PendingAdds, id);
    cameramanager::EraseAll(m_PendingRemoves, id);
    cameramanager::EraseAll(m_OnscreenCameras, id);
    cameramanager::EraseAll(m_OffscreenCameras, id);
    CameraList& list = camera.GetTargetTexture() != nullptr ? m_OffscreenCameras : m_OnscreenCameras;
    // Before the first deeper camera: equal depths keep the order of adding.
    auto at = list.end();
    // Adding depth 1 to depths 0, 1, 2 puts the camera before the 2. Entries that no longer
    // resolve are passed over.
    for (auto it = list.begin(); it != list.end(); ++it)
    {
        Camera* other = it->Dereference();
        if (other != nullptr && other->GetDepth() > camera.GetDepth())
        {
            at = it;
            break;
        }
    }
    list.insert(at, PPtr<Camera>(id));
}

void CameraManager::RemoveCamera(Camera& camera)
{
    const SInt32 id = camera.GetInstanceID();
    cameramanager::EraseAll(m_PendingAdds, id);
    cameramanager::EraseAll(m_PendingRemoves, id);
    // During a loop the camera stays in its list and may still be visited; RenderCameraEntry skips
    // it if it is disabled or no longer resolves.
    if (m_InsideCameraLoop)
        m_PendingRemoves.push_back(PPtr<Camera>(id));
    else
    {
        cameramanager::EraseAll(m_OnscreenCameras, id);
        cameramanager::EraseAll(m_OffscreenCameras, id);
    }
    // The first on-screen camera takes over as the current one, or none if that list is empty.
    if (m_CurrentCamera.GetInstanceID() == id)
        m_CurrentCamera = m_OnscreenCameras.empty() ? PPtr<Camera>() : m_OnscreenCameras.front();
}

// The entry is taken by value, so it can be resolved again after callbacks without relying on the
// list.
void CameraManager::RenderCameraEntry(PPtr<Camera> entry, bool onscreen)
{
    Camera* camera = entry.Dereference();
    if (camera == nullptr)
    {
        m_CurrentCamera = PPtr<Camera>();
        return;
    }
    m_CurrentCamera = entry;
    // Stereo applies only to on-screen cameras, which then skip the separate Cull and Render calls
    // below.
    if (onscreen && camera->GetStereoEnabled())
    {
        if (camera->GetEnabled())
            camera->StereoRender(kRenderFlagSetRenderTarget);
        return;
    }
    CameraCullingResults results;
    if (!camera->GetEnabled())
        return;
    camera->Cull(results);
    // A culling callback ("OnPreCull") may have disabled or destroyed it.
    camera = entry.Dereference();
    if (camera != nullptr && camera->GetEnabled())
        camera->Render(results, kRenderFlagSetRenderTarget);
}

void CameraManager::RenderOffscreenCameras()
{
    m_InsideCameraLoop = true;
    int saved[4];
    // Rendering into textures may change the current viewport, so the old one is put back for the
    // on-screen cameras.
    std::copy(m_CurrentViewport, m_CurrentViewport + 4, saved);
    // The list does not change while the flag is set: walk it by index anyway,
    // since entries are references that callbacks may not invalidate.
    for (size_t i = 0; i < m_OffscreenCameras.size(); ++i)
        RenderCameraEntry(m_OffscreenCameras[i], false);
    std::copy(saved, saved + 4, m_CurrentViewport);
    // Must be cleared before ApplyPendingCameras, or AddCamera and RemoveCamera would only queue
    // the entries again.
    m_InsideCameraLoop = false;
    // Renderers removed from these cameras' callbacks go before the on-screen cameras cull.
    if (RendererScene* scene = GetRendererScenePtr())
        scene->ApplyPendingRemovals();
    ApplyPendingCameras();
}

void CameraManager::RenderCameras()
{
    m_InsideCameraLoop = true;
    for (size_t i = 0; i < m_OnscreenCameras.size(); ++i)
    {
        // Done before each camera rather than once, because removals applied after the previous
        // camera may have changed the scene.
        if (RendererScene* scene = GetRendererScenePtr())
            scene->RebuildOcclusionIfDirty();
        RenderCameraEntry(m_OnscreenCameras[i], true);
        if (RendererScene* scene = GetRendererScenePtr())
            scene->ApplyPendingRemovals();
    }
    m_InsideCameraLoop = false;
    ApplyPendingCameras();
}

void CameraManager::ApplyPendingCameras()
{
    // Each list is taken first: the calls below may not add to it (the loop
    // flag is clear), but a camera that no longer resolves is skipped.
    CameraList removes;
    removes.swap(m_PendingRemoves);
    for (const PPtr<Camera>& entry : removes)
        if (Camera* camera = entry.Dereference())
            RemoveCamera(*camera);
    // The order of the two queues does not matter for a single camera, since it stands in at most
    // one of them.
    CameraList adds;
    adds.swap(m_PendingAdds);
    for (const PPtr<Camera>& entry : adds)
        if (Camera* camera = entry.Dereference())
            AddCamera(*camera);
}

Camera* CameraManager::GetCurrentCamera() const { return m_CurrentCamera.Dereference(); }

void CameraManager::SetCurrentCamera(Camera* camera) { m_CurrentCamera = PPtr<Camera>(camera); }

void CameraManager::SetWindowRect(const Rectf& rect)
{
    m_WindowRect = rect;
    // The window also becomes the current viewport, rounded to whole pixels, before the on-screen
    // cameras update their aspect.
    RoundRectToInts(rect, m_CurrentViewport);
    for (size_t i = 0; i < m_OnscreenCameras.size(); ++i)
        if (Camera* camera = m_OnscreenCameras[i].Dereference())
            camera->UpdateImplicitAspect();
}

void CameraManager::RoundRectToInts(const Rectf& rect, int out[4])
{
    out[0] = cameramanager::RoundToInt(rect.x);
    out[1] = cameramanager::RoundToInt(rect.y);
    out[2] = cameramanager::RoundToInt(rect.width);
    out[3] = cameramanager::RoundToInt(rect.height);
}

void CameraManager::SetCurrentViewport(const int viewport[4]) { std::copy(viewport, viewport + 4, m_CurrentViewport); }

void CameraManager::AddRenderable(int queueIndex, Renderable* renderable) { m_Renderables.emplace(queueIndex, renderable); }

void CameraManager::RemoveRenderable(Renderable* renderable)
{
    // Removes the renderable under every queue index it was added with; erase returns the next
    // valid iterator.
    for (auto it = m_Renderables.begin(); it != m_Renderables.end();)
        it = it->second == renderable ? m_Renderables.erase(it) : std::next(it);
}

void CameraManager::AddRenderObjectBehaviour(BehaviourListNode& node) { m_RenderObjectBehaviours.PushBack(node); }

void CameraManager::InvokeOnRenderObject()
{
    if (m_RenderObjectBehaviours.IsEmpty())
        return;
    // Each node goes back before its call: a behaviour removed meanwhile
    // leaves whichever list holds it and is never called.
    IntrusiveList<Behaviour> pending;
    pending.SpliceBack(m_RenderObjectBehaviours);
    // Ends because each pass takes one node out of the pending list. A behaviour added by a
    // callback joins the main list and waits for the next invocation.
    while (IntrusiveList<Behaviour>::Node* node = pending.Front())
    {
        m_RenderObjectBehaviours.PushBack(*node);
        if (cameramanager::s_RenderObject != nullptr && node->GetOwner() != nullptr)
            cameramanager::s_RenderObject(*node->GetOwner());
    }
}

void CameraManager::SetRenderObjectFunction(RenderObjectFunction function) { cameramanager::s_RenderObject = function; }

void FlushRendererUpdates()
{
    // Particle jobs in flight may still move their renderers.
    GetParticleModuleHooks().SyncParticleJobs();
    Renderer::UpdateAllPendingRenderers();
}

CameraManager& GetCameraManager() { return *cameramanager::s_Manager; }
CameraManager* GetCameraManagerPtr() { return cameramanager::s_Manager; }

void CreateCameraManager()
{
    if (cameramanager::s_Manager == nullptr)
        cameramanager::s_Manager = new CameraManager();
}

void DestroyCameraManager()
{
    delete cameramanager::s_Manager;
    cameramanager::s_Manager = nullptr;
}

// Deletes neither manager: the caller becomes responsible for the one returned, which may be null.
CameraManager* ExchangeCameraManager(CameraManager* manager)
{
    CameraManager* previous = cameramanager::s_Manager;
    cameramanager::s_Manager = manager;
    return previous;
}

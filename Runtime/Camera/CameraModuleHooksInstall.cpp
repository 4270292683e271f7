/*
 * Connects the scene module's camera hooks to the camera manager, the renderer scene and the
 * cameras themselves. InstallCameraModuleHooks registers one static object that holds no state,
 * and calls then reach the manager or scene through pointers looked up anew. Where either does not
 * exist, its part of the work is skipped or zeros are returned, so the hooks can run before
 * creation and after clean-up.
 */
#include "Runtime/Camera/CameraModuleHooksInstall.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Core/BaseClasses/ClassIDs.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Mesh/BaseRenderer.h"
#include "Runtime/Scene/CameraModuleHooks.h"

namespace cameramodulehooks
{
class Hooks final : public CameraModuleHooks
{
public:
    void RenderCameras() override
    {
        CameraManager* manager = GetCameraManagerPtr();
        if (manager == nullptr)
            return;
        manager->RenderOffscreenCameras();
        manager->RenderCameras();
    }

    void UpdateRendererVisibility() override
    {
        if (RendererScene* scene = GetRendererScenePtr())
            scene->NotifyInvisible();
    }

    void ClearOneFrameRenderers() override
    {
        if (RendererScene* scene = GetRendererScenePtr())
        {
            scene->ClearIntermediateRenderers();
            // Removals deferred by a render outside the camera loop (a script's) go by the frame's end.
            scene->ApplyPendingRemovals();
        }
        // Between frames materials show their own values, not the last block drawn with them.
        BaseRenderer::RestoreCustomPropertyOverrides(nullptr);
    }

    void GetCameraWindowRect(int& x, int& y, int& width, int& height) override
    {
        CameraManager* manager = GetCameraManagerPtr();
        if (manager == nullptr)
        {
            x = y = width = height = 0;
            return;
        }
        // Rounds the stored window rectangle instead of returning the current viewport, which may
        // have been set to something else.
        int viewport[4];
        CameraManager::RoundRectToInts(manager->GetWindowRect(), viewport);
        x = viewport[0];
        y = viewport[1];
        width = viewport[2];
        height = viewport[3];
    }

    void SetCameraWindowRect(int x, int y, int width, int height) override
    {
        if (CameraManager* manager = GetCameraManagerPtr())
            manager->SetWindowRect(Rectf(float(x), float(y), float(width), float(height)));
    }

    void DetachCamerasFromSurfaces(const void* colorSurface, const void* depthSurface) override
    {
        // The pipeline may still read the surfaces the cameras leave.
        if (IsGfxDevicePresent())
            GetGfxDevice().FinishRendering();
        // Ids are collected first and resolved one at a time, so a camera that no longer resolves
        // is skipped.
        dynamic_array<SInt32> cameras(kMemTempAlloc);
        FindAllDerivedObjects(kCameraClassID, &cameras, false);
        for (SInt32 id : cameras)
        {
            Camera* camera = static_cast<Camera*>(Object::IDToPointer(id));
            if (camera == nullptr)
                continue;
            // A null argument matches nothing; without that test it would match cameras whose
            // buffer object is null. Of the colour buffers, the first alone is compared.
            const bool colorMatches = colorSurface != nullptr && camera->GetTargetColorBuffers()[0].object == colorSurface;
            const bool depthMatches = depthSurface != nullptr && camera->GetTargetDepthBuffer().object == depthSurface;
            if (colorMatches || depthMatches)
                camera->SetTargetTexture(nullptr);
        }
    }
};

Hooks s_Hooks;
} // namespace cameramodulehooks

void InstallCameraModuleHooks()
{
    // A repeated call returns early, so it does not replace hooks that were set after the first
    // one.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    SetCameraModuleHooks(&cameramodulehooks::s_Hooks);
}

// Gives the object itself, whether or not it has been installed.
CameraModuleHooks& GetCameraModuleHooksObject() { return cameramodulehooks::s_Hooks; }

/*
 * Answers camera questions from code that knows cameras only as plain Objects. One static service
 * object checks the class of each Object it is given and passes the call on to the Camera, or
 * falls back to a default answer. Questions about the current and the on-screen cameras go to the
 * camera manager and are answered with null or nothing when there is none. The object is reachable
 * before it is installed, since installing only registers its address.
 */
#include "Runtime/Camera/CameraServicesInstall.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Textures/CameraServices.h"

namespace
{
// Objects that are no cameras get the answers of a process without cameras.
Camera* AsCamera(Object& object)
{
    // The class ID is tested first because static_cast checks nothing itself. Classes derived from
    // Camera pass as well.
    return IsDerivedFromClassID(object.GetClassID(), kCameraClassID) ? static_cast<Camera*>(&object) : nullptr;
}

// Holds no state of its own, so one static instance serves all callers.
class CameraModuleServices final : public CameraServices
{
public:
    Object* GetCurrentCamera() override
    {
        CameraManager* manager = GetCameraManagerPtr();
        return manager != nullptr ? manager->GetCurrentCamera() : nullptr;
    }
    Rectf GetCameraPixelRect(Object& object, bool windowRelative) override
    {
        Camera* camera = AsCamera(object);
        return camera != nullptr ? camera->GetPixelRect(windowRelative) : Rectf();
    }
    Rectf GetCameraRenderRect(Object& object) override
    {
        Camera* camera = AsCamera(object);
        return camera != nullptr ? camera->GetRenderRectangle() : Rectf();
    }
    Matrix4x4f GetWorldToCameraMatrix(Object& object) override
    {
        Camera* camera = AsCamera(object);
        return camera != nullptr ? camera->GetWorldToCameraMatrix() : Matrix4x4f();
    }
    Matrix4x4f GetProjectionMatrix(Object& object) override
    {
        Camera* camera = AsCamera(object);
        return camera != nullptr ? camera->GetProjectionMatrix() : Matrix4x4f();
    }
    bool IsCameraHDR(Object& object) override
    {
        Camera* camera = AsCamera(object);
        // The camera's own setting is not enough: render textures must be usable, and a device
        // must be present before it is asked for its format below.
        if (camera == nullptr || !camera->GetHDR() || !RenderTexture::IsUsable() || !IsGfxDevicePresent())
            return false;
        const int format = GetGfxDevice().GetDefaultHDRRTFormat();
        // The range test comes first because the format indexes the support table; a value outside
        // it means no HDR.
        return format >= 0 && format < kRTFormatCount && gGraphicsCaps.supportsRenderTextureFormat[format];
    }
    int GetSceneFogMode() override { return GetGlobalFogMode(); }

    void GetOnScreenCameras(dynamic_array<SInt32>& instanceIDs) override
    {
        CameraManager* manager = GetCameraManagerPtr();
        if (manager == nullptr)
            return;
        // IDs are appended and the array is not cleared, so entries the caller already had stay in
        // front.
        for (const PPtr<Camera>& camera : manager->GetOnscreenCameras())
            instanceIDs.push_back(camera.GetInstanceID());
    }
    bool IsOrthographic(Object& object) override
    {
        Camera* camera = AsCamera(object);
        return camera != nullptr && camera->GetOrthographic();
    }
    void SetProjectionMatrix(Object& object, const Matrix4x4f& matrix) override
    {
        if (Camera* camera = AsCamera(object))
            camera->SetProjectionMatrix(matrix);
    }
    void ResetProjectionMatrix(Object& object) override
    {
        if (Camera* camera = AsCamera(object))
            camera->ResetProjectionMatrix();
    }
    Rectf GetNormalizedViewportRect(Object& object) override
    {
        Camera* camera = AsCamera(object);
        // Here an object that is no camera gets the base class's answer, unlike the other
        // rectangle queries, which return a default Rectf.
        return camera != nullptr ? camera->GetNormalizedViewportRect() : CameraServices::GetNormalizedViewportRect(object);
    }
    void SetNormalizedViewportRect(Object& object, const Rectf& rect) override
    {
        if (Camera* camera = AsCamera(object))
            camera->SetNormalizedViewportRect(rect);
    }
};

CameraModuleServices s_Services;
} // namespace

void InstallCameraServices() { SetCameraServices(&s_Services); }
void UninstallCameraServices()
{
    // Compares addresses, so services that someone else has installed since are left in place.
    if (&GetCameraServices() == &s_Services)
        SetCameraServices(nullptr);
}
CameraServices& GetCameraModuleServices() { return s_Services; }

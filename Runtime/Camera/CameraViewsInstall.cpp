/*
 * Answers camera questions from code that holds only an instance ID. The ID is resolved to an
 * object and checked to be a camera before the call goes on to it; for other IDs a view query
 * returns false and a change does nothing. The current and on-screen cameras come from the camera
 * manager, if there is one.
 */
#include "Runtime/Camera/CameraViewsInstall.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Textures/CameraView.h"

namespace
{
// An ID that is no camera gets the answers of a process without cameras.
Camera* FindCamera(SInt32 cameraID)
{
    Object* object = Object::IDToPointer(cameraID);
    // An ID may have no object behind it, so null is tested before the class is asked for.
    return object != nullptr && IsDerivedFromClassID(object->GetClassID(), kCameraClassID) ? static_cast<Camera*>(object)
                                                                                            : nullptr;
}

bool ViewOf(const Camera* camera, CameraView& view)
{
    // Reset first, so a caller that ignores a false result reads default values and not those of
    // an earlier query.
    view = CameraView();
    if (camera == nullptr)
        return false;
    camera->GetView(view);
    return true;
}

class CameraModuleViews final : public CameraViews
{
public:
    bool GetCurrentView(CameraView& view) override
    {
        CameraManager* manager = GetCameraManagerPtr();
        return ViewOf(manager != nullptr ? manager->GetCurrentCamera() : nullptr, view);
    }
    bool GetView(SInt32 cameraID, CameraView& view) override { return ViewOf(FindCamera(cameraID), view); }
    int GetSceneFogMode() override { return GetGlobalFogMode(); }

    void GetOnScreenCameras(dynamic_array<SInt32>& cameraIDs) override
    {
        CameraManager* manager = GetCameraManagerPtr();
        if (manager == nullptr)
            return;
        for (const PPtr<Camera>& camera : manager->GetOnscreenCameras())
            cameraIDs.push_back(camera.GetInstanceID());
    }
    // A null projection is a request to drop the set matrix and return to the camera's own
    // projection.
    void SetProjection(SInt32 cameraID, const Matrix4x4f* projection) override
    {
        Camera* camera = FindCamera(cameraID);
        if (camera == nullptr)
            return;
        if (projection != nullptr)
            camera->SetProjectionMatrix(*projection);
        else
            camera->ResetProjectionMatrix();
    }
    void SetNormalizedViewport(SInt32 cameraID, const Rectf& rect) override
    {
        if (Camera* camera = FindCamera(cameraID))
            camera->SetNormalizedViewportRect(rect);
    }
};

CameraModuleViews s_Views;
} // namespace

void InstallCameraViews() { SetCameraViews(&s_Views); }
void UninstallCameraViews()
{
    // Views installed by someone else stay in place.
    if (&GetCameraViews() == &s_Views)
        SetCameraViews(nullptr);
}
CameraViews& GetCameraModuleViews() { return s_Views; }

// The entry points that read a camera: an object of their own, so that code
// using only the records does not pull in the camera.
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ForwardLightConstants.h"
#include "Runtime/Camera/ShadowCulling.h"
#include "Runtime/GfxDevice/GfxDevice.h"

void FillShadowCameraData(Camera& camera, ShadowCameraData& out)
{
    out.pixelRect = camera.GetPixelRect();
    out.worldToCamera = camera.GetWorldToCameraMatrix();
    out.cameraToWorld = camera.GetCameraToWorldMatrix();
    out.projection = camera.GetProjectionMatrix();
    out.viewProjection = camera.GetViewProjectionMatrix();
    out.nearPlane = camera.GetProjectionNear();
    out.farPlane = camera.GetProjectionFar();
    // This matrix is built for the near and far settings, while nearPlane and farPlane above come
    // from the projection getters, so the two ranges need not agree.
    camera.CalculateProjectionForRange(camera.GetNear(), camera.GetFar(), out.implicitProjection);
    out.fieldOfView = camera.GetFieldOfView();
    out.orthographic = camera.GetOrthographic();
    const float* distances = camera.GetLayerCullDistances();
    // Without a distance array every layer gets 0.
    for (int i = 0; i < kShadowLayerCount; ++i)
        out.layerCullDistances[i] = distances ? distances[i] : 0.0f;
    out.sphericalLayerCulling = camera.GetLayerCullSpherical();
    out.cullingMask = camera.GetCullingMask();
}

// Takes a snapshot of the camera and passes it to the overload that works on plain data.
void SetupShadowCullData(Camera& camera, const Vector3f& cameraPosition, const ShadowReplacementData* replacement,
                         const CullingParameters* sceneCull, ShadowCullData& out)
{
    ShadowCameraData data;
    FillShadowCameraData(camera, data);
    SetupShadowCullData(data, GetCurrentShadowQuality(), cameraPosition, replacement, sceneCull, out);
    // The overload sees only the snapshot, so the camera pointer has to be set here.
    out.camera = &camera;
}

void SetLightScissorRect(const Rectf& lightRect, const int viewport[4], bool skipOffset, GfxDevice& device)
{
    // The light rectangle is in fractions of the viewport. For viewport 100, 50, 800, 600, a
    // rectangle of 0.25, 0.5, 0.5, 0.25 becomes 200, 300, 400, 150, and the offset moves its
    // corner to 300, 350.
    Rectf r(lightRect.x * float(viewport[2]), lightRect.y * float(viewport[3]), lightRect.width * float(viewport[2]),
            lightRect.height * float(viewport[3]));
    if (!skipOffset)
    {
        r.x += float(viewport[0]);
        r.y += float(viewport[1]);
    }
    RectInt rect = RoundRectToInt(r);
    FlipScreenRectIfNeeded(device, rect);
    device.SetScissorRect(rect.x, rect.y, rect.width, rect.height);
}

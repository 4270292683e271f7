/*
 * Gives scripts the camera's settings, matrices and coordinate conversions by forwarding each one
 * to an engine call. Nothing is cached on this side, so a getter asks the engine again every time
 * it is used. Plain values pass directly, records pass through pointers to locals, and object
 * results are converted from the engine's general reference to their own class.
 */
#include "ScriptApi/Rendering/Camera.h"

#include "ScriptApi/Internal/ApiSupport.h"
#include "ScriptApi/Rendering/CameraCalls.h"

#include "Platform/Managed/ClassBuilder.h"

namespace VelmoEngine {

using managed::Ref;
namespace ec = EngineCall;

float Camera::get_fieldOfView() { return ec::Camera_get_fieldOfView(this); }
void Camera::set_fieldOfView(float value) { ec::Camera_set_fieldOfView(this, value); }
float Camera::get_nearClipPlane() { return ec::Camera_get_nearClipPlane(this); }
void Camera::set_nearClipPlane(float value) { ec::Camera_set_nearClipPlane(this, value); }
float Camera::get_farClipPlane() { return ec::Camera_get_farClipPlane(this); }
void Camera::set_farClipPlane(float value) { ec::Camera_set_farClipPlane(this, value); }
void Camera::set_orthographicSize(float value) { ec::Camera_set_orthographicSize(this, value); }
bool Camera::get_orthographic() { return ec::Camera_get_orthographic(this); }
float Camera::get_aspect() { return ec::Camera_get_aspect(this); }
int32_t Camera::get_cullingMask() { return ec::Camera_get_cullingMask(this); }
int32_t Camera::get_eventMask() { return ec::Camera_get_eventMask(this); }
void Camera::set_eventMask(int32_t value) { ec::Camera_set_eventMask(this, value); }
int32_t Camera::get_clearFlags() { return ec::Camera_get_clearFlags(this); }
void Camera::set_clearFlags(int32_t value) { ec::Camera_set_clearFlags(this, value); }
void Camera::set_transparencySortMode(int32_t value) { ec::Camera_set_transparencySortMode(this, value); }
void Camera::set_useOcclusionCulling(bool value) { ec::Camera_set_useOcclusionCulling(this, value); }
// The pointer is to this function's own parameter, so it is valid only until the call returns.
void Camera::set_backgroundColor(Color value) { ec::Camera_INTERNAL_set_backgroundColor(this, &value); }
float Camera::get_pixelWidth() { return ec::Camera_get_pixelWidth(this); }
float Camera::get_pixelHeight() { return ec::Camera_get_pixelHeight(this); }
// The call's result is a Ref<Obj>; As turns it into the RenderTexture reference the signature
// promises.
Ref<RenderTexture> Camera::get_targetTexture() { return As<RenderTexture>(ec::Camera_get_targetTexture(this)); }

Rect Camera::get_pixelRect()
{
    // The engine call returns void and writes the rectangle through the pointer. The two matrix
    // getters below work the same way.
    Rect value;
    ec::Camera_INTERNAL_get_pixelRect(this, &value);
    return value;
}

Matrix4x4 Camera::get_worldToCameraMatrix()
{
    Matrix4x4 value;
    ec::Camera_INTERNAL_get_worldToCameraMatrix(this, &value);
    return value;
}

Matrix4x4 Camera::get_projectionMatrix()
{
    Matrix4x4 value;
    ec::Camera_INTERNAL_get_projectionMatrix(this, &value);
    return value;
}

Vector3 Camera::WorldToScreenPoint(Vector3 position)
{
    // Input and result are separate locals, so the engine can write the result without disturbing
    // the position it is still reading. The caller's own vector is a different copy and stays
    // unchanged.
    Vector3 value;
    ec::Camera_INTERNAL_CALL_WorldToScreenPoint(this, &position, &value);
    return value;
}

Vector3 Camera::WorldToViewportPoint(Vector3 position)
{
    Vector3 value;
    ec::Camera_INTERNAL_CALL_WorldToViewportPoint(this, &position, &value);
    return value;
}

Vector3 Camera::ScreenToWorldPoint(Vector3 position)
{
    Vector3 value;
    ec::Camera_INTERNAL_CALL_ScreenToWorldPoint(this, &position, &value);
    return value;
}

Ray Camera::ScreenPointToRay(Vector3 position)
{
    // The out record here is a Ray, which is the form Physics2D::GetRayIntersectionNonAlloc takes
    // for a pick under a screen point.
    Ray value;
    ec::Camera_INTERNAL_CALL_ScreenPointToRay(this, &position, &value);
    return value;
}

Ref<Camera> Camera::get_main() { return As<Camera>(ec::Camera_get_main()); }
int32_t Camera::get_allCamerasCount() { return ec::Camera_get_allCamerasCount(); }
// With three cameras, an array of five gets elements 0 to 2 and the answer is 3; an array of two
// raises ArgumentException. Size the array from get_allCamerasCount first.
int32_t Camera::GetAllCameras(Ref<CameraArray> cameras) { return ec::Camera_GetAllCameras(cameras.Get()); }

void DeclareCamera(managed::Image& image)
{
    // Members() takes no list here: the names are in the VELMO_ lines of the class in Camera.h.
    managed::ClassBuilder<Camera>(image, kNs, "Camera")
        .Parent<Behaviour>().Members();
}

} // namespace VelmoEngine

/*
 * Connects the script API's Camera class to the engine's Camera. Instance calls turn the managed
 * receiver into an engine camera, forward to it and convert the result; the static ones go to the
 * main-camera lookup or the camera manager. Scalars are returned directly, while vectors,
 * rectangles, matrices and colours travel through pointers that are checked for null. Nothing is
 * cached here, so each call reads the engine's current state. The functions become reachable only
 * after RegisterCameraScriptBindings has run, which also registers the light and geometry calls
 * and installs the script hooks.
 */
#include "Runtime/Camera/Bindings/CameraScriptBindings.h"
#include "Runtime/Camera/Bindings/CameraScriptHooks.h"

#include <cstring>

#include "Platform/Managed/Array.h"
#include "Runtime/Camera/Bindings/Internal/CameraBindingsSupport.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Core/Math/Ray.h"
#include "Runtime/Mono/Bindings/BindingConventions.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Scene/GameObjectUtility.h"
#include "Runtime/Textures/RenderTexture.h"
#include "ScriptApi/Rendering/Camera.h"
#include "ScriptApi/Rendering/CameraCalls.h"

namespace
{
using managed::Ref;
using VelmoEngine::Vector3;

// The managed records are the engine's, byte for byte.
static_assert(sizeof(VelmoEngine::Color) == sizeof(ColorRGBAf));
// The matrix getters copy raw bytes and depend on this. If either type changes size, the build
// stops here instead of the copy overrunning the script's record.
static_assert(sizeof(VelmoEngine::Matrix4x4) == sizeof(Matrix4x4f));
static_assert(sizeof(VelmoEngine::Rect) == sizeof(Rectf));
static_assert(sizeof(Vector3) == sizeof(Vector3f));

// Instance calls resolve their receiver here. It gives a reference, so the callers have no null
// camera to handle.
Camera& Receiver(managed::Object* self)
{
    return ScriptingObjectToObjectChecked<Camera>(self);
}

// Copies by component and returns a new value, so the result does not depend on the script's
// memory afterwards.
Vector3f EngineVector(const Vector3& value)
{
    return Vector3f(value.x, value.y, value.z);
}

Vector3 ScriptVector(const Vector3f& value)
{
    return Vector3(value.x, value.y, value.z);
}

// Plain forwarding: no range is checked at this level, so any limit on a value has to come from
// Camera itself.
float Camera_get_fieldOfView(managed::Object* self) { return Receiver(self).GetFieldOfView(); }
void Camera_set_fieldOfView(managed::Object* self, float value) { Receiver(self).SetFieldOfView(value); }
float Camera_get_nearClipPlane(managed::Object* self) { return Receiver(self).GetNear(); }
void Camera_set_nearClipPlane(managed::Object* self, float value) { Receiver(self).SetNear(value); }
float Camera_get_farClipPlane(managed::Object* self) { return Receiver(self).GetFar(); }
void Camera_set_farClipPlane(managed::Object* self, float value) { Receiver(self).SetFar(value); }
void Camera_set_orthographicSize(managed::Object* self, float value) { Receiver(self).SetOrthographicSize(value); }
bool Camera_get_orthographic(managed::Object* self) { return Receiver(self).GetOrthographic(); }
float Camera_get_aspect(managed::Object* self) { return Receiver(self).GetAspect(); }
// Masks cross as signed integers with their bits unchanged. A mask with all 32 bits set reads as
// -1 in script, and writing -1 through the event mask setter sets all 32 bits again.
int32_t Camera_get_cullingMask(managed::Object* self) { return int32_t(Receiver(self).GetCullingMask()); }
int32_t Camera_get_eventMask(managed::Object* self) { return int32_t(Receiver(self).GetEventMask()); }
void Camera_set_eventMask(managed::Object* self, int32_t value) { Receiver(self).SetEventMask(UInt32(value)); }
int32_t Camera_get_clearFlags(managed::Object* self) { return int32_t(Receiver(self).GetClearFlags()); }
// The number is passed on without a test that it names a known clear mode.
void Camera_set_clearFlags(managed::Object* self, int32_t value) { Receiver(self).SetClearFlags(UInt32(value)); }

void Camera_set_transparencySortMode(managed::Object* self, int32_t value)
{
    Receiver(self).SetTransparencySortMode(value);
}

void Camera_set_useOcclusionCulling(managed::Object* self, bool value) { Receiver(self).SetOcclusionCulling(value); }

void Camera_INTERNAL_set_backgroundColor(managed::Object* self, const VelmoEngine::Color* value)
{
    // The receiver is resolved before the colour is checked, so a bad receiver is reported first
    // when both are wrong.
    Camera& camera = Receiver(self);
    const VelmoEngine::Color& in = *CheckNotNull(value);
    camera.SetBackgroundColor(ColorRGBAf(in.r, in.g, in.b, in.a));
}

void Camera_INTERNAL_get_pixelRect(managed::Object* self, VelmoEngine::Rect* value)
{
    // The rectangle is read before the output pointer is checked. It is a local copy, so nothing
    // is written to the script until the camera has answered.
    const Rectf rect = Receiver(self).GetPixelRect();
    *CheckNotNull(value) = VelmoEngine::Rect(rect.x, rect.y, rect.width, rect.height);
}

// Width and height come from the same rectangle as the pixelRect getter and stay floats; nothing
// is rounded here.
float Camera_get_pixelWidth(managed::Object* self) { return Receiver(self).GetPixelRect().width; }
float Camera_get_pixelHeight(managed::Object* self) { return Receiver(self).GetPixelRect().height; }

Ref<managed::Object> Camera_get_targetTexture(managed::Object* self)
{
    // Scripts receive the managed counterpart of the engine texture, not the engine pointer.
    return TwinResult(Receiver(self).GetTargetTexture());
}

void Camera_INTERNAL_get_worldToCameraMatrix(managed::Object* self, VelmoEngine::Matrix4x4* value)
{
    const Matrix4x4f& matrix = Receiver(self).GetWorldToCameraMatrix();
    // Copies all elements in storage order without transposing, so both matrix types must lay out
    // their elements alike. The size check near the top cannot detect a change of order.
    std::memcpy(static_cast<void*>(CheckNotNull(value)), matrix.GetPtr(), sizeof(Matrix4x4f));
}

void Camera_INTERNAL_get_projectionMatrix(managed::Object* self, VelmoEngine::Matrix4x4* value)
{
    const Matrix4x4f& matrix = Receiver(self).GetProjectionMatrix();
    // The same raw copy as for the view matrix, with the same demand on element order.
    std::memcpy(static_cast<void*>(CheckNotNull(value)), matrix.GetPtr(), sizeof(Matrix4x4f));
}

void Camera_INTERNAL_CALL_WorldToScreenPoint(managed::Object* self, const Vector3* position, Vector3* value)
{
    // The right side of the assignment is evaluated first, so the position is checked and copied
    // before the output is touched. Input and output may therefore be the same record. The two
    // conversions that follow work the same way.
    const Camera& camera = Receiver(self);
    *CheckNotNull(value) = ScriptVector(camera.WorldToScreenPoint(EngineVector(*CheckNotNull(position))));
}

void Camera_INTERNAL_CALL_WorldToViewportPoint(managed::Object* self, const Vector3* position, Vector3* value)
{
    const Camera& camera = Receiver(self);
    *CheckNotNull(value) = ScriptVector(camera.WorldToViewportPoint(EngineVector(*CheckNotNull(position))));
}

void Camera_INTERNAL_CALL_ScreenToWorldPoint(managed::Object* self, const Vector3* position, Vector3* value)
{
    const Camera& camera = Receiver(self);
    *CheckNotNull(value) = ScriptVector(camera.ScreenToWorldPoint(EngineVector(*CheckNotNull(position))));
}

void Camera_INTERNAL_CALL_ScreenPointToRay(managed::Object* self, const Vector3* position, VelmoEngine::Ray* value)
{
    const Camera& camera = Receiver(self);
    const Vector3& in = *CheckNotNull(position);
    // Only x and y are used: (320, 240, 5) and (320, 240, 0) give the same ray.
    const Ray ray = camera.ScreenPointToRay(Vector2f(in.x, in.y));
    VelmoEngine::Ray& out = *CheckNotNull(value);
    // Field by field: the record's constructor would normalise again.
    out.origin = ScriptVector(ray.GetOrigin());
    // Written as the engine computed it. The caller's record is changed only after the ray is
    // complete.
    out.direction = ScriptVector(ray.GetDirection());
}

Ref<managed::Object> Camera_get_main()
{
    return TwinResult(FindMainCamera());
}

// Zero before the graphics settings made the manager: no camera exists yet.
int32_t Camera_get_allCamerasCount()
{
    // The pointer accessor is used because it can report that there is no manager, which is
    // answered with zero instead of an error.
    const CameraManager* manager = GetCameraManagerPtr();
    return manager != nullptr ? manager->GetCameraCount() : 0;
}

// Fills an array supplied by the script and returns how many entries were written. A null array,
// an array of values and one that is too short all raise an error before anything is stored.
int32_t Camera_GetAllCameras(managed::Object* cameras)
{
    // The cast gives null for an object that is not an array, and the test below treats that like
    // an array whose elements are not references. This comes before the manager lookup, so a wrong
    // argument is reported even when there are no cameras.
    auto* array = dynamic_cast<managed::ArrayBase*>(CheckNotNull(cameras));
    if (array == nullptr || !array->HoldsReferences())
        RaiseArgumentException("The array's elements are not of the expected type.");
    const CameraManager* manager = GetCameraManagerPtr();
    if (manager == nullptr)
        return 0;
    // A longer array is accepted. With 3 cameras and 5 slots, slots 0 to 2 are written, slots 3
    // and 4 keep their contents, and 3 is returned.
    if (array->GetLength() < manager->GetCameraCount())
        RaiseArgumentException("Passed in array to fill with cameras is to small to hold the number of cameras. Use "
                               "Camera.allCamerasCount to get the needed size.");
    int32_t stored = 0;
    // On-screen cameras come first, then off-screen ones, with one running index across both
    // lists. The length test above bounds these writes only while the manager's count covers both
    // lists.
    for (const CameraManager::CameraList* list : {&manager->GetOnscreenCameras(), &manager->GetOffscreenCameras()})
        for (const PPtr<Camera>& camera : *list)
            array->SetObjectAt(stored++, TwinResult(static_cast<Camera*>(camera)));
    return stored;
}
} // namespace

namespace camerabindings
{
// A function above can be called from script only if it has a line here. The second argument names
// the script-side call, so it must agree with the name declared there, including the INTERNAL_
// prefixes.
void RegisterCameraCalls()
{
    VELMO_BIND(Camera, get_fieldOfView, &Camera_get_fieldOfView);
    VELMO_BIND(Camera, set_fieldOfView, &Camera_set_fieldOfView);
    VELMO_BIND(Camera, get_nearClipPlane, &Camera_get_nearClipPlane);
    VELMO_BIND(Camera, set_nearClipPlane, &Camera_set_nearClipPlane);
    VELMO_BIND(Camera, get_farClipPlane, &Camera_get_farClipPlane);
    VELMO_BIND(Camera, set_farClipPlane, &Camera_set_farClipPlane);
    VELMO_BIND(Camera, set_orthographicSize, &Camera_set_orthographicSize);
    VELMO_BIND(Camera, get_orthographic, &Camera_get_orthographic);
    VELMO_BIND(Camera, get_aspect, &Camera_get_aspect);
    VELMO_BIND(Camera, get_cullingMask, &Camera_get_cullingMask);
    VELMO_BIND(Camera, get_eventMask, &Camera_get_eventMask);
    VELMO_BIND(Camera, set_eventMask, &Camera_set_eventMask);
    VELMO_BIND(Camera, get_clearFlags, &Camera_get_clearFlags);
    VELMO_BIND(Camera, set_clearFlags, &Camera_set_clearFlags);
    VELMO_BIND(Camera, set_transparencySortMode, &Camera_set_transparencySortMode);
    VELMO_BIND(Camera, set_useOcclusionCulling, &Camera_set_useOcclusionCulling);
    VELMO_BIND(Camera, INTERNAL_set_backgroundColor, &Camera_INTERNAL_set_backgroundColor);
    VELMO_BIND(Camera, INTERNAL_get_pixelRect, &Camera_INTERNAL_get_pixelRect);
    VELMO_BIND(Camera, get_pixelWidth, &Camera_get_pixelWidth);
    VELMO_BIND(Camera, get_pixelHeight, &Camera_get_pixelHeight);
    VELMO_BIND(Camera, get_targetTexture, &Camera_get_targetTexture);
    VELMO_BIND(Camera, INTERNAL_get_worldToCameraMatrix, &Camera_INTERNAL_get_worldToCameraMatrix);
    VELMO_BIND(Camera, INTERNAL_get_projectionMatrix, &Camera_INTERNAL_get_projectionMatrix);
    VELMO_BIND(Camera, INTERNAL_CALL_WorldToScreenPoint, &Camera_INTERNAL_CALL_WorldToScreenPoint);
    VELMO_BIND(Camera, INTERNAL_CALL_WorldToViewportPoint, &Camera_INTERNAL_CALL_WorldToViewportPoint);
    VELMO_BIND(Camera, INTERNAL_CALL_ScreenToWorldPoint, &Camera_INTERNAL_CALL_ScreenToWorldPoint);
    VELMO_BIND(Camera, INTERNAL_CALL_ScreenPointToRay, &Camera_INTERNAL_CALL_ScreenPointToRay);
    VELMO_BIND(Camera, get_main, &Camera_get_main);
    VELMO_BIND(Camera, get_allCamerasCount, &Camera_get_allCamerasCount);
    VELMO_BIND(Camera, GetAllCameras, &Camera_GetAllCameras);
}
} // namespace camerabindings

// The entry point for the module's script bindings. The light and geometry calls are registered by
// their own functions and share the camerabindings namespace.
void RegisterCameraScriptBindings()
{
    camerabindings::RegisterCameraCalls();
    camerabindings::RegisterLightCalls();
    camerabindings::RegisterGeometryUtilityCalls();
    // The script component's "OnRenderObject" list and "OnRenderImage" filters.
    InstallCameraScriptHooks();
}

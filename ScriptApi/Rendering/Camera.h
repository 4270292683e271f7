#pragma once

// The camera behaviour's script side: projection settings, masks, clearing, the target texture, the main camera and
// the list of every camera, all the engine's (CameraCalls.h). The projection setters have the camera recompute its
// projection. `pixelRect`, the two matrices and the four conversions answer records.

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Math/MathTypes.h"
#include "ScriptApi/Rendering/Texture.h"

#include "Platform/Managed/Array.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>

namespace VelmoEngine {

class Camera : public Behaviour
{
    VELMO_MEMBERS(Camera)
    VELMO_PROPERTIES(fieldOfView, nearClipPlane, farClipPlane)
    VELMO_SETTERS(orthographicSize)
    VELMO_GETTERS(orthographic, isOrthoGraphic, aspect, cullingMask)
    VELMO_PROPERTIES(eventMask, clearFlags)
    VELMO_SETTERS(transparencySortMode, useOcclusionCulling, backgroundColor)
    VELMO_GETTERS(pixelWidth, pixelHeight, targetTexture, main, allCamerasCount)
    VELMO_METHODS(GetAllCameras)
    VELMO_GETTERS(pixelRect, worldToCameraMatrix, projectionMatrix)
    VELMO_METHODS(WorldToScreenPoint, WorldToViewportPoint, ScreenToWorldPoint, ScreenPointToRay)

public:
    using CameraArray = managed::Array<managed::Ref<Camera>>;

    float get_fieldOfView();
    void set_fieldOfView(float value);
    float get_nearClipPlane();
    void set_nearClipPlane(float value);
    float get_farClipPlane();
    void set_farClipPlane(float value);
    void set_orthographicSize(float value);
    bool get_orthographic();
    // The older name of `orthographic`.
    bool get_isOrthoGraphic() { return get_orthographic(); }
    float get_aspect();
    int32_t get_cullingMask();
    int32_t get_eventMask();
    void set_eventMask(int32_t value);
    int32_t get_clearFlags();
    void set_clearFlags(int32_t value);
    void set_transparencySortMode(int32_t value);
    void set_useOcclusionCulling(bool value);
    void set_backgroundColor(Color value);
    // The size of the camera's pixel rectangle.
    float get_pixelWidth();
    float get_pixelHeight();
    // Null when the camera draws to the screen.
    managed::Ref<RenderTexture> get_targetTexture();

    Rect get_pixelRect();
    Matrix4x4 get_worldToCameraMatrix();
    Matrix4x4 get_projectionMatrix();
    Vector3 WorldToScreenPoint(Vector3 position);
    Vector3 WorldToViewportPoint(Vector3 position);
    Vector3 ScreenToWorldPoint(Vector3 position);
    Ray ScreenPointToRay(Vector3 position);

    // The first enabled camera on a game object tagged "MainCamera"; null when none.
    static managed::Ref<Camera> get_main();
    // Cameras drawing to the screen plus those drawing into a texture.
    static int32_t get_allCamerasCount();
    // Fills cameras from element 0 (screen cameras first, each list in depth order) and answers how many it stored;
    // later elements stay as they are. Null raises NullReferenceException, an array shorter than
    // `allCamerasCount` ArgumentException (nothing stored).
    static int32_t GetAllCameras(managed::Ref<CameraArray> cameras);
};

} // namespace VelmoEngine

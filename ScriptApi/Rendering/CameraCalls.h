/*
 * Holds the single list of calls that the Camera script class makes into the engine, and declares
 * them all from it. Camera.cpp calls each one through the EngineCall namespace, and the signature
 * written in the row is what both sides must match. Object results come back as Ref<Obj>, which
 * leaves the conversion to Camera or RenderTexture to the caller.
 */
#pragma once

// Engine calls of VelmoEngine.Camera (rows: EngineCallTable.h); the camera module's bindings (Runtime/Camera/Bindings)
// bind them. Records go in by const pointer and come back through out pointers; the camera array to fill goes in as
// Obj*.

#include "ScriptApi/EngineCallTable.h"

// The last three rows have no self because they serve static methods. The conversions take the
// input position before the out value. In the three that answer a Vector3 only the const tells the
// two apart, and swapped non-const arguments would still compile. isOrthoGraphic has no row, as it
// is answered through get_orthographic. Every line but the last must end in a backslash, and a
// line comment between rows would swallow the rows after it.
#define VELMO_CAMERA_CALLS(CALL, LATER)                                                                             \
    LATER(Camera, get_fieldOfView, float(Obj* self))                                                                \
    LATER(Camera, set_fieldOfView, void(Obj* self, float value))                                                    \
    LATER(Camera, get_nearClipPlane, float(Obj* self))                                                              \
    LATER(Camera, set_nearClipPlane, void(Obj* self, float value))                                                  \
    LATER(Camera, get_farClipPlane, float(Obj* self))                                                               \
    LATER(Camera, set_farClipPlane, void(Obj* self, float value))                                                   \
    LATER(Camera, set_orthographicSize, void(Obj* self, float value))                                               \
    LATER(Camera, get_orthographic, bool(Obj* self))                                                                \
    LATER(Camera, get_aspect, float(Obj* self))                                                                     \
    LATER(Camera, get_cullingMask, int32_t(Obj* self))                                                              \
    LATER(Camera, get_eventMask, int32_t(Obj* self))                                                                \
    LATER(Camera, set_eventMask, void(Obj* self, int32_t value))                                                    \
    LATER(Camera, get_clearFlags, int32_t(Obj* self))                                                               \
    LATER(Camera, set_clearFlags, void(Obj* self, int32_t value))                                                   \
    LATER(Camera, set_transparencySortMode, void(Obj* self, int32_t value))                                         \
    LATER(Camera, set_useOcclusionCulling, void(Obj* self, bool value))                                             \
    LATER(Camera, INTERNAL_set_backgroundColor, void(Obj* self, const Color* value))                                \
    LATER(Camera, INTERNAL_get_pixelRect, void(Obj* self, Rect* value))                                             \
    LATER(Camera, get_pixelWidth, float(Obj* self))                                                                 \
    LATER(Camera, get_pixelHeight, float(Obj* self))                                                                \
    LATER(Camera, get_targetTexture, Ref<Obj>(Obj* self))                                                           \
    LATER(Camera, INTERNAL_get_worldToCameraMatrix, void(Obj* self, Matrix4x4* value))                              \
    LATER(Camera, INTERNAL_get_projectionMatrix, void(Obj* self, Matrix4x4* value))                                 \
    LATER(Camera, INTERNAL_CALL_WorldToScreenPoint, void(Obj* self, const Vector3* position, Vector3* value))       \
    LATER(Camera, INTERNAL_CALL_WorldToViewportPoint, void(Obj* self, const Vector3* position, Vector3* value))     \
    LATER(Camera, INTERNAL_CALL_ScreenToWorldPoint, void(Obj* self, const Vector3* position, Vector3* value))       \
    LATER(Camera, INTERNAL_CALL_ScreenPointToRay, void(Obj* self, const Vector3* position, Ray* value))             \
    LATER(Camera, get_main, Ref<Obj>())                                                                             \
    LATER(Camera, get_allCamerasCount, int32_t())                                                                   \
    LATER(Camera, GetAllCameras, int32_t(Obj* cameras))

// Class and name are joined with an underscore to form the function: the row for
// INTERNAL_get_pixelRect is called as EngineCall::Camera_INTERNAL_get_pixelRect. Renaming a row
// therefore means changing its caller in Camera.cpp too.
VELMO_DECLARE_ENGINE_CALLS(VELMO_CAMERA_CALLS, kCameraCalls)

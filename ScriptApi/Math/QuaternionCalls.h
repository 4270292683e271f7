/*
 * Lists the engine functions behind the conversions of Quaternion, one row each with its class,
 * name and signature. The declaring macro at the end turns the list into callable functions, which
 * Quaternion.cpp wraps.
 */
#pragma once

// Engine calls of VelmoEngine.Quaternion (rows: EngineCallTable.h). Results come back through the last pointer.

#include "ScriptApi/EngineCallTable.h"

namespace VelmoEngine {
// Declarations are enough, as the signatures use these types only through pointers.
struct Vector3;
struct Quaternion;
} // namespace VelmoEngine

// A row's function is called as class, underscore, name, such as Quaternion_INTERNAL_CALL_Lerp, so
// renaming a row breaks its wrapper.
#define VELMO_QUATERNION_CALLS(CALL, LATER)                                                                         \
    CALL(Quaternion, INTERNAL_CALL_AngleAxis, void(float angle, const Vector3* axis, Quaternion* value))            \
    CALL(Quaternion, INTERNAL_CALL_FromToRotation, void(const Vector3* from, const Vector3* to, Quaternion* value)) \
    CALL(Quaternion, INTERNAL_CALL_LookRotation,                                                                    \
         void(const Vector3* forward, const Vector3* upwards, Quaternion* value))                                   \
    CALL(Quaternion, INTERNAL_CALL_Lerp, void(const Quaternion* from, const Quaternion* to, float t, Quaternion* value)) \
    CALL(Quaternion, INTERNAL_CALL_Inverse, void(const Quaternion* q, Quaternion* value))                           \
    CALL(Quaternion, INTERNAL_CALL_Internal_ToEulerRad, void(const Quaternion* q, Vector3* value))                  \
    CALL(Quaternion, INTERNAL_CALL_Internal_FromEulerRad, void(const Vector3* euler, Quaternion* value))

VELMO_DECLARE_ENGINE_CALLS(VELMO_QUATERNION_CALLS, kQuaternionCalls)

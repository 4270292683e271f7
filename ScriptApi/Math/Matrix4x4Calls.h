#pragma once

// Engine calls of VelmoEngine.Matrix4x4 (rows: EngineCallTable.h). The result comes back through the last pointer.

#include "ScriptApi/EngineCallTable.h"

namespace VelmoEngine {
struct Vector3;
struct Quaternion;
struct Matrix4x4;
} // namespace VelmoEngine

#define VELMO_MATRIX4X4_CALLS(CALL, LATER)                                                                          \
    CALL(Matrix4x4, INTERNAL_CALL_TRS,                                                                              \
         void(const Vector3* pos, const Quaternion* q, const Vector3* s, Matrix4x4* value))

VELMO_DECLARE_ENGINE_CALLS(VELMO_MATRIX4X4_CALLS, kMatrix4x4Calls)

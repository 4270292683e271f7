/*
 * Lists the engine functions RectOffset.cpp calls, as macro rows of class, function name and
 * signature, and declares them under the name kRectOffsetCalls. Every row takes the managed
 * wrapper as its first argument, so the engine side starts from the object and not from a bare
 * record pointer.
 */
#pragma once

// Engine calls of VelmoEngine.RectOffset (rows: EngineCallTable.h). The GUI module's bindings
// (Runtime/IMGUI/Bindings) register them, so the bridge alone leaves them missing (LATER).

#include "ScriptApi/EngineCallTable.h"

// Only the four sides have setters, because horizontal and vertical are sums of them. Add and
// Remove read the const rectangle and write the other one, which the caller must provide.
#define VELMO_RECTOFFSET_CALLS(CALL, LATER)                                                                         \
    LATER(RectOffset, Init, void(Obj* self))                                                                        \
    LATER(RectOffset, Cleanup, void(Obj* self))                                                                     \
    LATER(RectOffset, get_left, int32_t(Obj* self))                                                                 \
    LATER(RectOffset, set_left, void(Obj* self, int32_t value))                                                     \
    LATER(RectOffset, get_right, int32_t(Obj* self))                                                                \
    LATER(RectOffset, set_right, void(Obj* self, int32_t value))                                                    \
    LATER(RectOffset, get_top, int32_t(Obj* self))                                                                  \
    LATER(RectOffset, set_top, void(Obj* self, int32_t value))                                                      \
    LATER(RectOffset, get_bottom, int32_t(Obj* self))                                                               \
    LATER(RectOffset, set_bottom, void(Obj* self, int32_t value))                                                   \
    LATER(RectOffset, get_horizontal, int32_t(Obj* self))                                                           \
    LATER(RectOffset, get_vertical, int32_t(Obj* self))                                                           \
    LATER(RectOffset, INTERNAL_CALL_Add, void(Obj* self, const Rect* rect, Rect* value))                           \
    LATER(RectOffset, INTERNAL_CALL_Remove, void(Obj* self, const Rect* rect, Rect* value))

// RectOffset.cpp uses these calls under names joined from class and function, such as
// EngineCall::RectOffset_get_left, so renaming a row means changing its callers too.
VELMO_DECLARE_ENGINE_CALLS(VELMO_RECTOFFSET_CALLS, kRectOffsetCalls)

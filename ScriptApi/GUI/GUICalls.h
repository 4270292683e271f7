#pragma once

// Engine calls of VelmoEngine.GUI's matrix and texture drawing and of GUIClip (rows: EngineCallTable.h), registered
// by the GUI module's bindings (LATER). Records travel through pointers.

#include "ScriptApi/EngineCallTable.h"

#define VELMO_GUI_CALLS(CALL, LATER)                                                                                \
    LATER(GUI, INTERNAL_get_matrix, void(Matrix4x4* value))                                                         \
    LATER(GUI, INTERNAL_set_matrix, void(const Matrix4x4* value))                                                   \
    LATER(GUI, INTERNAL_CALL_DrawTextureRegion, void(const Rect* position, Obj* texture, const Rect* texCoords))
#define VELMO_GUICLIP_CALLS(CALL, LATER) LATER(GUIClip, INTERNAL_CALL_Unclip, void(const Vector2* pos, Vector2* value))

VELMO_DECLARE_ENGINE_CALLS(VELMO_GUI_CALLS, kGUICalls)
VELMO_DECLARE_ENGINE_CALLS(VELMO_GUICLIP_CALLS, kGUIClipCalls)

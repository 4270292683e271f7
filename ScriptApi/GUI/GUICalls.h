#pragma once

// Engine calls of VelmoEngine.GUI, GUIClip and GUILayout (rows: EngineCallTable.h); the immediate-mode GUI's
// state and layout module binds them (Runtime/IMGUI has no GUI state yet). Records travel through pointers.

#include "ScriptApi/EngineCallTable.h"

#define VELMO_GUI_CALLS(CALL, LATER)                                                                                \
    LATER(GUI, INTERNAL_get_matrix, void(Matrix4x4* value))                                                         \
    LATER(GUI, INTERNAL_set_matrix, void(const Matrix4x4* value))                                                   \
    LATER(GUI, INTERNAL_CALL_DrawTextureRegion, void(const Rect* position, Obj* texture, const Rect* texCoords))
#define VELMO_GUICLIP_CALLS(CALL, LATER) LATER(GUIClip, INTERNAL_CALL_Unclip, void(const Vector2* pos, Vector2* value))
#define VELMO_GUILAYOUT_CALLS(CALL, LATER) LATER(GUILayout, DoButton, bool(const String* text, Obj* options))

VELMO_DECLARE_ENGINE_CALLS(VELMO_GUI_CALLS, kGUICalls)
VELMO_DECLARE_ENGINE_CALLS(VELMO_GUICLIP_CALLS, kGUIClipCalls)
VELMO_DECLARE_ENGINE_CALLS(VELMO_GUILAYOUT_CALLS, kGUILayoutCalls)

#pragma once

// Engine calls of VelmoEngine.GUI's clip texture and materials, of GUIClip and of GUISettings (rows:
// EngineCallTable.h), registered by the GUI module's bindings (LATER). Records travel through pointers; the
// clip's point conversions overwrite the point they are given.

#include "ScriptApi/EngineCallTable.h"

#define VELMO_GUI_CALLS(CALL, LATER)                                                                                \
    LATER(GUI, InitializeGUIClipTexture, void())                                                                    \
    LATER(GUI, get_blendMaterial, Ref<Obj>())                                                                       \
    LATER(GUI, get_blitMaterial, Ref<Obj>())
#define VELMO_GUICLIP_CALLS(CALL, LATER)                                                                            \
    LATER(GUIClip, INTERNAL_CALL_Push,                                                                              \
          void(const Rect* screenRect, const Vector2* scrollOffset, const Vector2* renderOffset, bool resetOffset))  \
    LATER(GUIClip, Pop, void())                                                                                     \
    LATER(GUIClip, INTERNAL_CALL_Unclip_Vector2, void(Vector2* pos))                                                \
    LATER(GUIClip, INTERNAL_CALL_Clip_Vector2, void(Vector2* absolutePos))                                          \
    LATER(GUIClip, GetMatrix, void(Matrix4x4* value))                                                               \
    LATER(GUIClip, INTERNAL_CALL_SetMatrix, void(const Matrix4x4* m))
#define VELMO_GUISETTINGS_CALLS(CALL, LATER) LATER(GUISettings, Internal_GetCursorFlashSpeed, float())

VELMO_DECLARE_ENGINE_CALLS(VELMO_GUI_CALLS, kGUICalls)
VELMO_DECLARE_ENGINE_CALLS(VELMO_GUICLIP_CALLS, kGUIClipCalls)
VELMO_DECLARE_ENGINE_CALLS(VELMO_GUISETTINGS_CALLS, kGUISettingsCalls)

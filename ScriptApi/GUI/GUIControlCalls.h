#pragma once

// Engine calls of VelmoEngine.GUI's native label and button (rows: EngineCallTable.h), registered by the GUI
// module's bindings (LATER). The style goes as its native record (IntPtr).

#include "ScriptApi/EngineCallTable.h"

#define VELMO_GUICONTROL_CALLS(CALL, LATER)                                                                         \
    LATER(GUI, INTERNAL_CALL_DoLabel, void(const Rect* position, Obj* content, intptr_t style))                     \
    LATER(GUI, INTERNAL_CALL_DoButton, bool(const Rect* position, Obj* content, intptr_t style))

VELMO_DECLARE_ENGINE_CALLS(VELMO_GUICONTROL_CALLS, kGUIControlCalls)

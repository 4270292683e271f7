/*
 * Six native calls of GUITexture as an X-macro, expanded by the declaring macro below into the
 * table kGUITextureCalls.
 */
#pragma once

// Engine calls of VelmoEngine.GUITexture (rows: EngineCallTable.h); the GUI module's bindings
// (Runtime/IMGUI/Bindings) bind them.

#include "ScriptApi/EngineCallTable.h"

// Each row goes through LATER. The colour and inset getters return void and write through their
// pointer, so the caller supplies the storage; the texture is returned directly.
#define VELMO_GUITEXTURE_CALLS(CALL, LATER)                                                                         \
    LATER(GUITexture, INTERNAL_get_color, void(Obj* self, Color* value))                                            \
    LATER(GUITexture, INTERNAL_set_color, void(Obj* self, const Color* value))                                      \
    LATER(GUITexture, get_texture, Ref<Obj>(Obj* self))                                                             \
    LATER(GUITexture, set_texture, void(Obj* self, Obj* texture))                                                   \
    LATER(GUITexture, INTERNAL_get_pixelInset, void(Obj* self, Rect* value))                                        \
    LATER(GUITexture, INTERNAL_set_pixelInset, void(Obj* self, const Rect* value))

VELMO_DECLARE_ENGINE_CALLS(VELMO_GUITEXTURE_CALLS, kGUITextureCalls)

#pragma once

// Engine calls of VelmoEngine.Font (rows: EngineCallTable.h); the font module's bindings (Runtime/Fonts/Bindings)
// bind them. Arrays going in are Obj* (the engine logs a null or foreign one); the character record comes back
// through an out pointer.

#include "ScriptApi/EngineCallTable.h"
#include "ScriptApi/Rendering/Text.h"

#include "Platform/Managed/Array.h"

#define VELMO_FONT_CALLS(CALL, LATER)                                                                               \
    LATER(Font, Internal_CreateFont, void(Obj* self, const String* name))                                           \
    LATER(Font, get_material, Ref<Obj>(Obj* self))                                                                  \
    LATER(Font, set_material, void(Obj* self, Obj* material))                                                       \
    LATER(Font, HasCharacter, bool(Obj* self, char16_t c))                                                          \
    LATER(Font, get_fontNames, Ref<managed::Array<Ref<String>>>(Obj* self))                                         \
    LATER(Font, set_fontNames, void(Obj* self, Obj* names))                                                         \
    LATER(Font, get_characterInfo, Ref<managed::Array<CharacterInfo>>(Obj* self))                                   \
    LATER(Font, set_characterInfo, void(Obj* self, Obj* infos))                                                     \
    LATER(Font, RequestCharactersInTexture, void(Obj* self, const String* characters, int32_t size, int32_t style)) \
    LATER(Font, GetCharacterInfo, bool(Obj* self, char16_t ch, CharacterInfo* info, int32_t size, int32_t style))   \
    LATER(Font, get_dynamic, bool(Obj* self))

VELMO_DECLARE_ENGINE_CALLS(VELMO_FONT_CALLS, kFontCalls)

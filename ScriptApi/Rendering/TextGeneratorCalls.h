#pragma once

// Engine calls of VelmoEngine.TextGenerator (rows: EngineCallTable.h); the GUI module's bindings
// (Runtime/IMGUI/Bindings) bind them. The arrays to fill go in as Obj*; the extents come back through an out
// pointer (a reflective call cannot return a record).

#include "ScriptApi/EngineCallTable.h"

#define VELMO_TEXTGENERATOR_CALLS(CALL, LATER)                                                                      \
    LATER(TextGenerator, Init, void(Obj* self))                                                                     \
    LATER(TextGenerator, Dispose, void(Obj* self))                                                                  \
    LATER(TextGenerator, INTERNAL_CALL_Populate_Internal,                                                           \
          bool(Obj* self, const String* text, Obj* font, const Color* color, int32_t fontSize, int32_t fontStyle,   \
               bool richText, int32_t wrapMode, int32_t textAnchor, const Vector2* extents, const Vector2* pivot))   \
    LATER(TextGenerator, get_rectExtents, void(Obj* self, Rect* value))                                             \
    LATER(TextGenerator, get_vertexCount, int32_t(Obj* self))                                                       \
    LATER(TextGenerator, GetVerts, int32_t(Obj* self, Obj* vertices))                                               \
    LATER(TextGenerator, get_characterCount, int32_t(Obj* self))                                                    \
    LATER(TextGenerator, GetCharacters, int32_t(Obj* self, Obj* characters))                                        \
    LATER(TextGenerator, get_lineCount, int32_t(Obj* self))                                                         \
    LATER(TextGenerator, GetLines, int32_t(Obj* self, Obj* lines))

VELMO_DECLARE_ENGINE_CALLS(VELMO_TEXTGENERATOR_CALLS, kTextGeneratorCalls)

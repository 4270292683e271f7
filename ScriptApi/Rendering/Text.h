#pragma once

// Font and text-mesh classes the engine looks up by name.

#include "ScriptApi/Math/MathTypes.h"
#include "ScriptApi/Core/Object.h"

namespace VelmoEngine {

class Font : public Object
{
public:
    // Called by the engine by name after the font texture was rebuilt.
    void InvokeFontTextureRebuildCallback_Internal() {}
};

struct CharacterInfo
{
    int32_t index = 0;
    Rect uv;
    Rect vert;
    float width = 0.0f;
    int32_t size = 0;
    int32_t style = 0;
    bool flipped = false;
};

} // namespace VelmoEngine

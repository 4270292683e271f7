#pragma once

// Font and text-generation classes the engine looks up by name. Their members come with the text work.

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

class TextGenerator : public managed::Object
{
public:
    void* m_Ptr = nullptr;  // the native generator; the first member
};

struct UIVertex
{
    Vector3 position;
    Vector3 normal;
    Color32 color;
    Vector2 uv0;
    Vector2 uv1;
    Vector4 tangent;
};

struct UICharInfo
{
    Vector2 cursorPos;
    float charWidth = 0.0f;
};

struct UILineInfo
{
    int32_t startCharIdx = 0;
    int32_t height = 0;
};

} // namespace VelmoEngine

#pragma once

// Text generation for scripts: the generator and the records it copies out.

#include "ScriptApi/Math/MathTypes.h"
#include "ScriptApi/Core/Object.h"

namespace VelmoEngine {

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

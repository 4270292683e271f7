#pragma once

// The renderer that draws a sprite. Nothing beyond Renderer yet; its constructor adds nothing.

#include "ScriptApi/Rendering/Renderer.h"
#include "Platform/Managed/MemberLists.h"

namespace VelmoEngine {

class SpriteRenderer : public Renderer
{
    VELMO_MEMBERS(SpriteRenderer)
    VELMO_METHOD_AS(Ctor, ".ctor")

public:
    void Ctor() {}
};

} // namespace VelmoEngine

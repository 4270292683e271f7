#pragma once

// The renderer that draws a sprite. Nothing beyond Renderer yet; its constructor adds nothing.

#include "ScriptApi/Rendering/Renderer.h"

namespace VelmoEngine {

class SpriteRenderer : public Renderer
{
public:
    void Ctor() {}
};

} // namespace VelmoEngine

#pragma once

// The renderer that draws its game object's mesh filter's mesh. Nothing beyond Renderer; made through
// GameObject.AddComponent (its constructor does nothing).

#include "ScriptApi/Rendering/Renderer.h"

namespace VelmoEngine {

class MeshRenderer : public Renderer
{
public:
    void Ctor() {}
};

} // namespace VelmoEngine

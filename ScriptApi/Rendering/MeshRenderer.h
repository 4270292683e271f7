#pragma once

// The renderer that draws its game object's mesh filter's mesh. Nothing beyond Renderer; made through
// GameObject.AddComponent (its constructor does nothing).

#include "ScriptApi/Rendering/Renderer.h"
#include "Platform/Managed/MemberLists.h"

namespace VelmoEngine {

class MeshRenderer : public Renderer
{
    VELMO_MEMBERS(MeshRenderer)
    VELMO_METHOD_AS(Ctor, ".ctor")

public:
    void Ctor() {}
};

} // namespace VelmoEngine

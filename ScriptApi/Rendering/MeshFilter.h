#pragma once

// The component that hands a mesh to its game object's mesh renderer. `mesh` is the filter's own copy of its mesh
// (made on first read, so changes stay on this object); `sharedMesh` the mesh itself. Both are the engine's
// (MeshFilterCalls.h).

#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Rendering/Mesh.h"

namespace VelmoEngine {

class MeshFilter : public Component
{
public:
    managed::Ref<Mesh> get_mesh();
    void set_mesh(managed::Ref<Mesh> value);
    managed::Ref<Mesh> get_sharedMesh();
    void set_sharedMesh(managed::Ref<Mesh> value);
};

} // namespace VelmoEngine

#pragma once

// The component that hands a mesh to its game object's mesh renderer. `mesh` is the filter's own copy of its mesh
// (made on first read, so changes stay on this object); `sharedMesh` the mesh itself. Both are the engine's
// (MeshFilterCalls.h).

#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Rendering/Mesh.h"
#include "Platform/Managed/MemberLists.h"

namespace VelmoEngine {

class MeshFilter : public Component
{
    VELMO_MEMBERS(MeshFilter)
    VELMO_PROPERTIES(mesh, sharedMesh)

public:
    managed::Ref<Mesh> get_mesh();
    void set_mesh(managed::Ref<Mesh> value);
    managed::Ref<Mesh> get_sharedMesh();
    void set_sharedMesh(managed::Ref<Mesh> value);
};

} // namespace VelmoEngine

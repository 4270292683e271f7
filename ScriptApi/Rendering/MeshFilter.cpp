/*
 * Forwards both mesh properties to the engine and declares the class to the managed image; no mesh
 * is cached here, so each read is a new engine call.
 */
#include "ScriptApi/Rendering/MeshFilter.h"

#include "ScriptApi/Internal/ApiSupport.h"
#include "ScriptApi/Rendering/MeshFilterCalls.h"

#include "Platform/Managed/ClassBuilder.h"

namespace VelmoEngine {

using managed::Ref;
namespace ec = EngineCall;

Ref<Mesh> MeshFilter::get_mesh() { return As<Mesh>(ec::MeshFilter_get_mesh(this)); }
// The by-value Ref keeps the mesh referenced while the engine uses the raw pointer.
void MeshFilter::set_mesh(Ref<Mesh> value) { ec::MeshFilter_set_mesh(this, value.Get()); }
Ref<Mesh> MeshFilter::get_sharedMesh() { return As<Mesh>(ec::MeshFilter_get_sharedMesh(this)); }
void MeshFilter::set_sharedMesh(Ref<Mesh> value) { ec::MeshFilter_set_sharedMesh(this, value.Get()); }

void DeclareMeshFilter(managed::Image& image)
{
    managed::ClassBuilder<MeshFilter>(image, kNs, "MeshFilter", managed::kClassSealed)
        .Parent<Component>().Members();
}

} // namespace VelmoEngine

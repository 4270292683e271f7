// Mesh filters and mesh renderers in content descriptions: their fields read into locals and stored through the
// components' setters (their field lists are compiled only for the engine's own streams).
#include "Runtime/Mesh/Content/MeshContentClasses.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Mesh/Mesh.h"
#include "Runtime/Mesh/MeshFilter.h"
#include "Runtime/Mesh/MeshRenderer.h"
#include "Runtime/Shaders/Material.h"
#include "Tools/ContentBuilder/ContentClass.h"

namespace
{
void ReadMeshFilter(Object& object, JsonTransferReader& reader)
{
    // The setters look for the game object's components: they run before the game object is read, as resolving
    // its stand-in reference would lose it.
    MeshFilter& filter = static_cast<MeshFilter&>(object);
    PPtr<Mesh> mesh = filter.GetSharedMesh();
    reader.Transfer(mesh, "m_Mesh");
    filter.SetSharedMesh(mesh);
    filter.Component::Transfer(reader);
}

void WriteMeshFilter(Object& object, JsonTransferWriter& writer)
{
    MeshFilter& filter = static_cast<MeshFilter&>(object);
    filter.Component::Transfer(writer);
    PPtr<Mesh> mesh = filter.GetSharedMesh();
    writer.Transfer(mesh, "m_Mesh");
}

void ReadMeshRenderer(Object& object, JsonTransferReader& reader)
{
    MeshRenderer& renderer = static_cast<MeshRenderer&>(object);
    bool enabled = renderer.GetEnabled();
    reader.Transfer(enabled, "m_Enabled");
    std::vector<PPtr<Material>> materials(renderer.GetMaterialArray().begin(), renderer.GetMaterialArray().end());
    reader.Transfer(materials, "m_Materials");
    renderer.SetEnabled(enabled);
    renderer.SetMaterialCount(static_cast<int>(materials.size()));
    for (size_t i = 0; i < materials.size(); ++i)
        renderer.SetMaterial(materials[i], static_cast<int>(i));
    renderer.Component::Transfer(reader); // last, as the filter's
}

void WriteMeshRenderer(Object& object, JsonTransferWriter& writer)
{
    MeshRenderer& renderer = static_cast<MeshRenderer&>(object);
    renderer.Component::Transfer(writer);
    bool enabled = renderer.GetEnabled();
    writer.Transfer(enabled, "m_Enabled");
    std::vector<PPtr<Material>> materials(renderer.GetMaterialArray().begin(), renderer.GetMaterialArray().end());
    writer.Transfer(materials, "m_Materials");
}
} // namespace

void RegisterMeshContentClasses()
{
    RegisterContentClassFunctions(MeshFilter::kClassID, &ReadMeshFilter, &WriteMeshFilter);
    RegisterContentClassFunctions(MeshRenderer::kClassID, &ReadMeshRenderer, &WriteMeshRenderer);
}

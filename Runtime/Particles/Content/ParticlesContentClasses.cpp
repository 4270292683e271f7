// Particle systems by their field list; particle renderers by the Renderer fields a description can set (enabled,
// materials, through the setters, as the mesh renderer's) and their own fields: the Renderer field list is compiled
// only for the engine's own streams.
#include "Runtime/Particles/Content/ParticlesContentClasses.h"
#include <vector>
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Shaders/Material.h"
#include "Tools/ContentBuilder/ContentClass.h"

namespace
{
// The renderer's own fields, in stream order (m_SortMode after the floats).
template<class TransferFunction> void TransferOwnRendererFields(ParticleSystemRenderer& renderer, TransferFunction& transfer)
{
    transfer.Transfer(renderer.m_RenderMode, "m_RenderMode");
    transfer.Transfer(renderer.m_MaxParticleSize, "m_MaxParticleSize");
    transfer.Transfer(renderer.m_CameraVelocityScale, "m_CameraVelocityScale");
    transfer.Transfer(renderer.m_VelocityScale, "m_VelocityScale");
    transfer.Transfer(renderer.m_LengthScale, "m_LengthScale");
    transfer.Transfer(renderer.m_SortingFudge, "m_SortingFudge");
    transfer.Transfer(renderer.m_NormalDirection, "m_NormalDirection");
    transfer.Transfer(renderer.m_SortMode, "m_SortMode");
    transfer.Transfer(renderer.m_Mesh, "m_Mesh");
    transfer.Transfer(renderer.m_Mesh1, "m_Mesh1");
    transfer.Transfer(renderer.m_Mesh2, "m_Mesh2");
    transfer.Transfer(renderer.m_Mesh3, "m_Mesh3");
}

void ReadParticleSystemRenderer(Object& object, JsonTransferReader& reader)
{
    ParticleSystemRenderer& renderer = static_cast<ParticleSystemRenderer&>(object);
    bool enabled = renderer.GetEnabled();
    reader.Transfer(enabled, "m_Enabled");
    std::vector<PPtr<Material>> materials(renderer.GetMaterialArray().begin(), renderer.GetMaterialArray().end());
    reader.Transfer(materials, "m_Materials");
    renderer.SetEnabled(enabled);
    renderer.SetMaterialCount(static_cast<int>(materials.size()));
    for (size_t i = 0; i < materials.size(); ++i)
        renderer.SetMaterial(materials[i], static_cast<int>(i));
    TransferOwnRendererFields(renderer, reader);
    renderer.CheckConsistency();
    renderer.Component::Transfer(reader); // last: the setters look for the game object's components
}

void WriteParticleSystemRenderer(Object& object, JsonTransferWriter& writer)
{
    ParticleSystemRenderer& renderer = static_cast<ParticleSystemRenderer&>(object);
    renderer.Component::Transfer(writer);
    bool enabled = renderer.GetEnabled();
    writer.Transfer(enabled, "m_Enabled");
    std::vector<PPtr<Material>> materials(renderer.GetMaterialArray().begin(), renderer.GetMaterialArray().end());
    writer.Transfer(materials, "m_Materials");
    TransferOwnRendererFields(renderer, writer);
}
} // namespace

void RegisterParticlesContentClasses()
{
    RegisterContentClass<ParticleSystem>();
    RegisterContentClassFunctions(ParticleSystemRenderer::kClassID, &ReadParticleSystemRenderer,
                                  &WriteParticleSystemRenderer);
}

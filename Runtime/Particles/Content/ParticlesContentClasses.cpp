// Particle systems by their field list; particle and trail renderers by the Renderer fields a description can set
// (enabled, materials, through the setters, as the mesh renderer's) and their own fields: the Renderer field list is
// compiled only for the engine's own streams.
#include "Runtime/Particles/Content/ParticlesContentClasses.h"
#include <vector>
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Particles/TrailRenderer.h"
#include "Runtime/Shaders/Material.h"
#include "Tools/ContentBuilder/ContentClass.h"

namespace
{
// The Renderer fields a description sets, then the class's own.
template<class RendererClass>
void ReadRenderer(Object& object, JsonTransferReader& reader)
{
    RendererClass& renderer = static_cast<RendererClass&>(object);
    bool enabled = renderer.GetEnabled();
    reader.Transfer(enabled, "m_Enabled");
    std::vector<PPtr<Material>> materials(renderer.GetMaterialArray().begin(), renderer.GetMaterialArray().end());
    reader.Transfer(materials, "m_Materials");
    renderer.SetEnabled(enabled);
    renderer.SetMaterialCount(static_cast<int>(materials.size()));
    for (size_t i = 0; i < materials.size(); ++i)
        renderer.SetMaterial(materials[i], static_cast<int>(i));
    renderer.TransferOwnFields(reader);
    renderer.CheckConsistency();
    renderer.Component::Transfer(reader); // last: the setters look for the game object's components
}

template<class RendererClass>
void WriteRenderer(Object& object, JsonTransferWriter& writer)
{
    RendererClass& renderer = static_cast<RendererClass&>(object);
    renderer.Component::Transfer(writer);
    bool enabled = renderer.GetEnabled();
    writer.Transfer(enabled, "m_Enabled");
    std::vector<PPtr<Material>> materials(renderer.GetMaterialArray().begin(), renderer.GetMaterialArray().end());
    writer.Transfer(materials, "m_Materials");
    renderer.TransferOwnFields(writer);
}
} // namespace

void RegisterParticlesContentClasses()
{
    RegisterContentClass<ParticleSystem>();
    RegisterContentClassFunctions(ParticleSystemRenderer::kClassID, &ReadRenderer<ParticleSystemRenderer>,
                                  &WriteRenderer<ParticleSystemRenderer>);
    RegisterContentClassFunctions(TrailRenderer::kClassID, &ReadRenderer<TrailRenderer>, &WriteRenderer<TrailRenderer>);
}

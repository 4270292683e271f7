/*
 * Passes the enabled flag and materials straight between scripts and the engine, then declares the
 * renderer base and two derived classes to the managed image. Nothing is stored on the script
 * object, so a getter reflects the engine's state at that moment.
 */
#include "ScriptApi/Rendering/Renderer.h"

#include "ScriptApi/Internal/ApiSupport.h"
#include "ScriptApi/Rendering/MeshRenderer.h"
#include "ScriptApi/Rendering/RendererCalls.h"
#include "ScriptApi/Rendering/SpriteRenderer.h"

#include "Platform/Managed/ClassBuilder.h"

namespace VelmoEngine {

using managed::Ref;
namespace ec = EngineCall;

bool Renderer::get_enabled() { return ec::Renderer_get_enabled(this); }
void Renderer::set_enabled(bool value) { ec::Renderer_set_enabled(this, value); }
Ref<Material> Renderer::get_material() { return As<Material>(ec::Renderer_get_material(this)); }
void Renderer::set_material(Ref<Material> value) { ec::Renderer_set_material(this, value.Get()); }
Ref<Material> Renderer::get_sharedMaterial() { return As<Material>(ec::Renderer_get_sharedMaterial(this)); }
void Renderer::set_sharedMaterial(Ref<Material> value) { ec::Renderer_set_sharedMaterial(this, value.Get()); }
void Renderer::set_sharedMaterials(Ref<MaterialArray> value) { ec::Renderer_set_sharedMaterials(this, value.Get()); }

Ref<Renderer::MaterialArray> Renderer::get_materials()
{
    // The engine call answers an untyped Ref<Obj>, so the array needs As to become a
    // MaterialArray.
    return As<MaterialArray>(ec::Renderer_get_materials(this));
}

void DeclareRenderers(managed::Image& image)
{
    // The base goes first, ahead of the two sealed classes that name it as their parent.
    managed::ClassBuilder<Renderer>(image, kNs, "Renderer")
        .Parent<Component>().Members();
    managed::ClassBuilder<MeshRenderer>(image, kNs, "MeshRenderer", managed::kClassSealed)
        .Parent<Renderer>().Members();
    managed::ClassBuilder<SpriteRenderer>(image, kNs, "SpriteRenderer", managed::kClassSealed)
        .Parent<Renderer>().Members();
}

} // namespace VelmoEngine

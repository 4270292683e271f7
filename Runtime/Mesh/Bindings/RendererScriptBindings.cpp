// The "VelmoEngine.Renderer::..." calls: the enabled flag and the material list.
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Mesh/Bindings/Internal/MeshBindingsSupport.h"
#include "Runtime/Mesh/Renderer.h"
#include "Runtime/Mono/Bindings/BindingConventions.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Shaders/Material.h"
#include "ScriptApi/Rendering/Material.h"
#include "ScriptApi/Rendering/RendererCalls.h"

namespace
{
using managed::Ref;
using ScriptMaterialArray = managed::Array<Ref<VelmoEngine::Material>>;

bool Renderer_get_enabled(managed::Object* self)
{
    return ScriptingObjectToObjectChecked<Renderer>(self).GetEnabled();
}

void Renderer_set_enabled(managed::Object* self, bool value)
{
    ScriptingObjectToObjectChecked<Renderer>(self).SetEnabled(value);
}

Ref<managed::Object> Renderer_get_material(managed::Object* self)
{
    Renderer& renderer = ScriptingObjectToObjectChecked<Renderer>(self);
    if (renderer.GetMaterialCount() == 0)
        return nullptr;
    return TwinResult(renderer.GetInstantiatedMaterial(0, false));
}

// set_material and set_sharedMaterial: material 0 replaced, the list at least
// one long; no instance copy.
void Renderer_set_sharedMaterial(managed::Object* self, managed::Object* material)
{
    Renderer& renderer = ScriptingObjectToObjectChecked<Renderer>(self);
    const int count = renderer.GetMaterialCount();
    renderer.SetMaterialCount(count >= 2 ? count : 1);
    renderer.SetMaterial(PPtr<Material>(meshbindings::ReferenceArgument(material)), 0);
}

Ref<managed::Object> Renderer_get_sharedMaterial(managed::Object* self)
{
    Renderer& renderer = ScriptingObjectToObjectChecked<Renderer>(self);
    if (renderer.GetMaterialCount() == 0)
        return nullptr;
    return TwinResult(static_cast<Material*>(renderer.GetMaterial(0)));
}

// One slot per element, read through the runtime's reference slots (their
// size is the runtime's, not the scripts' 4 bytes); an element that is not a
// live material leaves its slot empty.
void Renderer_set_sharedMaterials(managed::Object* self, managed::Object* materials)
{
    Renderer& renderer = ScriptingObjectToObjectChecked<Renderer>(self);
    auto* array = dynamic_cast<managed::ArrayBase*>(materials);
    if (array == nullptr)
        RaiseNullReferenceExceptionWithMessage("material array is null");
    if (!array->HoldsReferences())
        meshbindings::RaiseWrongArrayElement();
    const int count = array->GetLength();
    renderer.SetMaterialCount(count);
    for (int i = 0; i < count; ++i)
    {
        Ref<managed::Object> element = array->GetObjectAt(i);
        // The twin's cached object may be of any class: only a material fills the slot.
        Material* material = dynamic_cast<Material*>(ScriptingObjectToObject<Object>(element.Get()));
        renderer.SetMaterial(PPtr<Material>(material), i);
    }
}

Ref<managed::Object> Renderer_get_materials(managed::Object* self)
{
    Renderer& renderer = ScriptingObjectToObjectChecked<Renderer>(self);
    const int count = renderer.GetMaterialCount();
    Ref<ScriptMaterialArray> out = ScriptMaterialArray::Create(count);
    for (int i = 0; i < count; ++i)
        out->SetObjectAt(i, TwinResult<VelmoEngine::Material>(renderer.GetInstantiatedMaterial(i, false)));
    return out;
}
} // namespace

namespace meshbindings
{
void RegisterRendererCalls()
{
    VELMO_BIND(Renderer, get_enabled, &Renderer_get_enabled);
    VELMO_BIND(Renderer, set_enabled, &Renderer_set_enabled);
    VELMO_BIND(Renderer, get_material, &Renderer_get_material);
    VELMO_BIND(Renderer, set_material, &Renderer_set_sharedMaterial);
    VELMO_BIND(Renderer, get_sharedMaterial, &Renderer_get_sharedMaterial);
    VELMO_BIND(Renderer, set_sharedMaterial, &Renderer_set_sharedMaterial);
    VELMO_BIND(Renderer, set_sharedMaterials, &Renderer_set_sharedMaterials);
    VELMO_BIND(Renderer, get_materials, &Renderer_get_materials);
}
} // namespace meshbindings

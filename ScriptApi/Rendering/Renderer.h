#pragma once

// The drawable component's script side: enabled flag and materials, all the engine's (RendererCalls.h). `material`
// and `materials` answer the renderer's own copies (made on first read); the shared forms the materials themselves.

#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Rendering/Material.h"

#include "Platform/Managed/Array.h"
#include "Platform/Managed/MemberLists.h"

namespace VelmoEngine {

class Renderer : public Component
{
    VELMO_MEMBERS(Renderer)
    VELMO_PROPERTIES(enabled, material, sharedMaterial)
    VELMO_SETTERS(sharedMaterials)
    VELMO_GETTERS(materials)

public:
    using MaterialArray = managed::Array<managed::Ref<Material>>;

    bool get_enabled();
    void set_enabled(bool value);
    // Setting replaces material 0 only (a renderer without materials gets one slot).
    managed::Ref<Material> get_material();
    void set_material(managed::Ref<Material> value);
    // Null for a renderer without materials.
    managed::Ref<Material> get_sharedMaterial();
    void set_sharedMaterial(managed::Ref<Material> value);
    // One slot per element; an element that is not a material leaves its slot empty. A null array raises
    // NullReferenceException.
    void set_sharedMaterials(managed::Ref<MaterialArray> value);
    managed::Ref<MaterialArray> get_materials();
};

} // namespace VelmoEngine

/*
 * Gives out materials for a source material: the source itself from the first slot of its set,
 * clones from the later ones. Lookup finds or makes the set and takes its next instance, so
 * repeated lookups of one material walk through its slots and add a clone when they run out. Reset
 * passes the call on to every set made so far.
 */
#include "GuiKit/Render/dfMaterialCache.h"

#include <unordered_map>

#include "GuiKit/KitTexts.h"
#include "Platform/Managed/Value.h"
#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Core/Object.h"
#include "ScriptApi/Prelude.h"

namespace GuiKit {

namespace materialcachefile {

using managed::Ref;

struct MaterialCacheStatics
{
    // By the source material's instance identifier: the engine object's identity, whichever handle asks.
    std::unordered_map<int32_t, Ref<dfMaterialCache::MaterialSet>> sets;
    // The same sets in order of creation; Lookup adds a new one to both containers.
    std::vector<Ref<dfMaterialCache::MaterialSet>> allSets;
};
// Never destroyed: the sets and their clones live for the whole run.
MaterialCacheStatics& GetMaterialCacheStatics()
{
    static MaterialCacheStatics* statics = new MaterialCacheStatics;
    return *statics;
}

// Hidden in the inspector and not saved.
constexpr VelmoEngine::HideFlags kCloneHideFlags = static_cast<VelmoEngine::HideFlags>(6);
// Stops the build if 6 is no longer exactly these two flags.
static_assert(static_cast<int32_t>(kCloneHideFlags) ==
              (static_cast<int32_t>(VelmoEngine::HideFlags::HideInInspector) |
               static_cast<int32_t>(VelmoEngine::HideFlags::DontSave)));
} // namespace materialcachefile

dfMaterialCache::MaterialSet::MaterialSet(managed::Ref<VelmoEngine::Material> source)
    : sourceMaterial(std::move(source)), instances(managed::New<MaterialList>())
{
    // Uses the field, since the parameter has been moved from. This puts the source in slot 0.
    instances->Add(sourceMaterial);
}

managed::Ref<VelmoEngine::Material> dfMaterialCache::MaterialSet::Obtain()
{
    if (nextIndex < instances->GetCount())
    {
        managed::Ref<VelmoEngine::Material>& instance = (*instances)[nextIndex];
        // Advanced before the test, so nextIndex > 1 means any slot but the source's. MakeClone
        // also reads it: a clone remade in slot 1 is numbered 2, as when it was first appended.
        ++nextIndex;
        // A clone destroyed behind the cache's back (the source is checked by Lookup) is made again in its slot.
        if (!instance && nextIndex > 1)
            instance = MakeClone();
        return instance;
    }
    ++nextIndex;
    managed::Ref<VelmoEngine::Material> clone = MakeClone();
    instances->Add(clone);
    return clone;
}

managed::Ref<VelmoEngine::Material> dfMaterialCache::MaterialSet::MakeClone() const
{
    managed::Ref<VelmoEngine::Material> clone = VelmoEngine::Material::Create(sourceMaterial);
    clone->set_hideFlags(materialcachefile::kCloneHideFlags);
    const managed::Value arguments[] = {managed::Value::FromObject(sourceMaterial->get_name()),
                                        managed::Value::Int32(nextIndex)};
    clone->set_name(managed::Format(VelmoEngine::prelude::Str(KitTexts::kMaterialCloneNameFormat).Get(), arguments));
    return clone;
}

managed::Ref<VelmoEngine::Material> dfMaterialCache::Lookup(const managed::Ref<VelmoEngine::Material>& material)
{
    if (!material)
    {
        VelmoEngine::Debug::LogError(KitTexts::kMaterialCacheNullMaterial);
        return nullptr;
    }
    materialcachefile::MaterialCacheStatics& statics = materialcachefile::GetMaterialCacheStatics();
    // Inserts an empty entry for an unknown identifier, which the block below fills through this
    // reference.
    managed::Ref<MaterialSet>& set = statics.sets[material->GetInstanceID()];
    if (!set)
    {
        set = managed::New<MaterialSet>(material);
        statics.allSets.push_back(set);
    }
    return set->Obtain();
}

void dfMaterialCache::Reset()
{
    for (const managed::Ref<MaterialSet>& set : materialcachefile::GetMaterialCacheStatics().allSets)
        set->Reset();
}

// The live list, not a copy: it grows when Lookup meets a new material.
const std::vector<managed::Ref<dfMaterialCache::MaterialSet>>& dfMaterialCache::AllSets()
{
    return materialcachefile::GetMaterialCacheStatics().allSets;
}

} // namespace GuiKit

#pragma once
// dfMaterialCache: one material instance per draw call. In each frame the first draw call of a material gets the
// material itself, the n-th gets the clone numbered n (from 2); clones are made once and handed out again every
// frame after Reset, so a frame makes no more clones than the most draw calls one material has had.

#include <cstdint>
#include <vector>

#include "Platform/Managed/Collections.h"
#include "Platform/Managed/Object.h"
#include "ScriptApi/Rendering/Material.h"
#include "ScriptApi/ScriptClass.h"

namespace GuiKit {

class dfMaterialCache : public managed::Object
{
    VELMO_SCRIPT("", dfMaterialCache, managed::Object)
    VELMO_METHODS(Lookup, Reset)

public:
    // The instances of one source material, element 0 the material itself.
    class MaterialSet : public managed::Object
    {
        VELMO_SCRIPT_AS("", "dfMaterialCache+MaterialSet", MaterialSet, managed::Object)
        VELMO_FIELDS(managed::kFieldNotSerialized, sourceMaterial, instances, nextIndex)
        VELMO_METHODS(Obtain, Reset)

    public:
        using MaterialList = managed::List<managed::Ref<VelmoEngine::Material>>;

        explicit MaterialSet(managed::Ref<VelmoEngine::Material> source);
        MaterialSet() : MaterialSet(nullptr) {}

        // The next instance of this frame; past the instances made so far, a new clone.
        managed::Ref<VelmoEngine::Material> Obtain();
        void Reset() { nextIndex = 0; }
        // A copy of the source, hidden and not saved, named after it with the number nextIndex.
        managed::Ref<VelmoEngine::Material> MakeClone() const;

        managed::Ref<VelmoEngine::Material> sourceMaterial;
        managed::Ref<MaterialList> instances;
        int32_t nextIndex = 0;
    };

    // The next instance of the material this frame. Null (or destroyed) logs an error and answers null.
    static managed::Ref<VelmoEngine::Material> Lookup(const managed::Ref<VelmoEngine::Material>& material);
    // A new frame: every set starts again at its first instance.
    static void Reset();
    // Every set made, in order of creation (tests).
    static const std::vector<managed::Ref<MaterialSet>>& AllSets();
};

} // namespace GuiKit

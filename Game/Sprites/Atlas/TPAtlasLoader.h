#pragma once
// The process-wide registry of loaded atlases: loads an atlas by name from the game's resources on first demand
// (its document at name + ".json", its texture at name), hands out slot numbers callers keep instead of the name,
// and unloads atlases on request. Main thread only, unlocked.
//
// Slots: a new atlas takes the first free slot (from start and after UnloadAll: 0, 1, 2 ...), so a slot never
// names two known atlases. Unload and UnloadAll bump a generation; a caller that cached a slot keeps the generation
// it got it in and, when that is older, resolves the name again (GetAtlasId) instead of trusting the slot.

#include "Game/Sprites/Atlas/TPAtlas.h"

#include "ScriptApi/Math/MathTypes.h"
#include "ScriptApi/Rendering/Texture.h"

#include "Platform/Managed/Collections.h"
#include "Platform/Managed/Object.h"
#include "Platform/Managed/String.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>

namespace managed {
class Image;
}

namespace Game {

class TPAtlasLoader final : public managed::Object
{
    VELMO_MEMBERS(TPAtlasLoader)
    VELMO_STATIC_FIELDS(0, atlases, slots, slotTable, generation)
    VELMO_METHODS(Load, Register, Unload, UnloadAll, GetAtlasId)
    VELMO_OVERLOADS(GetAtlas, managed::Ref<TPAtlas>(int32_t), managed::Ref<TPAtlas>(managed::Ref<managed::String>))
    VELMO_METHODS(DrawFrame, GetLoadedNames)

public:
    using AtlasMap = managed::Dictionary<managed::Ref<managed::String>, managed::Ref<TPAtlas>>;
    using SlotMap = managed::Dictionary<managed::Ref<managed::String>, int32_t>;
    using SlotTable = managed::Array<managed::Ref<TPAtlas>>;
    using NameList = managed::List<managed::Ref<managed::String>>;

    static constexpr int32_t kSlotCount = 100;

    // Makes the atlas known unless it is; failures are logged (two error lines), never raised.
    static void Load(managed::Ref<managed::String> atlasName);
    // Registers an atlas built from text and texture. Raises ArgumentException for a name already known (before
    // anything is built or written), a document that fails or a full table; ArgumentNullException for no texture.
    static void Register(managed::Ref<managed::String> text, managed::Ref<VelmoEngine::Texture> texture,
                         managed::Ref<managed::String> atlasName);
    static void Unload(managed::Ref<managed::String> atlasName);
    static void UnloadAll();

    // The slot number, loading on demand; -1 for the empty name, missing resources or a failed load.
    static int32_t GetAtlasId(managed::Ref<managed::String> atlasName);
    // The slot's atlas; none for a slot out of range or empty.
    static managed::Ref<TPAtlas> GetAtlas(int32_t slot);
    // By name, loading on demand.
    static managed::Ref<TPAtlas> GetAtlas(managed::Ref<managed::String> atlasName);
    static void DrawFrame(VelmoEngine::Rect position, managed::Ref<managed::String> atlasName,
                          managed::Ref<managed::String> frameKey);
    // A new list of the known names, in load order.
    static managed::Ref<NameList> GetLoadedNames();

    // Bumped by Unload and UnloadAll: a slot cached in an older generation may name another atlas now.
    static int32_t GetGeneration() { return generation; }

    // Registry statics, declared to the runtime (the collector and the unused-asset walk see them).
    static managed::Ref<AtlasMap> atlases;
    static managed::Ref<SlotMap> slots;
    static managed::Ref<SlotTable> slotTable;
    static int32_t generation;

private:
    friend void DeclareAtlasLoader(managed::Image& image);
    static void EnsureMaps();
    static int32_t FirstFreeSlot();
    static void Store(const managed::Ref<managed::String>& atlasName, const managed::Ref<TPAtlas>& atlas);
};

} // namespace Game

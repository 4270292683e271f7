#pragma once
// A place on a tile where a tower can stand: hidden, shown free (its select effect once, its idle effect looping)
// or occupied (renderer off, the tower on it). The slot hands itself to the tile's slot controller at start-up.

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Math/Quaternion.h"
#include "ScriptApi/Rendering/Texture.h"
#include "ScriptApi/ScriptClass.h"
#include "Game/Combat/Towers/BaseTower.h"
#include "Platform/Managed/Array.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>
#include <utility>

namespace Game {

class TileSlotController;

class BuildSlot : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", BuildSlot, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic, slotTexture, neighbours, towerTexturesA, towerTexturesB, isHintSlot)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, owner, tower, selectEffectIndex,
                 idleEffectIndex, occupied, savedRotation, firstShow)
    VELMO_METHODS(Show, Clear, Reset, IsFree, PlaceTower, StopEffects, RestoreRotation, OnSelectEffectFinished)
    VELMO_GETTERS(Tower, Neighbours)

public:
    using SlotArray = managed::Array<managed::Ref<BuildSlot>>;
    using TextureArray = managed::Array<managed::Ref<VelmoEngine::Texture2D>>;

    // Effect kinds played at the slot.
    static constexpr int32_t kSelectEffectKind = 24;
    static constexpr int32_t kIdleEffectKind = 40;

    void Start();
    // A slot going away drops its handler on the select effect still playing.
    void OnDestroy() { StopSelectEffect(false); }
    // Shows a free slot: renderer on, the select effect the first time since the last reset, the idle effect.
    void Show();
    // Free again, effects stopped (the renderer stays as it is).
    void Clear();
    // Free, renderer on, and the next Show plays the select effect again.
    void Reset();
    bool IsFree() const { return !occupied; }
    void PlaceTower(managed::Ref<BaseTower> built);
    void StopEffects();
    void RestoreRotation();
    void OnSelectEffectFinished();

    const managed::Ref<BaseTower>& get_Tower() const { return tower; }
    const managed::Ref<SlotArray>& get_Neighbours() const { return neighbours; }
    const managed::Ref<BaseTower>& GetTower() const { return tower; }
    bool HasTower() const { return static_cast<bool>(tower); }
    // A tower standing on the slot without a build (a rewind puts a wave's towers back this way); none frees it.
    void SetTower(managed::Ref<BaseTower> built)
    {
        tower = std::move(built);
        occupied = static_cast<bool>(tower);
    }

    managed::Ref<VelmoEngine::Texture2D> slotTexture;
    managed::Ref<SlotArray> neighbours;
    managed::Ref<TextureArray> towerTexturesA;
    managed::Ref<TextureArray> towerTexturesB;
    bool isHintSlot = false;

    managed::Ref<TileSlotController> owner;
    managed::Ref<BaseTower> tower;
    int32_t selectEffectIndex = -1;
    int32_t idleEffectIndex = -1;
    bool occupied = false;
    VelmoEngine::Quaternion savedRotation = VelmoEngine::Quaternion::get_identity();
    bool firstShow = true;

private:
    managed::Ref<TileSlotController> FindOwner();
    void StopSelectEffect(bool stop);
    void StopIdleEffect();
    void SetRendererEnabled(bool enabled);
};

} // namespace Game

#pragma once
// A tower without projectiles: each shot damages every enemy along the line from the tower toward the nearest
// enemy in range and shows its beam turned that way for a moment. Like the link tower it joins towers of its own
// kind on neighbouring slots through link weapons.

#include "Game/Combat/Towers/BaseTower.h"
#include "Game/Core/CountdownTimer.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Rendering/Texture.h"
#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>

namespace Game {

class PrefabSpawner;
class BeamTower;

// The component on a beam tower's beam object: knows which tower fired it last.
class TowerBeam : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", TowerBeam, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, owner)

public:
    // Set by the tower on each shot.
    managed::Ref<BaseTower> owner;
};

class BeamTower : public BaseTower
{
    VELMO_SCRIPT("Game", BeamTower, BaseTower)
    VELMO_FIELDS(managed::kFieldPublic, beamObject, beamTextures, beamTime, linkKind)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, linkedTowers, spawner, beamTimer, linkTimer,
                 beamWidth)
    VELMO_METHODS(Start, Build, Upgrade, RefreshLevel, UpdateTargeting, Shoot, Pause, Resume, Remove, RemoveNow,
                  ApplyBeamTexture, HideBeam, LinkNeighbours, HasLink, IsLinkedTo, AddLink, RemoveLink)
    VELMO_GETTERS(LinkedTowers, BeamWidth)

public:
    using BeamTowerList = managed::List<managed::Ref<BeamTower>>;

    BeamTower();

    void Start() override;
    void Build(managed::Ref<TextureArray> bodies, managed::Ref<TextureArray> markers) override;
    void Upgrade(int32_t price) override;
    void RefreshLevel() override;
    void UpdateTargeting() override;
    void Shoot() override;
    void Pause() override;
    void Resume() override;
    void Remove(bool returnProjectiles) override;
    void RemoveNow() override;

    // The beam texture of the level, when the list has one.
    void ApplyBeamTexture();
    // The beam timer's end.
    void HideBeam();
    // Mounts a link weapon toward every beam tower on a neighbouring slot not yet linked to this one.
    void LinkNeighbours();
    bool HasLink(managed::Ref<BaseTower> tower) const;
    bool IsLinkedTo(managed::Ref<BaseTower> tower) const override { return HasLink(std::move(tower)); }
    // Append (a tower of another kind is no partner); removal of the first occurrence, which the link weapon's
    // dismount calls on both towers.
    void AddLink(managed::Ref<BaseTower> tower) override;
    void RemoveLink(managed::Ref<BaseTower> tower) override;

    const managed::Ref<BeamTowerList>& get_LinkedTowers() const { return linkedTowers; }
    float get_BeamWidth() const { return beamWidth; }

    // ---- Scene data ----
    managed::Ref<VelmoEngine::GameObject> beamObject;
    managed::Ref<TextureArray> beamTextures;
    float beamTime = 0.0f;
    int32_t linkKind = 0;

    // ---- State ----
    managed::Ref<BeamTowerList> linkedTowers;
    managed::Ref<PrefabSpawner> spawner;
    managed::Ref<CountdownTimer> beamTimer;
    managed::Ref<CountdownTimer> linkTimer;
    float beamWidth = 0.0f;

private:
    void EnsureLinkParts();
    // The beam object's local x scale (its width) from the tower data.
    void ApplyBeamWidth();
};

} // namespace Game

#pragma once
// A tower that links to the towers of its kind on neighbouring build slots, 0.33 s after its build, with a link
// weapon between each pair (NeighbourLinks). Linked towers share out their targets: it never aims at an enemy a
// linked partner aims at, nor at one under a timed status.

#include "Game/Combat/Towers/BaseTower.h"
#include "Game/Core/CountdownTimer.h"
#include "Game/Level/PrefabSpawner.h"

#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>

namespace Game {

class LinkTower : public BaseTower
{
    VELMO_SCRIPT("Game", LinkTower, BaseTower)
    VELMO_FIELDS(managed::kFieldPublic, linkKind)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, linkedTowers, spawner, linkTimer, candidates,
                 excluded)
    VELMO_METHODS(Start, Build, UpdateTargeting, Pause, Resume, LinkNeighbours, HasLink, IsLinkedTo, AddLink,
                  RemoveLink)
    VELMO_GETTERS(Target, LinkedTowers)

public:
    using TowerList = managed::List<managed::Ref<LinkTower>>;

    LinkTower();

    // The base start, then the tower manager's spawner and the link countdown.
    void Start() override;
    // The base build, then the linking in 0.33 s (a running countdown is kept).
    void Build(managed::Ref<TextureArray> bodies, managed::Ref<TextureArray> markers) override;
    // The base fire logic without the enemies the partners aim at or a timed status holds.
    void UpdateTargeting() override;
    // The base forms, the link countdown held with the tower.
    void Pause() override;
    void Resume() override;

    // Links to the qualifying neighbours now.
    void LinkNeighbours();
    bool HasLink(managed::Ref<BaseTower> other) const;
    bool IsLinkedTo(managed::Ref<BaseTower> other) const override { return HasLink(std::move(other)); }
    // Append, and removal of the first occurrence (the weapon's dismount calls it on both towers).
    void AddLink(managed::Ref<BaseTower> other) override;
    void RemoveLink(managed::Ref<BaseTower> other) override;

    const managed::Ref<VelmoEngine::MonoBehaviour>& get_Target() const { return target; }
    const managed::Ref<TowerList>& get_LinkedTowers() const { return linkedTowers; }

    int32_t linkKind = 0;

    managed::Ref<TowerList> linkedTowers;
    managed::Ref<PrefabSpawner> spawner;
    managed::Ref<CountdownTimer> linkTimer;
    // The targeting pass's lists, kept so the pass allocates nothing.
    managed::Ref<EnemyList> candidates;
    managed::Ref<EnemyList> excluded;

private:
    // The spawner and the countdown, when Start has not made them yet.
    void EnsureLinking();
};

} // namespace Game

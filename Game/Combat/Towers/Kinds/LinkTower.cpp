/*
 * Lets linked towers divide the enemies between them. Build starts a countdown whose callback,
 * LinkNeighbours, has NeighbourLinks mount the links and record them through AddLink on both
 * towers. UpdateTargeting then reads the targets of linkedTowers and leaves those enemies out of
 * its own choice, so the partner that aimed first keeps its enemy.
 */
#include "Game/Combat/Towers/Kinds/LinkTower.h"

#include "Game/Combat/CombatStrings.h"
#include "Game/Combat/Enemies/BaseEnemy.h"
#include "Game/Combat/Towers/Kinds/NeighbourLinks.h"

#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Prelude.h"
#include "Platform/Managed/Cast.h"

#include <string>
#include <utility>

namespace Game {

using managed::Ref;
using VelmoEngine::IsNone;
using VelmoEngine::IsSome;

// Made at construction, so UpdateTargeting can use the lists without null checks, even before
// Start.
LinkTower::LinkTower()
{
    linkedTowers = managed::New<TowerList>();
    candidates = managed::New<EnemyList>();
    excluded = managed::New<EnemyList>();
}

void LinkTower::Start()
{
    BaseTower::Start();
    EnsureLinking();
}

// Makes each part only while it is missing, so Build followed by Start still adds a single
// countdown component.
void LinkTower::EnsureLinking()
{
    if (!spawner)
        spawner = NeighbourLinks::FindSpawner();
    if (IsNone(linkTimer))
        linkTimer = get_gameObject()->AddComponent<CountdownTimer>();
}

void LinkTower::Build(Ref<TextureArray> bodies, Ref<TextureArray> markers)
{
    BaseTower::Build(std::move(bodies), std::move(markers));
    // A pooled tower is taken and built before its first Start: the countdown is made here then.
    EnsureLinking();
    linkTimer->StartCountdown(NeighbourLinks::kLinkDelay,
                              CountdownTimer::Callback::Bind<&LinkTower::LinkNeighbours>(Ref<LinkTower>(this)));
}

void LinkTower::Pause()
{
    BaseTower::Pause();
    NeighbourLinks::HoldCountdown(linkTimer, true);
}

void LinkTower::Resume()
{
    BaseTower::Resume();
    NeighbourLinks::HoldCountdown(linkTimer, false);
}

void LinkTower::LinkNeighbours()
{
    // Looked up again because there may have been no spawner to find when the tower was built.
    if (!spawner)
        spawner = NeighbourLinks::FindSpawner();
    NeighbourLinks::LinkNeighbours(Ref<LinkTower>(this), spawner, linkKind);
}

bool LinkTower::HasLink(Ref<BaseTower> other) const
{
    return NeighbourLinks::Has(linkedTowers, other);
}

void LinkTower::AddLink(Ref<BaseTower> other)
{
    // A none partner raises no error here; NeighbourLinks::Add then ignores it, as its cast yields
    // nothing.
    if (IsSome(other) && !managed::As<LinkTower>(other))
    {
        VelmoEngine::Debug::LogError(std::string(CombatStrings::kLinkNotSameKind) + other->get_gameObject()->get_name()->ToUtf8());
        return;
    }
    NeighbourLinks::Add(linkedTowers, other);
}

void LinkTower::RemoveLink(Ref<BaseTower> other)
{
    NeighbourLinks::Remove(linkedTowers, other);
}

void LinkTower::UpdateTargeting()
{
    if (!TargetingDue())
        return;
    target = nullptr;
    // A copy: the range query's list is the enemy manager's, refilled by the next tower.
    candidates->Clear();
    if (const Ref<EnemyList> found = EnemiesInRange())
        for (int32_t i = 0; i < found->GetCount(); ++i)
            candidates->Add((*found)[i]);
    // Exclusions are gathered before anything is removed, so the candidates do not change while
    // they are walked. Of A, B and C, with B frozen and C aimed at by a partner, A remains.
    excluded->Clear();
    for (int32_t i = 0; i < candidates->GetCount(); ++i)
        if (const Ref<BaseEnemy>& enemy = (*candidates)[i];
            IsSome(enemy) && (enemy->get_IsFrozen() || enemy->get_IsFreezing()))
            excluded->Add(enemy);
    for (int32_t i = 0; i < linkedTowers->GetCount(); ++i)
        if (const Ref<LinkTower>& linked = (*linkedTowers)[i]; IsSome(linked))
            if (const Ref<BaseEnemy> aimed = linked->GetTarget(); IsSome(aimed))
                excluded->Add(aimed);
    for (int32_t i = 0; i < excluded->GetCount(); ++i)
        candidates->Remove((*excluded)[i]);
    excluded->Clear();
    FinishTargeting(candidates, ChooseNearestToGoal(candidates));
}

} // namespace Game

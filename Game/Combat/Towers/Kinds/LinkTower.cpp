#include "Game/Combat/Towers/Kinds/LinkTower.h"

#include "Game/Combat/Enemies/BaseEnemy.h"
#include "Game/Combat/Towers/Kinds/NeighbourLinks.h"

namespace Game {

using managed::Ref;

LinkTower::LinkTower()
{
    linkedTowers = managed::New<TowerList>();
    candidates = managed::New<EnemyList>();
    excluded = managed::New<EnemyList>();
}

void LinkTower::Start() { BaseTower::Start(); }
void LinkTower::Build(Ref<TextureArray> bodies, Ref<TextureArray> markers) { BaseTower::Build(std::move(bodies), std::move(markers)); }
void LinkTower::UpdateTargeting() { BaseTower::UpdateTargeting(); }
void LinkTower::Pause() { BaseTower::Pause(); }
void LinkTower::Resume() { BaseTower::Resume(); }
void LinkTower::LinkNeighbours() {}
bool LinkTower::HasLink(Ref<BaseTower> other) const { return NeighbourLinks::Has(linkedTowers, other); }
void LinkTower::AddLink(Ref<BaseTower> other) { NeighbourLinks::Add(linkedTowers, other); }
void LinkTower::RemoveLink(Ref<BaseTower> other) { NeighbourLinks::Remove(linkedTowers, other); }

} // namespace Game

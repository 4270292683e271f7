#pragma once
// A tower's damage to every enemy whose collider enters this trigger: the hit a projectile of the tower deals.

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Physics/Physics.h"
#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/MemberLists.h"

namespace Game {

class BaseTower;

class TowerDamageTrigger : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", TowerDamageTrigger, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic, tower)
    VELMO_METHODS(SetTower, OnTriggerEnter)

public:
    void SetTower(managed::Ref<BaseTower> owner);
    // Entry only: an enemy standing in the trigger is hit once, not every physics step.
    void OnTriggerEnter(managed::Ref<VelmoEngine::Collider> other);

    managed::Ref<BaseTower> tower;
};

} // namespace Game

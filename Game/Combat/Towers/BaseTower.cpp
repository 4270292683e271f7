#include "Game/Combat/Towers/BaseTower.h"

#include "ScriptApi/Core/GameObject.h"
#include "Game/Level/BuildSlot.h"

#include "Platform/Managed/Cast.h"

namespace Game {

void BaseTower::Build(managed::Ref<TextureArray> a, managed::Ref<TextureArray> b)
{
    texturesA = std::move(a);
    texturesB = std::move(b);
    Level = -1;
    isBuilt = true;
}

managed::Ref<BuildSlot> BaseTower::get_Slot() const
{
    return managed::As<BuildSlot>(slot);
}

void BaseTower::set_Slot(managed::Ref<BuildSlot> standsOn)
{
    slot = std::move(standsOn);
}

void BaseTower::Upgrade(int32_t price)
{
    if (Level < kMaxLevel)
        ++Level;
    investedCoins += price;
}

void BaseTower::Remove(bool returnProjectiles)
{
    // The projectiles come with combat: none to call back yet.
    (void)returnProjectiles;
    isBuilt = false;
    isBoosted = false;
}

void BaseTower::RemoveNow()
{
    Remove(false);
    VelmoEngine::Object::Destroy(managed::Ref<VelmoEngine::Object>(get_gameObject()));
}

} // namespace Game

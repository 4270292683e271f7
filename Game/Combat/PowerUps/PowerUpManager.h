#pragma once
// The power-ups: their stock, unlocks and announcements.

#include "Game/Core/Singleton.h"
#include "ScriptApi/ScriptClass.h"
#include "ScriptApi/Core/GameObject.h"
#include "Platform/Managed/String.h"
#include "Platform/Managed/Collections.h"
#include "ScriptApi/Core/Component.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>
#include <utility>

namespace Game {

class PowerUpManager : public Singleton<PowerUpManager>
{
    VELMO_SCRIPT("Game", PowerUpManager, Singleton<PowerUpManager>)

public:
    // The power-up object of kind (0 the rewind), or none.
    managed::Ref<VelmoEngine::Component> FindPowerUp(int32_t kind) const { (void)kind; return nullptr; }
    bool IsActive(int32_t kind) const { (void)kind; return false; }
    bool IsUnlocked(int32_t kind) const { (void)kind; return false; }
    void Unlock(int32_t kind) { (void)kind; }
    void AddStock(int32_t kind, int32_t amount) { (void)kind, (void)amount; }
    // The level index that unlocks kind; -1 for none.
    int32_t GetUnlockLevel(int32_t kind) const { (void)kind; return -1; }
    // Newly unlocked kinds not yet announced, oldest first.
    bool HasNewKinds() const { return false; }
    // Takes the first of them; -1 when there is none.
    int32_t TakeFirstNewKind() { return -1; }
    managed::Ref<managed::String> GetPowerUpName(int32_t kind) const { (void)kind; return managed::String::FromUtf8(""); }
    managed::Ref<managed::String> GetPowerUpDescription(int32_t kind) const
    {
        (void)kind;
        return managed::String::FromUtf8("");
    }
    managed::Ref<VelmoEngine::GameObject> GetPowerUpIcon(int32_t kind) const { (void)kind; return nullptr; }
};

} // namespace Game

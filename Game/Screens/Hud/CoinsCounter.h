#pragma once
// The in-level wallet: the player's coins for the level being played; CoinsChanged after every add or spend.
// Its label and pulse come with the screens.

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/Delegate.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>
#include <utility>

namespace Game {

class CoinsCounter : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", CoinsCounter, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, CoinsChanged, coins)
    VELMO_EVENTS(CoinsChanged)
    VELMO_METHODS(AddCoins, SetCoins, GetCoins, TrySpend, TrySpendForTower, CanAfford)

public:
    using Handler = managed::Func<void()>;

    // Negative amounts are not refused.
    void AddCoins(int32_t amount)
    {
        SetCoins(coins + amount);
        CoinsChanged.Raise();
    }
    int32_t GetCoins() const { return coins; }
    // No event: a level's start sets the amount this way.
    void SetCoins(int32_t value) { coins = value; }
    // False, nothing changed, when the coins do not reach amount; a price equal to the balance is affordable.
    bool TrySpend(int32_t amount)
    {
        if (coins < amount)
            return false;
        SetCoins(coins - amount);
        CoinsChanged.Raise();
        return true;
    }
    // TrySpend with the build price of the tower kind. The towers' prices come with the tower data; until then
    // every kind costs 0.
    bool TrySpendForTower(int32_t kind)
    {
        (void)kind;
        return TrySpend(0);
    }
    bool CanAfford(int32_t amount) const { return coins >= amount; }
    void add_CoinsChanged(managed::Ref<Handler> handler) { CoinsChanged.Add(handler); }
    void remove_CoinsChanged(managed::Ref<Handler> handler) { CoinsChanged.Remove(handler); }

    managed::EventField<void()> CoinsChanged;
    int32_t coins = 0;
};

} // namespace Game

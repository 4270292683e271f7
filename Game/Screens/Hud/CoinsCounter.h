#pragma once
// The in-level wallet: the player's coins for the level being played; CoinsChanged after every add or spend.
// The label shows the amount; its pulse comes with the screens.

#include "Game/Sprites/MeshSprites/MeshTextSprite.h"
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
    VELMO_FIELDS(managed::kFieldPublic, label)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, CoinsChanged, coins)
    VELMO_EVENTS(CoinsChanged)
    VELMO_METHODS(AddCoins, SetCoins, GetCoins, TrySpend, TrySpendForTower, CanAffordTower, CanAfford)

public:
    using Handler = managed::Func<void()>;

    // Negative amounts are not refused.
    void AddCoins(int32_t amount);
    int32_t GetCoins() const { return coins; }
    // No event (a level's start sets the amount this way); the same amount leaves the label untouched.
    void SetCoins(int32_t value);
    // False, nothing changed, when the coins do not reach amount; a price equal to the balance is affordable.
    bool TrySpend(int32_t amount)
    {
        if (coins < amount)
            return false;
        SetCoins(coins - amount);
        CoinsChanged.Raise();
        return true;
    }
    // TrySpend with the tower manager's build price of the kind.
    bool TrySpendForTower(int32_t kind);
    // The coins reach the kind's build price (-1 for an unknown kind, which every balance affords).
    bool CanAffordTower(int32_t kind) const;
    // In the first level nothing is affordable while the tutorial withholds spending.
    bool CanAfford(int32_t amount) const;
    void add_CoinsChanged(managed::Ref<Handler> handler) { CoinsChanged.Add(handler); }
    void remove_CoinsChanged(managed::Ref<Handler> handler) { CoinsChanged.Remove(handler); }

    managed::Ref<MeshTextSprite> label;
    managed::EventField<void()> CoinsChanged;
    int32_t coins = 0;
};

} // namespace Game

#pragma once
// The in-level wallet: the player's coins for the level being played, shown on a label that pulses when coins
// arrive. CoinsChanged follows every add or spend (not a level's reset). Never saved: each level's start sets it.

#include "Game/Sprites/MeshSprites/MeshTextSprite.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/Delegate.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>
#include <utility>

namespace Game {

class CoinsCounter : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", CoinsCounter, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic, label)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, growTween, shrinkTween, CoinsChanged, coins)
    VELMO_FIELDS(managed::kFieldPublic, pulseScale, pulseDuration)
    VELMO_EVENTS(CoinsChanged)
    VELMO_METHODS(Start, OnEnable, OnDisable, OnLevelBegun, AddCoins, SetCoins, GetCoins, TrySpend, TrySpendForTower,
                  CanAffordTower, CanAfford, OnPulseUpdate, PulseBack)

public:
    using Handler = managed::Func<void()>;

    // The pulse's two tables, made once and reused by every pulse.
    void Start();
    // In the level scene the amount follows each level's start.
    void OnEnable();
    void OnDisable();
    // The level's starting coins, without CoinsChanged.
    void OnLevelBegun();

    // Pulses the label, then CoinsChanged. Negative amounts are not refused.
    void AddCoins(int32_t amount);
    int32_t GetCoins() const { return coins; }
    // No event (a level's start sets the amount this way); the same amount leaves the label untouched.
    void SetCoins(int32_t value);
    // False, nothing changed, when the coins do not reach amount; a price equal to the balance is affordable.
    bool TrySpend(int32_t amount);
    // TrySpend with the tower manager's build price of the kind; a kind without a price (-1) is refused.
    bool TrySpendForTower(int32_t kind);
    // The coins reach the kind's build price (-1 for an unknown kind, which every balance affords).
    bool CanAffordTower(int32_t kind) const;
    // In the first level nothing is affordable while the tutorial withholds spending.
    bool CanAfford(int32_t amount) const;
    void add_CoinsChanged(managed::Ref<Handler> handler) { CoinsChanged.Add(handler); }
    void remove_CoinsChanged(managed::Ref<Handler> handler) { CoinsChanged.Remove(handler); }

    // The tween kit's callbacks, by name: the label's scale, and the pulse's way back.
    void OnPulseUpdate(float value);
    void PulseBack();

    managed::Ref<MeshTextSprite> label;
    managed::Ref<managed::Hashtable> growTween;
    managed::Ref<managed::Hashtable> shrinkTween;
    managed::EventField<void()> CoinsChanged;
    int32_t coins = 0;
    // The label's peak scale, and the seconds of each half of a pulse.
    float pulseScale = 1.2f;
    float pulseDuration = 0.1f;
};

} // namespace Game

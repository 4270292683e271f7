#pragma once
// The coins paid for a won level: a level reward by the lives left, a savings reward from the coins held and a
// combo reward for the level's combos, from the rewards JSON text.

#include "Game/Screens/Hud/CoinsCounter.h"
#include "Game/Screens/Shop/ShopScreen.h"

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Core/TextAsset.h"
#include "ScriptApi/ScriptClass.h"

#include "Platform/Managed/Collections.h"
#include "Platform/Managed/MemberLists.h"
#include "Platform/Managed/Object.h"

#include <cstdint>
#include <string>

namespace Game {

class LevelReward final : public managed::Object
{
    VELMO_MEMBERS(LevelReward)
    VELMO_FIELDS(managed::kFieldPublic, level, value)

public:
    int32_t level = 0;
    int32_t value = 0;  // coins per life left
};

// The level reward table.
class RewardCalculator final : public managed::Object
{
    VELMO_MEMBERS(RewardCalculator)
    VELMO_FIELDS(managed::kFieldPublic, entries, defaultValue)
    VELMO_METHODS(Add, GetValue, GetValueForCurrentLevel, ComputeLevelReward)

public:
    using EntryList = managed::List<managed::Ref<LevelReward>>;

    RewardCalculator();
    void Add(int32_t level, int32_t value);
    // The first entry of the level, else the default.
    int32_t GetValue(int32_t level) const;
    int32_t GetValueForCurrentLevel() const;
    // The current level's value times the lives left.
    int32_t ComputeLevelReward() const;

    managed::Ref<EntryList> entries;
    int32_t defaultValue = 0;
};

class CoinsRewardOnLevel final : public managed::Object
{
    VELMO_MEMBERS(CoinsRewardOnLevel)
    VELMO_FIELDS(managed::kFieldPublic, level, cap, multiplier)

public:
    int32_t level = 0;
    int32_t cap = 0;
    float multiplier = 0.0f;
};

// The savings reward table: a share of the coins held, capped per level.
class CoinsReward final : public managed::Object
{
    VELMO_MEMBERS(CoinsReward)
    VELMO_FIELDS(managed::kFieldPublic, entries, coinsCounter, defaultCap, defaultMultiplier)
    VELMO_METHODS(AddLevel, GetMultiplier, Compute)

public:
    using EntryList = managed::List<managed::Ref<CoinsRewardOnLevel>>;

    CoinsReward();
    void AddLevel(int32_t level, int32_t cap, float multiplier);
    int32_t GetCap() const;
    int32_t GetCap(int32_t level) const;
    float GetMultiplier() const;
    // The coins held times the current level's multiplier, truncated, at most the cap. Without a counter taken,
    // the HUD's.
    int32_t Compute() const;

    managed::Ref<EntryList> entries;
    managed::Ref<CoinsCounter> coinsCounter;
    int32_t defaultCap = 0;
    float defaultMultiplier = 0.0f;
};

class ComboType final : public managed::Object
{
    VELMO_MEMBERS(ComboType)
    VELMO_FIELDS(managed::kFieldPublic, kind, value)

public:
    int32_t kind = 0;
    int32_t value = 0;  // coins per combo of the kind
};

// The combo reward table.
class ComboReward final : public managed::Object
{
    VELMO_MEMBERS(ComboReward)
    VELMO_FIELDS(managed::kFieldPublic, entries, defaultValue)
    VELMO_METHODS(AddType, GetValue, Compute)

public:
    using EntryList = managed::List<managed::Ref<ComboType>>;

    ComboReward();
    void AddType(int32_t kind, int32_t value);
    int32_t GetValue(int32_t kind) const;
    // Over the combo manager's counts: count times the kind's value.
    int32_t Compute() const;

    managed::Ref<EntryList> entries;
    int32_t defaultValue = 0;
};

class RewardGiver : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", RewardGiver, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic, rewardsText)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, shopScreen, levelRewards, coinsRewards,
                 comboRewards, totalReward, levelReward, coinsReward, comboReward)
    VELMO_METHODS(LoadRewards, GrantRewards)

public:
    // Empty tables (defaults 0) until the rewards text is read.
    RewardGiver();
    void Start();
    // Loads the rewards text (the scene's, else the resource) and parses it.
    void LoadRewards();
    // Parses text into fresh tables; on bad input one error naming the asset and the path, and the tables stand.
    bool ParseRewards(const std::string& text, const std::string& assetName);
    void GrantRewards();

    int32_t TotalReward() const { return totalReward; }
    int32_t LevelReward() const { return levelReward; }
    int32_t CoinsRewardAmount() const { return coinsReward; }
    int32_t ComboRewardAmount() const { return comboReward; }
    int32_t GetLevelReward(int32_t level) const;
    int32_t GetComboCoins(int32_t kind) const;

    managed::Ref<VelmoEngine::TextAsset> rewardsText;
    managed::Ref<ShopScreen> shopScreen;
    managed::Ref<RewardCalculator> levelRewards;
    managed::Ref<CoinsReward> coinsRewards;
    managed::Ref<ComboReward> comboRewards;
    int32_t totalReward = 0;
    int32_t levelReward = 0;
    int32_t coinsReward = 0;
    int32_t comboReward = 0;
};

} // namespace Game

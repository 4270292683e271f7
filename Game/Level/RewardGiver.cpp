#include "Game/Level/RewardGiver.h"

namespace Game {

RewardCalculator::RewardCalculator()
{
}

void RewardCalculator::Add(int32_t level, int32_t value)
{
    (void)level;(void)value;
}

int32_t RewardCalculator::GetValue(int32_t level) const
{
    (void)level;return 0;
}

int32_t RewardCalculator::GetValueForCurrentLevel() const
{
    return 0;
}

int32_t RewardCalculator::ComputeLevelReward() const
{
    return 0;
}

CoinsReward::CoinsReward()
{
}

void CoinsReward::AddLevel(int32_t level, int32_t cap, float multiplier)
{
    (void)level;(void)cap;(void)multiplier;
}

int32_t CoinsReward::GetCap() const
{
    return 0;
}

int32_t CoinsReward::GetCap(int32_t level) const
{
    (void)level;return 0;
}

float CoinsReward::GetMultiplier() const
{
    return 0.0f;
}

int32_t CoinsReward::Compute() const
{
    return 0;
}

ComboReward::ComboReward()
{
}

void ComboReward::AddType(int32_t kind, int32_t value)
{
    (void)kind;(void)value;
}

int32_t ComboReward::GetValue(int32_t kind) const
{
    (void)kind;return 0;
}

int32_t ComboReward::Compute() const
{
    return 0;
}

void RewardGiver::Start()
{
}

void RewardGiver::LoadRewards()
{
}

bool RewardGiver::ParseRewards(const std::string& text, const std::string& assetName)
{
    (void)text;(void)assetName;return false;
}

void RewardGiver::GrantRewards()
{
}

int32_t RewardGiver::GetLevelReward(int32_t level) const
{
    (void)level;return 0;
}

int32_t RewardGiver::GetComboCoins(int32_t kind) const
{
    (void)kind;return 0;
}

} // namespace Game

#include "Game/Level/LevelsManager.h"

namespace Game {

LevelsManager::LevelsManager()
{
}

void LevelsManager::Start()
{
}

void LevelsManager::LoadStartLevel()
{
}

void LevelsManager::LoadLevel(int32_t index)
{
    (void)index;
}

void LevelsManager::OnLevelContentLoaded()
{
}

void LevelsManager::LeaveLevel()
{
}

void LevelsManager::EnterLevelMenu()
{
}

void LevelsManager::LoadNextLevel()
{
}

void LevelsManager::LoadMenuScene()
{
}

void LevelsManager::SetTransitionCover(bool visible)
{
    (void)visible;
}

managed::Ref<managed::String> LevelsManager::GetLevelName() const
{
    return nullptr;
}

bool LevelsManager::IsNoticeLevel() const
{
    return false;
}

bool LevelsManager::ReadLevelData(managed::Ref<managed::String> json)
{
    (void)json;return false;
}

bool LevelsManager::ReadUnlocks(managed::Ref<managed::String> nextJson)
{
    (void)nextJson;return false;
}

void LevelsManager::StartIntroOrMenu()
{
}

void LevelsManager::OnMovieReady()
{
}

void LevelsManager::OnMovieFinished()
{
}

void LevelsManager::OnMovieFrame()
{
}

void LevelsManager::PlayIntroFullScreenMovie()
{
}

managed::Ref<managed::IEnumerator> LevelsManager::LoadRemoteLevelData()
{
    return nullptr;
}

managed::Ref<managed::IEnumerator> LevelsManager::LoadRemoteUnlocks()
{
    return nullptr;
}

void LevelsManager::ReloadLevelData()
{
}

void LevelsManager::ReloadUnlocks()
{
}

managed::Ref<WaveData> LevelsManager::GetWave(int32_t i) const
{
    (void)i;return nullptr;
}

int32_t LevelsManager::GetWaveCount() const
{
    return 0;
}

int32_t LevelsManager::GetSpawnCount(int32_t wave) const
{
    (void)wave;return 0;
}

managed::Ref<managed::Array<float>> LevelsManager::GetSpawnDelays(int32_t wave) const
{
    (void)wave;return nullptr;
}

managed::Ref<LevelData::IntList> LevelsManager::GetAvailableItems() const
{
    return nullptr;
}

int32_t LevelsManager::GetAvailableItemCount() const
{
    return 0;
}

int32_t LevelsManager::GetAvailableItem(int32_t i) const
{
    (void)i;return 0;
}

int32_t LevelsManager::GetStartingLives() const
{
    return 0;
}

int32_t LevelsManager::GetTileSetting() const
{
    return 0;
}

int32_t LevelsManager::GetStartingCoins() const
{
    return 0;
}

int32_t LevelsManager::GetEarlyCallBonus() const
{
    return 0;
}

int32_t LevelsManager::GetExtraItemSlots() const
{
    return 0;
}

managed::Ref<LevelData::IntList> LevelsManager::GetEnemyKindsUsed() const
{
    return nullptr;
}

bool LevelsManager::IsSlotOpen(int32_t tile, managed::Ref<managed::String> slotName, int32_t waveNumber) const
{
    (void)tile;(void)slotName;(void)waveNumber;return false;
}

int32_t LevelsManager::CountScheduledSlots() const
{
    return 0;
}

managed::Ref<LevelsManager::IntArray> LevelsManager::GetUnlockedItems() const
{
    return nullptr;
}

managed::Ref<LevelsManager::IntArray> LevelsManager::GetUnlockedPowerUps() const
{
    return nullptr;
}

VelmoEngine::Color LevelsManager::GetWorldColor() const
{
    return VelmoEngine::Color();
}

void LevelsManager::OnEnable()
{
}

void LevelsManager::OnDisable()
{
}

} // namespace Game

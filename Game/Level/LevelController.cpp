#include "Game/Level/LevelController.h"

namespace Game {

LevelController::LevelController()
{
}

void LevelController::Start()
{
}

void LevelController::OnEnable()
{
}

void LevelController::OnDisable()
{
}

void LevelController::Update()
{
}

void LevelController::RegisterGate(managed::Ref<SpawnGate> gate, int32_t index)
{
    (void)gate;(void)index;
}

managed::Ref<SpawnGate> LevelController::GetGate(int32_t index) const
{
    (void)index;return nullptr;
}

void LevelController::CallNextWave()
{
}

void LevelController::OnEnemiesCleared()
{
}

void LevelController::Hold()
{
}

void LevelController::Release()
{
}

void LevelController::StartWaves(int32_t firstWave)
{
    (void)firstWave;
}

void LevelController::OnLevelLeft()
{
}

void LevelController::OnLevelEnded()
{
}

void LevelController::OnLevelBegun()
{
}

void LevelController::PlayWaveSound(bool special)
{
    (void)special;
}

managed::Ref<SpawnGate> LevelController::NearestGate(managed::Ref<VelmoEngine::GameObject> object) const
{
    (void)object;return nullptr;
}

int32_t LevelController::WaveCount() const
{
    return 0;
}

void LevelController::Suspend()
{
}

void LevelController::Unsuspend()
{
}

void LevelController::OnGamePaused()
{
}

void LevelController::OnGameResumed()
{
}

void LevelController::OnOverlayOpened()
{
}

void LevelController::OnOverlayClosed()
{
}

void LevelController::SetBannerAngle(float angle)
{
    (void)angle;
}

void LevelController::TurnBannerBack()
{
}

void LevelController::FinishBanner()
{
}

void LevelController::HideBanner()
{
}

void LevelController::SetGlowAlpha(float alpha)
{
    (void)alpha;
}

void LevelController::CompleteLevelNow()
{
}

} // namespace Game

#include "Game/Level/GameManager.h"

namespace Game {

GameManager::GameManager()
{
}

void GameManager::FindInstance()
{
}

managed::Ref<GameManager> GameManager::get_Instance()
{
    return nullptr;
}

managed::Ref<VelmoEngine::GameObject> GameManager::get_GameObject()
{
    return nullptr;
}

bool GameManager::get_Exists()
{
    return false;
}

void GameManager::DestroyInstance()
{
}

void GameManager::GoToMenu()
{
}

void GameManager::StartLevel()
{
}

void GameManager::OpenOverlay()
{
}

void GameManager::Resume()
{
}

void GameManager::Pause()
{
}

void GameManager::CompleteLevel()
{
}

void GameManager::ToggleOverlay()
{
}

int32_t GameManager::PushFreeze()
{
    return 0;
}

void GameManager::PopFreeze(bool keepFrozen)
{
    (void)keepFrozen;
}

void GameManager::QuitLevel()
{
}

void GameManager::BeginLevel()
{
}

void GameManager::LoseLives(int32_t damage)
{
    (void)damage;
}

void GameManager::GrantLife()
{
}

void GameManager::ExitToMenu()
{
}

void GameManager::PlayNextLevel()
{
}

void GameManager::ResumeNotices()
{
}

void GameManager::OnWaveStarted(int32_t wave)
{
    (void)wave;
}

managed::Ref<PlayWaveStatistics> GameManager::GetWaveStatistics(int32_t wave) const
{
    (void)wave;return nullptr;
}

void GameManager::Start()
{
}

void GameManager::Update()
{
}

void GameManager::OnEnable()
{
}

void GameManager::OnDisable()
{
}

void GameManager::OnApplicationPause(bool pausing)
{
    (void)pausing;
}

void GameManager::iOSMemoryWarningReceiver()
{
}

void GameManager::OnCameraPathFinished()
{
}

void GameManager::ShowPendingNotice()
{
}

void GameManager::AnnounceNext()
{
}

void GameManager::InitialiseSections()
{
}

void GameManager::BuildStates()
{
}

} // namespace Game

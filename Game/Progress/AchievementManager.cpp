#include "Game/Progress/AchievementManager.h"

namespace Game {

bool AchievementManager::Unlock(int32_t achievement)
{
    (void)achievement;
    return false;
}

bool AchievementManager::IsUnlocked(int32_t achievement)
{
    (void)achievement;
    return false;
}

void AchievementManager::ReportScore(int32_t score)
{
    (void)score;
}

bool AchievementManager::IsReady()
{
    return false;
}

void AchievementManager::Initialize() {}
void AchievementManager::ShowAchievements() {}
void AchievementManager::OnSignedIn() {}
void AchievementManager::OnSignInFailed() {}

} // namespace Game

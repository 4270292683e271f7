#include "Game/Services/GameCenterGlue.h"

namespace Game {

void GameCenterGlue::Initialise() {}
void GameCenterGlue::SetUp() {}
void GameCenterGlue::Authenticate() {}
void GameCenterGlue::ReportAchievement(int32_t achievement)
{
    (void)achievement;
}
void GameCenterGlue::ShowAchievements() {}
void GameCenterGlue::ReportScore(int32_t score)
{
    (void)score;
}
managed::Ref<managed::String> GameCenterGlue::AchievementTitle(int32_t achievement) const
{
    (void)achievement;
    return managed::String::FromUtf8("");
}
managed::Ref<managed::String> GameCenterGlue::AchievementDescription(int32_t achievement) const
{
    (void)achievement;
    return managed::String::FromUtf8("");
}

} // namespace Game

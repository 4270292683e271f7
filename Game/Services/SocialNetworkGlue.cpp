#include "Game/Services/SocialNetworkGlue.h"

namespace Game {

void SocialNetworkGlue::PostAchievement(int32_t achievement)
{
    (void)achievement;
}
void SocialNetworkGlue::PostItem(int32_t item)
{
    (void)item;
}
void SocialNetworkGlue::PostLevel(managed::Ref<managed::String> text)
{
    (void)text;
}
void SocialNetworkGlue::ShareScore(int32_t world, int32_t level, managed::Ref<managed::String> scoreText)
{
    (void)world, (void)level, (void)scoreText;
}

} // namespace Game

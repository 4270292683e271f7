#include "Game/Services/ShareManager.h"

namespace Game {

void ShareManager::Login() {}
bool ShareManager::IsLoggedIn()
{
    return false;
}
void ShareManager::Compose(managed::Ref<managed::String> text)
{
    (void)text;
}
void ShareManager::AnnounceAchievement(int32_t achievement)
{
    (void)achievement;
}
void ShareManager::AnnounceItem(int32_t kind)
{
    (void)kind;
}

} // namespace Game

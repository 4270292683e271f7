#include "Game/Level/GameImage.h"

#include "Game/Progress/AchievementManager.h"

#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Image.h"

namespace Game {

void DeclareProgressClasses(managed::Image& image)
{
    managed::ClassBuilder<AchievementManager>(image, "Game", "AchievementManager", managed::kClassSealed).Members();
}

} // namespace Game

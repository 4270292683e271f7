/*
 * Declares the progress types in the managed image: the achievement enumeration, the sealed
 * manager and the tracker script.
 */
#include "Game/Level/GameImage.h"

#include "Game/Progress/AchievementId.h"
#include "Game/Progress/AchievementManager.h"
#include "Game/Progress/ProgressTracker.h"

#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Image.h"

namespace Game {

void DeclareProgressClasses(managed::Image& image)
{
    managed::ClassBuilder<AchievementId> ids(image, "Game", "AchievementId");
    // Achievement numbers run without gaps from 0, so the index serves both as name lookup and as
    // value.
    for (int32_t i = 0; i < kAchievementCount; ++i)
        ids.EnumValue(AchievementName(i), static_cast<AchievementId>(i));
    managed::ClassBuilder<AchievementManager>(image, "Game", "AchievementManager", managed::kClassSealed).Members();
    managed::DeclareScriptClasses<ProgressTracker>(image);
}

} // namespace Game

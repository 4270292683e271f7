#include "Game/Level/LevelLoader.h"

namespace Game {

void LevelLoader::Start()
{
}

void LevelLoader::LoadLevel(managed::Ref<managed::String> levelName)
{
    (void)levelName;
}

void LevelLoader::UpdateProgress()
{
}

void LevelLoader::ResetIndicators()
{
}

void LevelLoader::PlayIndicators()
{
}

} // namespace Game

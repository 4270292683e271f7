#include "Game/Level/LevelContentLoader.h"

namespace Game {

void LevelContentLoader::Hold() {}
void LevelContentLoader::Release() {}
int32_t LevelContentLoader::TotalValue() const
{
    return 0;
}

} // namespace Game

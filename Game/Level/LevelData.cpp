#include "Game/Level/LevelData.h"

namespace Game {

bool LevelJson::ReadLevel(const std::string& text, const std::string& assetName, LevelData& data, std::string& error)
{
    (void)text;(void)assetName;(void)data;(void)error;return false;
}

bool LevelJson::ReadItemIds(const std::string& text, const std::string& assetName, LevelData::IntList& items, std::string& error)
{
    (void)text;(void)assetName;(void)items;(void)error;return false;
}

} // namespace Game

#include "Game/Board/ComboManager.h"

namespace Game {

const managed::Ref<ComboManager::CountMap>& ComboManager::GetComboCounts()
{
    if (!comboCounts)
        comboCounts = managed::New<CountMap>();
    return comboCounts;
}

} // namespace Game

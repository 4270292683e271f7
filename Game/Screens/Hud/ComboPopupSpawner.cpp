#include "Game/Screens/Hud/ComboPopupSpawner.h"

#include "ScriptApi/Prelude.h"

namespace Game {

using managed::Ref;

void ComboPopupSpawner::CreatePopups(Ref<VelmoEngine::GameObject> prefab, int32_t count, bool active, float depth)
{
    pool = managed::New<Game::Pool>(std::move(prefab), count, active);
    zLimit = depth;
}

void ComboPopupSpawner::Spawn(Ref<VelmoEngine::GameObject> anchor, int32_t comboCount)
{
    (void)anchor, (void)comboCount;
    if (!pool || pool->get_Size() == 0)
        return;
    const Ref<VelmoEngine::GameObject> popup = pool->GetNext();
    if (VelmoEngine::IsSome(popup))
        popup->SetActive(true);
}

void ComboPopupSpawner::RecycleAll()
{
    if (!pool || !pool->get_Objects())
        return;
    for (const Ref<VelmoEngine::GameObject>& popup : *pool->get_Objects())
        if (VelmoEngine::IsSome(popup))
            popup->SetActive(false);
}

} // namespace Game

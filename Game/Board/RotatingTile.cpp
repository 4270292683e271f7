#include "Game/Board/RotatingTile.h"

#include "Game/Level/GameManager.h"

namespace Game {

managed::Ref<PathMarker> RotatingTile::GetPath(int32_t index) const
{
    if (!paths || paths->GetLength() == 0)
        return nullptr;
    return index >= 0 && index < paths->GetLength() ? (*paths)[index] : (*paths)[0];
}

void RotatingTile::HoldFreeze()
{
    if (holdsFreeze)
        return;
    const managed::Ref<GameManager> game = GameManager::get_Instance();
    if (!game)
        return;
    game->PushFreeze();
    holdsFreeze = true;
}

bool RotatingTile::GiveUpFreeze()
{
    if (!holdsFreeze)
        return false;
    holdsFreeze = false;
    if (const managed::Ref<GameManager> game = GameManager::get_Instance())
        game->PopFreeze(false);
    return true;
}

void RotatingTile::OnSnapDone()
{
    state = static_cast<int32_t>(RotatingTileState::Idle);
    GiveUpFreeze();
}

} // namespace Game

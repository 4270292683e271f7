#include "Game/Board/RotatingTile.h"

namespace Game {

managed::Ref<PathMarker> RotatingTile::GetPath(int32_t index) const
{
    if (!paths || paths->GetLength() == 0)
        return nullptr;
    return index >= 0 && index < paths->GetLength() ? (*paths)[index] : (*paths)[0];
}

} // namespace Game

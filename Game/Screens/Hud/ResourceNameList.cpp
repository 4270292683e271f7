/*
 * Looks up a resource name by index, answering bad indexes and gaps with an empty string.
 */
#include "Game/Screens/Hud/ResourceNameList.h"

namespace Game {

managed::Ref<managed::String> ResourceNameList::GetName(int32_t index) const
{
    if (!names || index < 0 || index >= names->GetLength() || !(*names)[index])
        return managed::String::FromUtf8("");
    return (*names)[index];
}

} // namespace Game

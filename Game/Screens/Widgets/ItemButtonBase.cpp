/*
 * Hooks that do nothing by default, apart from SetKind, which stores the value that GetKind
 * returns.
 */
#include "Game/Screens/Widgets/ItemButtonBase.h"

namespace Game {

void ItemButtonBase::Refresh()
{
}

void ItemButtonBase::SetKind(int32_t value)
{
    kind = value;
}

void ItemButtonBase::OnItemShown()
{
}

void ItemButtonBase::Unsubscribe()
{
}

} // namespace Game

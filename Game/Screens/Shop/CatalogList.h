#pragma once
// The item catalogue's screen.

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/ScriptClass.h"
#include "ScriptApi/Core/GameObject.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>
#include <utility>

namespace Game {

class CatalogList : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", CatalogList, VelmoEngine::MonoBehaviour)

public:
    // The icon object of a catalogue item; none past the end.
    managed::Ref<VelmoEngine::GameObject> GetItemIcon(int32_t item) const { (void)item; return nullptr; }
};

} // namespace Game

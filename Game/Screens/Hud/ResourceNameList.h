#pragma once
// Resource names by index, set in the scene: the HUD's screens pick a background per number of unlocked slots.

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/Array.h"
#include "Platform/Managed/MemberLists.h"
#include "Platform/Managed/String.h"

#include <cstdint>

namespace Game {

class ResourceNameList : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", ResourceNameList, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic, names)
    VELMO_METHODS(GetName, GetCount)

public:
    using NameArray = managed::Array<managed::Ref<managed::String>>;

    // The name at index; the empty string below 0, past the end or for a missing entry.
    managed::Ref<managed::String> GetName(int32_t index) const;
    int32_t GetCount() const { return names ? names->GetLength() : 0; }

    managed::Ref<NameArray> names;
};

} // namespace Game

#pragma once

// The shader handle: finding a shader by name and interning property names. Both are the engine's (ShaderCalls.h).

#include "ScriptApi/Core/Object.h"

#include "Platform/Managed/String.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>

namespace VelmoEngine {

class Shader : public Object
{
    VELMO_MEMBERS(Shader)
    VELMO_METHODS(Find, PropertyToID)

public:
    // The shader declaring that name (old names are mapped to their current ones); null when there is none.
    static managed::Ref<Shader> Find(managed::Ref<managed::String> name);
    // The property number of a name (what the Material members taking a number expect): the same name always
    // answers the same number; a null name answers -1.
    static int32_t PropertyToID(managed::Ref<managed::String> name);
};

} // namespace VelmoEngine

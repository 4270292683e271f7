#pragma once
// A development aid: logs how a number compares with the one it holds.

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/ScriptClass.h"

#include "Platform/Managed/MemberLists.h"

#include <cstdint>

namespace Game {

class CompareLogger : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", CompareLogger, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic, code)
    VELMO_METHODS(Start, Compare)

public:
    void Start() { Compare(3); }
    // code = 3 above it, 5 equal, else 0; then the line.
    void Compare(int32_t a);

    int32_t code = 0;
};

} // namespace Game

#pragma once
// The results of a level; it reads the reward giver's amounts.

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/ScriptClass.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>
#include <utility>

namespace Game {

class ResultsScreen : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", ResultsScreen, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic, rewardGiver)

public:
    void Close() {}
    void SetRewardGiver(managed::Ref<VelmoEngine::MonoBehaviour> giver) { rewardGiver = std::move(giver); }

    managed::Ref<VelmoEngine::MonoBehaviour> rewardGiver;
};

} // namespace Game

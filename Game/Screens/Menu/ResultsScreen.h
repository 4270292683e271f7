#pragma once
// The results of a level; it reads the reward giver's amounts.

#include "Game/Level/RewardGiver.h"

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/ScriptClass.h"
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
    void SetRewardGiver(managed::Ref<RewardGiver> giver) { rewardGiver = std::move(giver); }

    managed::Ref<RewardGiver> rewardGiver;
};

} // namespace Game

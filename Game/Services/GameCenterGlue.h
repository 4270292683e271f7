#pragma once
// The leaderboard and achievement service: signs the player in, reports achievements and the score, opens the
// achievements view and keeps the service's achievement titles and descriptions.

#include "Game/Core/Singleton.h"
#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/String.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>

namespace Game {

class GameCenterGlue : public Singleton<GameCenterGlue>
{
    VELMO_SCRIPT("Game", GameCenterGlue, Singleton<GameCenterGlue>)
    VELMO_STATIC_FIELDS(0, supported)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, authenticated)
    VELMO_METHODS(Initialise, SetUp, Authenticate, ReportAchievement, ShowAchievements, ReportScore,
                  AchievementTitle, AchievementDescription)
    VELMO_GETTERS(IsAuthenticated)

public:
    void Initialise();
    void SetUp();
    void Authenticate();
    bool get_IsAuthenticated() const { return authenticated; }
    void ReportAchievement(int32_t achievement);
    void ShowAchievements();
    void ReportScore(int32_t score);
    // Empty until the service's descriptions have arrived, or when none matches.
    managed::Ref<managed::String> AchievementTitle(int32_t achievement) const;
    managed::Ref<managed::String> AchievementDescription(int32_t achievement) const;

    static inline bool supported = false;
    bool authenticated = false;
};

} // namespace Game

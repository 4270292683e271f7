#pragma once
// The leaderboard and achievement service: signs the player in, reports achievements and the score, opens the
// achievements view and keeps the service's achievement titles and descriptions. The plug-in's answers arrive at
// the LeaderboardsListener; the glue subscribes to its events while enabled.
//
// Settings (Configure, from the game's services settings): the achievement identifier prefix (an achievement's
// service identifier is the prefix and its name) and the leaderboard identifier; both empty until configured.

#include "Game/Core/Singleton.h"
#include "Game/Services/GlueListeners.h"
#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/String.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>

namespace Game {

class GameCenterGlue : public Singleton<GameCenterGlue>
{
    VELMO_SCRIPT("Game", GameCenterGlue, Singleton<GameCenterGlue>)
    VELMO_STATIC_FIELDS(0, supported, achievementPrefix, leaderboardId)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, authenticated, achievementMetadata)
    VELMO_METHODS(Initialise, SetUp, Authenticate, ReportAchievement, ShowAchievements, ReportScore,
                  AchievementTitle, AchievementDescription, AchievementServiceId, Configure, OnAuthenticated,
                  OnAuthenticationFailed, OnAchievementMetadataLoaded)
    VELMO_GETTERS(IsAuthenticated)

public:
    using MetadataList = LeaderboardsListener::MetadataList;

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
    // The prefix followed by the achievement's name.
    static managed::Ref<managed::String> AchievementServiceId(int32_t achievement);

    // False, with one error and nothing changed, for a missing setting or one longer than the service takes
    // (29 and 44 characters).
    static bool Configure(managed::Ref<managed::String> prefix, managed::Ref<managed::String> leaderboard);

    void OnEnable();
    void OnDisable();

    void OnAuthenticated();
    void OnAuthenticationFailed(managed::Ref<managed::String> error);
    void OnAchievementMetadataLoaded(managed::Ref<MetadataList> entries);

    // Made true by the class's initialisation (the image's declaration); false makes every operation do nothing.
    static inline bool supported = false;
    static inline managed::Ref<managed::String> achievementPrefix;
    static inline managed::Ref<managed::String> leaderboardId;

    bool authenticated = false;
    managed::Ref<MetadataList> achievementMetadata;

private:
    // Both signed in here and the plug-in's own answer now; else the matching line.
    bool CanReport() const;
    managed::Ref<AchievementMetadataEntry> FindEntry(int32_t achievement) const;
};

} // namespace Game

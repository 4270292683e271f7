#pragma once
// Keeps one unlocked flag per achievement in the preferences, so each achievement is reported, posted and offered
// for sharing once per installation; forwards score reports and the achievements view to the leaderboard glue.

#include "Platform/Managed/Object.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>

namespace Game {

class AchievementManager final : public managed::Object
{
    VELMO_MEMBERS(AchievementManager)
    VELMO_STATIC_FIELDS(0, showAchievementsPending)
    VELMO_METHODS(Unlock, IsUnlocked, ReportScore, IsReady, Initialize, ShowAchievements, OnSignedIn, OnSignInFailed)

public:
    // True when newly unlocked now (stored, posted, reported, announced); false, nothing done, when already so.
    static bool Unlock(int32_t achievement);
    static bool IsUnlocked(int32_t achievement);
    static void ReportScore(int32_t score);
    static bool IsReady();
    static void Initialize();
    // Shows the view when signed in; else remembers the request and signs in.
    static void ShowAchievements();
    static void OnSignedIn();
    static void OnSignInFailed();

    static inline bool showAchievementsPending = false;
};

} // namespace Game

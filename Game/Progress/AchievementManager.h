#pragma once
// Keeps one unlocked flag per achievement in the preferences, so each achievement is reported, posted and offered
// for sharing once per installation; forwards score reports and the achievements view to the leaderboard glue.

#include "Game/Progress/AchievementId.h"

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
    // True when newly unlocked now (stored, saved, posted, reported, announced, in that order); false, nothing
    // done, when already so. A number outside the enumeration is refused with an error (false, nothing stored).
    static bool Unlock(int32_t achievement);
    static bool IsUnlocked(int32_t achievement);
    static void ReportScore(int32_t score);
    // The glue's signed-in flag; false without a glue.
    static bool IsReady();
    static void Initialize();
    // Shows the view when signed in; else remembers the request and signs in.
    static void ShowAchievements();
    // The glue's sign-in outcomes: the remembered request is shown, or dropped with the advice dialog.
    static void OnSignedIn();
    static void OnSignInFailed();

    static inline bool showAchievementsPending = false;
};

} // namespace Game

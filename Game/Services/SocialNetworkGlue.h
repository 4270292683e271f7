#pragma once
// Posts the player's progress to the social network: achievement, item and level stories once the publishing
// permission is confirmed, and the score message through the feed dialog. The network's application settings
// (story paths, object addresses, links, the login scope, the attribution token) are static fields the game sets
// from its services settings (Configure); all start empty.

#include "Platform/Managed/Collections.h"
#include "Platform/Managed/Object.h"
#include "Platform/Managed/String.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>

namespace Game {

class SocialNetworkGlue final : public managed::Object
{
    VELMO_MEMBERS(SocialNetworkGlue)
    VELMO_STATIC_FIELDS(0, postAchievementPending, postItemPending, postLevelPending, pendingAchievement, pendingItem,
                        pendingLevelText, shareWorld, shareLevel, shareScoreText, achievementStoryPath, itemStoryPath,
                        levelStoryPath, permissionsPath, achievementObjectAddress, itemObjectAddress,
                        levelObjectAddress, loginScope, feedLink, feedPicture, postEventToken)
    VELMO_METHODS(PostAchievement, PostItem, PostLevel, ShareScore, Configure, Reset, OnPermissions, OnLogin,
                  OnPostResult)

public:
    static void PostAchievement(int32_t achievement);
    static void PostItem(int32_t item);
    static void PostLevel(managed::Ref<managed::String> text);
    static void ShareScore(int32_t world, int32_t level, managed::Ref<managed::String> scoreText);

    // Takes each setting present in the table under its field's name; a value that is no text is refused with an
    // error and leaves the setting as it was.
    static void Configure(managed::Ref<managed::Hashtable> settings);
    // Pending posts and the last score forgotten, settings emptied (a fresh start).
    static void Reset();

    // The SDK's answers: the error text (none on success) and the result's text.
    static void OnPermissions(managed::Ref<managed::String> error, managed::Ref<managed::String> text);
    static void OnLogin(managed::Ref<managed::String> error, managed::Ref<managed::String> text);
    static void OnPostResult(managed::Ref<managed::String> error, managed::Ref<managed::String> text);

    // Which story the next permission answer is for, and its value.
    static inline bool postAchievementPending = false;
    static inline bool postItemPending = false;
    static inline bool postLevelPending = false;
    static inline int32_t pendingAchievement = 0;
    static inline int32_t pendingItem = 0;
    static inline managed::Ref<managed::String> pendingLevelText;
    // The last score message's values.
    static inline int32_t shareWorld = 0;
    static inline int32_t shareLevel = 0;
    static inline managed::Ref<managed::String> shareScoreText;

    // Settings.
    static inline managed::Ref<managed::String> achievementStoryPath;
    static inline managed::Ref<managed::String> itemStoryPath;
    static inline managed::Ref<managed::String> levelStoryPath;
    static inline managed::Ref<managed::String> permissionsPath;
    static inline managed::Ref<managed::String> achievementObjectAddress;
    static inline managed::Ref<managed::String> itemObjectAddress;
    static inline managed::Ref<managed::String> levelObjectAddress;
    static inline managed::Ref<managed::String> loginScope;
    static inline managed::Ref<managed::String> feedLink;
    static inline managed::Ref<managed::String> feedPicture;
    static inline managed::Ref<managed::String> postEventToken;

private:
    static void RequestPermissions();
    static void PostAchievementStory();
    static void PostItemStory();
    static void PostLevelStory();
    static void PostScoreFeed();
};

} // namespace Game

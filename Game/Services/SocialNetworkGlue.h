#pragma once
// Posts the player's progress to the social network: achievement, item and level stories once the publishing
// permission is confirmed, and the score message through the feed dialog.

#include "Platform/Managed/Object.h"
#include "Platform/Managed/String.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>

namespace Game {

class SocialNetworkGlue final : public managed::Object
{
    VELMO_MEMBERS(SocialNetworkGlue)
    VELMO_METHODS(PostAchievement, PostItem, PostLevel, ShareScore)

public:
    static void PostAchievement(int32_t achievement);
    static void PostItem(int32_t item);
    static void PostLevel(managed::Ref<managed::String> text);
    static void ShareScore(int32_t world, int32_t level, managed::Ref<managed::String> scoreText);
};

} // namespace Game

/*
 * Posts to the social network along two asynchronous paths. A story stores its value and pending
 * flag, queries the permissions, and is built and sent when OnPermissions sees the grant. A score
 * stores its values and opens the feed dialog, at once or after OnLogin. Both end in OnPostResult.
 * All state is static, with room for one pending story and one score, so a newer call replaces an
 * older one still waiting. SocialSdkListener holds the callbacks in between.
 */
#include "Game/Services/SocialNetworkGlue.h"

#include "Game/Combat/Towers/ItemCatalog.h"
#include "Game/Core/GameStrings.h"
#include "Game/Core/Language.h"
#include "Game/Level/GameManager.h"
#include "Game/Services/AttributionComponent.h"
#include "Game/Services/GameCenterGlue.h"
#include "Game/Services/ServiceSettings.h"
#include "Game/Services/SocialSdkListener.h"

#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Prelude.h"

#include "Platform/Managed/Cast.h"
#include "Platform/Plugins/JsonReader.h"
#include "Platform/Plugins/SocialSdk.h"

#include <string>

namespace Game {

using namespace VelmoEngine::prelude;
namespace GS = GameStrings;
using Sdk = plugins::SocialSdk;
using Handler = SocialSdkListener::ResultHandler;

namespace {
// Empty for none.
std::string SocialText(const Ref<String>& text)
{
    return text ? text->ToUtf8() : std::string();
}

void SocialGraphRequest(const Ref<String>& path, std::string_view method, const Sdk::Form* form,
                        Ref<Handler> handler)
{
    // The handler is registered first because the request must carry its number. If the listener
    // cannot be had the number is 0: the request still goes out, but no handler waits for its
    // answer.
    const int32_t request = SocialSdkListener::Expect(std::move(handler));
    Sdk::GraphRequest(SocialText(path), std::string(method), form, request);
}

// Only the flag of the story asked for stays set.
void SocialSetPending(bool achievement, bool item, bool level)
{
    SocialNetworkGlue::postAchievementPending = achievement;
    SocialNetworkGlue::postItemPending = item;
    SocialNetworkGlue::postLevelPending = level;
}

void SocialPostStory(const Ref<String>& path, std::string_view objectKey, const std::string& objectValue)
{
    // The access token is read when the story is sent, not when it was asked for. The form is a
    // local passed by pointer, so it is valid only during the call.
    const Sdk::Form form{{std::string(objectKey), objectValue},
                         {std::string(GS::kSocialTokenKey), Sdk::AccessToken()}};
    SocialGraphRequest(path, GS::kSocialPost, &form, Handler::Bind<&SocialNetworkGlue::OnPostResult>());
}

// {list key: [{name key: granted}, ...]}: true when the first entry grants the permission.
bool SocialPermissionGranted(const Ref<String>& text)
{
    // Unreadable text, a missing or empty list, or a value of another type all end as not granted,
    // so nothing is posted on a malformed answer.
    const Ref<managed::Hashtable> root = managed::As<managed::Hashtable>(plugins::JsonReader::Parse(SocialText(text)));
    if (!root)
        return false;
    const Ref<managed::ArrayList> list = managed::As<managed::ArrayList>(root->Get(Str(GS::kSocialPermissionList)));
    if (!list || list->GetCount() == 0)
        return false;
    const Ref<managed::Hashtable> first = managed::As<managed::Hashtable>(list->GetItem(0));
    if (!first)
        return false;
    const Ref<String> value = managed::As<String>(first->Get(Str(GS::kSocialPermissionName)));
    return value && value->ToUtf8() == GS::kSocialPermissionGranted;
}
} // namespace

void SocialNetworkGlue::PostAchievement(int32_t achievement)
{
    // A logged-out call changes nothing, so a story already waiting keeps its flag and value.
    if (!Sdk::IsLoggedIn())
        return;
    pendingAchievement = achievement;
    // The newer story wins. If PostItem(4) is followed by PostAchievement(7) before any answer,
    // the first granted answer posts achievement 7 and clears its flag; the second finds no flag
    // set and posts nothing. Item 4 is dropped.
    SocialSetPending(true, false, false);
    RequestPermissions();
}

void SocialNetworkGlue::PostItem(int32_t item)
{
    if (!Sdk::IsLoggedIn())
        return;
    pendingItem = item;
    SocialSetPending(false, true, false);
    RequestPermissions();
}

void SocialNetworkGlue::PostLevel(Ref<String> text)
{
    if (!Sdk::IsLoggedIn())
        return;
    SocialSetPending(false, false, true);
    // Null becomes empty here; PostLevelStory drops an empty text once the permission has come
    // back.
    pendingLevelText = text ? text : Str("");
    RequestPermissions();
}

void SocialNetworkGlue::ShareScore(int32_t world, int32_t level, Ref<String> scoreText)
{
    // Stored before the login check because PostScoreFeed takes no arguments: after a login it
    // runs from OnLogin and reads these fields.
    shareWorld = world;
    shareLevel = level;
    shareScoreText = scoreText ? scoreText : Str("");
    if (Sdk::IsLoggedIn())
    {
        PostScoreFeed();
        return;
    }
    Sdk::LogIn(SocialText(loginScope), SocialSdkListener::Expect(Handler::Bind<&SocialNetworkGlue::OnLogin>()));
}

// The pending flag and value must be set before this call, since the answer carries nothing that
// tells which story it was for.
void SocialNetworkGlue::RequestPermissions()
{
    SocialGraphRequest(permissionsPath, GS::kSocialGet, nullptr, Handler::Bind<&SocialNetworkGlue::OnPermissions>());
}

void SocialNetworkGlue::OnPermissions(Ref<String> error, Ref<String> text)
{
    (void)error;  // a failed query has no permission list in its text
    // A refusal leaves the flag set; the next accepted post call overwrites all three flags.
    if (!SocialPermissionGranted(text))
        return;
    if (postAchievementPending)
        PostAchievementStory();
    else if (postItemPending)
        PostItemStory();
    else if (postLevelPending)
        PostLevelStory();
}

void SocialNetworkGlue::PostAchievementStory()
{
    // Cleared before the checks below, so a story that cannot be built is dropped and not tried
    // again on the next answer.
    postAchievementPending = false;
    if (!GameCenterGlue::get_IsAvailable())
        return;
    const Ref<GameCenterGlue> service = GameCenterGlue::get_Instance();
    if (!IsSome(service))
        return;
    const std::string title = SocialText(service->AchievementTitle(pendingAchievement));
    const std::string description = SocialText(service->AchievementDescription(pendingAchievement));
    // Both texts are required; an achievement without a title or a description is not posted.
    if (title.empty() || description.empty())
        return;
    SocialPostStory(achievementStoryPath, GS::kSocialAchievementKey,
                    SocialText(achievementObjectAddress) + std::string(GS::kSocialJoiner) + title +
                        std::string(GS::kSocialAchievementJoiner) + description);
}

void SocialNetworkGlue::PostItemStory()
{
    postItemPending = false;
    // This name comes from a static call and needs no catalogue object, unlike the display name
    // below, which stays empty when there is no catalogue. Either one being empty cancels the
    // story.
    const std::string enumName = SocialText(ItemCatalog::GetItemIdName(pendingItem));
    std::string itemName;
    if (ItemCatalog::get_IsAvailable())
        if (const Ref<ItemCatalog> catalog = ItemCatalog::get_Instance(); IsSome(catalog))
            itemName = SocialText(catalog->GetItemName(pendingItem));
    if (enumName.empty() || itemName.empty())
        return;
    // The parts run in a fixed order: address, joiner, display name, item joiner, identifier name.
    const std::string value = SocialText(itemObjectAddress) + std::string(GS::kSocialJoiner) + itemName +
                              std::string(GS::kSocialItemJoiner) + enumName;
    VelmoEngine::Debug::Log(std::string(GS::kSocialItemObject) + value);
    SocialPostStory(itemStoryPath, GS::kSocialItemKey, value);
}

void SocialNetworkGlue::PostLevelStory()
{
    postLevelPending = false;
    const std::string text = SocialText(pendingLevelText);
    if (text.empty())
        return;
    SocialPostStory(levelStoryPath, GS::kSocialLevelKey,
                    SocialText(levelObjectAddress) + std::string(GS::kSocialJoiner) + text);
}

void SocialNetworkGlue::OnLogin(Ref<String> error, Ref<String> text)
{
    (void)text;
    // The listener turns an empty error into null, so a null test is enough here. A login may also
    // end without an error and without a session; that case is logged and the score is not posted.
    if (error)
        VelmoEngine::Debug::Log(std::string(GS::kSocialLoginFailed) + error->ToUtf8());
    else if (Sdk::IsLoggedIn())
        PostScoreFeed();
    else
        VelmoEngine::Debug::Log(GS::kSocialLoginLoggedOut);
}

void SocialNetworkGlue::PostScoreFeed()
{
    Ref<String> message = Language::GetText(Str(GS::kSocialScoreKey), GameManager::GeneralSection);
    // The replacements run one after another on the growing text, so a score text that itself
    // contained the world or level placeholder would have it filled in too. World 2 and level 5 go
    // in as the plain digits "2" and "5".
    message = message->Replace(Str(GS::kSocialScorePlaceholder), shareScoreText ? shareScoreText : Str(""));
    message = message->Replace(Str(GS::kSocialWorldPlaceholder), Str(std::to_string(shareWorld)));
    message = message->Replace(Str(GS::kSocialLevelPlaceholder), Str(std::to_string(shareLevel)));
    // The dialog's texts are told apart by position: the user at index 0, the link at 1, the
    // message at 4 and the picture at 5. The empty texts hold the other places of the ten, so none
    // can be left out.
    const std::vector<std::string> texts{Sdk::UserId(), SocialText(feedLink), "", "", message->ToUtf8(),
                                         SocialText(feedPicture), "", "", "", ""};
    Sdk::FeedDialog(texts, nullptr, SocialSdkListener::Expect(Handler::Bind<&SocialNetworkGlue::OnPostResult>()));
}

void SocialNetworkGlue::OnPostResult(Ref<String> error, Ref<String> text)
{
    // Serves the stories and the feed dialog alike. A failure returns here, so the attribution
    // event below counts successful posts only.
    if (error)
    {
        VelmoEngine::Debug::Log(std::string(GS::kSocialPostFailedHead) + error->ToUtf8() +
                                std::string(GS::kSocialPostFailedMiddle) + SocialText(text));
        return;
    }
    AttributionComponent::RecordEvent(postEventToken ? postEventToken : Str(""), nullptr);
    VelmoEngine::Debug::Log(std::string(GS::kSocialPosted) + SocialText(text));
}

void SocialNetworkGlue::Configure(Ref<managed::Hashtable> settings)
{
    // The keys must match the settings table exactly. A new setting needs an entry here and a
    // place in the list in Reset, or it would outlive a fresh start.
    const ServiceSettings::Entry entries[] = {
        {"achievementStoryPath", &achievementStoryPath},
        {"itemStoryPath", &itemStoryPath},
        {"levelStoryPath", &levelStoryPath},
        {"permissionsPath", &permissionsPath},
        {"achievementObjectAddress", &achievementObjectAddress},
        {"itemObjectAddress", &itemObjectAddress},
        {"levelObjectAddress", &levelObjectAddress},
        {"loginScope", &loginScope},
        {"feedLink", &feedLink},
        {"feedPicture", &feedPicture},
        {"postEventToken", &postEventToken},
    };
    ServiceSettings::Read(settings, entries);
}

void SocialNetworkGlue::Reset()
{
    // Clearing the flags also disarms a permission query still under way: its answer finds no
    // story to post.
    SocialSetPending(false, false, false);
    pendingAchievement = 0;
    pendingItem = 0;
    pendingLevelText = nullptr;
    shareWorld = 0;
    shareLevel = 0;
    shareScoreText = nullptr;
    for (Ref<String>* setting : {&achievementStoryPath, &itemStoryPath, &levelStoryPath, &permissionsPath,
                                 &achievementObjectAddress, &itemObjectAddress, &levelObjectAddress, &loginScope,
                                 &feedLink, &feedPicture, &postEventToken})
        *setting = nullptr;
}

} // namespace Game

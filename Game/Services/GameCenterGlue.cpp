/*
 * Signs the player in to the leaderboard service and passes achievements and scores to it as UTF-8
 * text. Requests go straight to the plug-in's static calls, while its answers come back as
 * LeaderboardsListener events that OnEnable subscribes to. The success answer sets the
 * authenticated flag, which reporting depends on, and requests the descriptions that the title and
 * description lookups search later. Configure has to come before the first report, because the
 * identifiers sent are built from the two static settings it stores.
 */
#include "Game/Services/GameCenterGlue.h"

#include "Game/Core/GameStrings.h"
#include "Game/Progress/AchievementId.h"
#include "Game/Progress/AchievementManager.h"

#include "Platform/Plugins/Leaderboards.h"

#include "ScriptApi/Core/Object.h"
#include "ScriptApi/Prelude.h"

#include <string>

namespace Game {

using namespace VelmoEngine::prelude;
using managed::Ref;
using plugins::Leaderboards;
namespace GS = GameStrings;

namespace {

using Handler = LeaderboardsListener::Handler;
using ErrorHandler = LeaderboardsListener::ErrorHandler;
using MetadataHandler = LeaderboardsListener::MetadataHandler;

// Null becomes empty text, so a leaderboardId that was never configured reaches the plug-in as an
// empty identifier.
std::string GlueUtf8(const Ref<managed::String>& text)
{
    return text ? text->ToUtf8() : std::string();
}


bool SettingFits(const Ref<managed::String>& value, int32_t maxLength, std::string_view name)
{
    // The limit itself still fits: with the prefix limit of 29, a length of 29 passes and 30 is
    // refused. An empty value passes as long as it is not null.
    if (value && value->GetLength() <= static_cast<size_t>(maxLength))
        return true;
    VelmoEngine::Debug::LogError(std::string(GS::kGcConfigureRefused) + std::string(name));
    return false;
}

} // namespace

bool GameCenterGlue::Configure(Ref<managed::String> prefix, Ref<managed::String> leaderboard)
{
    // Both checks come before either assignment, so a refused pair leaves the old settings whole.
    // The test stops at the first misfit, so two bad values still log a single error.
    if (!SettingFits(prefix, GS::kGcMaxPrefixLength, GS::kGcPrefixSetting) ||
        !SettingFits(leaderboard, GS::kGcMaxLeaderboardLength, GS::kGcLeaderboardSetting))
        return false;
    achievementPrefix = std::move(prefix);
    leaderboardId = std::move(leaderboard);
    return true;
}

Ref<managed::String> GameCenterGlue::AchievementServiceId(int32_t achievement)
{
    // Before Configure the prefix is null and counts as empty, which leaves the bare achievement
    // name.
    return (achievementPrefix ? achievementPrefix : ""_s) + Str(AchievementName(achievement));
}

void GameCenterGlue::Initialise()
{
    // Done ahead of the supported test, so the object survives scene loads even where the service
    // is off.
    VelmoEngine::Object::DontDestroyOnLoad(get_gameObject());
    // The plug-in's answers arrive at the listener: it has to outlive scene loads as well.
    if (supported && LeaderboardsListener::get_IsAvailable())
        if (const Ref<VelmoEngine::GameObject> listener = LeaderboardsListener::get_Holder())
            VelmoEngine::Object::DontDestroyOnLoad(listener);
    if (!supported)
        return;
    SetUp();
    VelmoEngine::Debug::Log(GS::kGcInitialised);
}

void GameCenterGlue::SetUp()
{
    if (!supported)
        return;
    Leaderboards::ShowCompletionBanner(true);
    Authenticate();
}

void GameCenterGlue::Authenticate()
{
    if (!supported)
        return;
    VelmoEngine::Debug::Log(GS::kGcAuthenticating);
    // The outcome is not known when this call returns: it arrives later as OnAuthenticated or
    // OnAuthenticationFailed.
    if (!Leaderboards::IsSignedIn())
    {
        Leaderboards::Authenticate();
        VelmoEngine::Debug::Log(GS::kGcSigningIn);
    }
}

bool GameCenterGlue::CanReport() const
{
    if (!authenticated)
    {
        VelmoEngine::Debug::Log(GS::kGcNotSignedIn);
        return false;
    }
    // Nothing in this class sets authenticated back to false, so a sign-out after a successful
    // sign-in shows up only in this second question to the plug-in.
    if (!Leaderboards::IsSignedIn())
    {
        VelmoEngine::Debug::Log(GS::kGcSignedOut);
        return false;
    }
    return true;
}

void GameCenterGlue::ReportAchievement(int32_t achievement)
{
    if (!supported)
        return;
    // Tested before CanReport, so an unknown number logs its error even when nobody is signed in.
    // Without this test an empty name would be sent as the bare prefix.
    if (AchievementName(achievement).empty())
    {
        VelmoEngine::Debug::LogError(std::string(GS::kGcUnknownAchievement) + std::to_string(achievement));
        return;
    }
    if (CanReport())
        Leaderboards::ReportAchievement(GlueUtf8(AchievementServiceId(achievement)), 100.0f);
}

void GameCenterGlue::ShowAchievements()
{
    if (supported && CanReport())
        Leaderboards::ShowAchievementsView();
}

void GameCenterGlue::ReportScore(int32_t score)
{
    // supported is tested first, so CanReport, which logs each refusal, is not asked at all where
    // the service is off.
    if (!supported || !CanReport())
        return;
    VelmoEngine::Debug::Log(GS::kGcReportingScore);
    Leaderboards::ReportScore(static_cast<int64_t>(score), GlueUtf8(leaderboardId));
}

// Searches the kept descriptions in order by full service identifier, so the first of two equal
// identifiers wins. Null entries and entries without an identifier are skipped.
Ref<AchievementMetadataEntry> GameCenterGlue::FindEntry(int32_t achievement) const
{
    if (!supported || !achievementMetadata || AchievementName(achievement).empty())
        return nullptr;
    const Ref<managed::String> id = AchievementServiceId(achievement);
    for (int32_t i = 0; i < achievementMetadata->GetCount(); ++i)
    {
        const Ref<AchievementMetadataEntry>& entry = (*achievementMetadata)[i];
        if (entry && entry->identifier && entry->identifier->GetChars() == id->GetChars())
            return entry;
    }
    return nullptr;
}

Ref<managed::String> GameCenterGlue::AchievementTitle(int32_t achievement) const
{
    const Ref<AchievementMetadataEntry> entry = FindEntry(achievement);
    // A matching entry without a title gives the same empty text as no entry at all, so callers
    // cannot tell the two apart.
    return entry && entry->title ? entry->title : ""_s;
}

Ref<managed::String> GameCenterGlue::AchievementDescription(int32_t achievement) const
{
    const Ref<AchievementMetadataEntry> entry = FindEntry(achievement);
    return entry && entry->description ? entry->description : ""_s;
}

void GameCenterGlue::OnEnable()
{
    if (!supported || !LeaderboardsListener::get_IsAvailable())
        return;
    const Ref<GameCenterGlue> self(this);
    if (const Ref<LeaderboardsListener> plugin = LeaderboardsListener::get_Instance())
    {
        // OnDisable removes newly bound handlers for the same methods and object, so the two lists
        // must stay in step: one added only here would remain subscribed after the component is
        // disabled.
        plugin->add_SignedIn(Handler::Bind<&GameCenterGlue::OnAuthenticated>(self));
        plugin->add_SignInRefused(ErrorHandler::Bind<&GameCenterGlue::OnAuthenticationFailed>(self));
        plugin->add_MetadataArrived(MetadataHandler::Bind<&GameCenterGlue::OnAchievementMetadataLoaded>(self));
    }
}

void GameCenterGlue::OnDisable()
{
    const Ref<GameCenterGlue> self(this);
    if (supported && LeaderboardsListener::get_IsAvailable())
        if (const Ref<LeaderboardsListener> plugin = LeaderboardsListener::get_Instance())
        {
            plugin->remove_SignedIn(Handler::Bind<&GameCenterGlue::OnAuthenticated>(self));
            plugin->remove_SignInRefused(ErrorHandler::Bind<&GameCenterGlue::OnAuthenticationFailed>(self));
            plugin->remove_MetadataArrived(MetadataHandler::Bind<&GameCenterGlue::OnAchievementMetadataLoaded>(self));
        }
    // The base class's part runs on each path, also when there was nothing to unsubscribe.
    Singleton<GameCenterGlue>::OnDisable();
}

void GameCenterGlue::OnAuthenticated()
{
    VelmoEngine::Debug::Log(GS::kGcSignedIn);
    Leaderboards::ShowCompletionBanner(true);
    Leaderboards::LoadAchievementMetadata();
    // Set before AchievementManager is told, so that a report made from inside OnSignedIn gets
    // past the first test in CanReport.
    authenticated = true;
    AchievementManager::OnSignedIn();
}

void GameCenterGlue::OnAuthenticationFailed(Ref<managed::String> error)
{
    VelmoEngine::Debug::Log(std::string(GS::kGcSignInFailed) + GlueUtf8(error));
    AchievementManager::OnSignInFailed();
}

void GameCenterGlue::OnAchievementMetadataLoaded(Ref<MetadataList> entries)
{
    // The glue keeps a list of its own, so later additions to the received list do not reach it,
    // though the entries themselves are shared. A null list ends as an empty one and replaces the
    // earlier descriptions.
    Ref<MetadataList> kept = managed::New<MetadataList>();
    if (entries)
        for (int32_t i = 0; i < entries->GetCount(); ++i)
            kept->Add((*entries)[i]);
    achievementMetadata = kept;
}

} // namespace Game

/*
 * Unlocks achievements once and passes the news on, and handles the request to view them. The
 * stored preference flag decides whether an unlock is new, so the outside services are called
 * after it has been written. Viewing depends on sign-in: showAchievementsPending carries a request
 * from ShowAchievements to whichever of OnSignedIn or OnSignInFailed comes next. The leaderboard
 * glue is fetched anew for each use, since it can be gone after shutdown.
 */
#include "Game/Progress/AchievementManager.h"

#include "Game/Core/GameStrings.h"
#include "Game/Core/Language.h"
#include "Game/Screens/Advice/AdviceManager.h"
#include "Game/Services/GameCenterGlue.h"
#include "Game/Services/ShareManager.h"
#include "Game/Services/SocialNetworkGlue.h"

#include "ScriptApi/Device/PlayerPrefs.h"
#include "ScriptApi/Prelude.h"

#include <string>

namespace Game {

using namespace VelmoEngine::prelude;
namespace GS = GameStrings;

namespace {

// The number itself is part of the key, so renumbering an achievement would detach it from flags
// already stored.
Ref<String> FlagKey(int32_t achievement)
{
    return Str(GS::kAchievementKeyPrefix) + achievement;
}

// The name, or the number for one outside the enumeration.
std::string Label(int32_t achievement)
{
    const std::string_view name = AchievementName(achievement);
    return name.empty() ? std::to_string(achievement) : std::string(name);
}

// The glue when the scene can have it (none once it was shut down).
Ref<GameCenterGlue> Glue()
{
    return GameCenterGlue::get_IsAvailable() ? GameCenterGlue::get_Instance() : nullptr;
}

} // namespace

bool AchievementManager::Unlock(int32_t achievement)
{
    Debug::Log(Str(std::string(GS::kAchievementUnlockAsked) + Label(achievement)));
    // An empty name doubles as the range check, and leaving here keeps an unknown number from
    // creating a preference key.
    if (AchievementName(achievement).empty())
    {
        Debug::LogError(Str(std::string(GS::kAchievementUnknown) + std::to_string(achievement)));
        return false;
    }
    if (IsUnlocked(achievement))
        return false;
    Debug::Log(Str(std::string(GS::kAchievementUnlocked) + Label(achievement)));
    // Stored and saved ahead of the calls below, so a repeated request made while they run already
    // finds the flag and stops.
    VelmoEngine::PlayerPrefs::SetInt(FlagKey(achievement), 1);
    VelmoEngine::PlayerPrefs::Save();
    SocialNetworkGlue::PostAchievement(achievement);
    if (const Ref<GameCenterGlue> glue = Glue())
        glue->ReportAchievement(achievement);
    if (ShareManager::get_IsAvailable())
        if (const Ref<ShareManager> share = ShareManager::get_Instance())
            share->AnnounceAchievement(achievement);
    return true;
}

bool AchievementManager::IsUnlocked(int32_t achievement)
{
    // A missing key reads as 0 and so as locked.
    return VelmoEngine::PlayerPrefs::GetInt(FlagKey(achievement), 0) == 1;
}

void AchievementManager::ReportScore(int32_t score)
{
    if (const Ref<GameCenterGlue> glue = Glue())
        glue->ReportScore(score);
}

bool AchievementManager::IsReady()
{
    const Ref<GameCenterGlue> glue = Glue();
    return glue && glue->get_IsAuthenticated();
}

void AchievementManager::Initialize()
{
    if (const Ref<GameCenterGlue> glue = Glue())
        glue->Initialise();
}

void AchievementManager::ShowAchievements()
{
    if (IsReady())
    {
        Glue()->ShowAchievements();
        return;
    }
    // Set before Authenticate, so that an outcome arriving during that call still finds the
    // request.
    showAchievementsPending = true;
    if (const Ref<GameCenterGlue> glue = Glue())
        glue->Authenticate();
}

void AchievementManager::OnSignedIn()
{
    if (showAchievementsPending)
        if (const Ref<GameCenterGlue> glue = Glue())
            glue->ShowAchievements();
    // Cleared even when no glue was found, so a later sign-in does not open the view unasked.
    showAchievementsPending = false;
}

void AchievementManager::OnSignInFailed()
{
    if (!showAchievementsPending)
        return;
    // Cleared before the dialog is looked up, so the early return below leaves no old request
    // behind.
    showAchievementsPending = false;
    const Ref<GameObject> holder = GameObject::Find(Str(GS::kAchievementAdviceObject));
    const Ref<AdviceManager> advice = IsSome(holder) ? holder->GetComponent<AdviceManager>() : nullptr;
    if (IsNone(advice))
    {
        Debug::LogError(Str(GS::kAchievementNoAdvice));
        return;
    }
    advice->DismissAdvice();
    const Ref<String> section = Str(GS::kGmAdviceSection);
    advice->ShowDialog(Language::GetText(Str(GS::kAchievementSignInTitleKey), section),
                       Language::GetText(Str(GS::kAchievementSignInTextKey), section),
                       AdviceManager::Callback::Bind<&AdviceManager::Close>(advice));
}

} // namespace Game

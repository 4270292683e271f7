/*
 * Turns the player's successes into announcement texts and hands them to the provider component on
 * the same object. The settings are static, so Configure may run before or after Awake: Awake
 * initialises the provider with whatever is set by then, and Configure initialises it again if a
 * manager already has one. Composing and announcing both record an attribution event first,
 * whether or not a message goes out.
 */
#include "Game/Services/ShareManager.h"

#include "Game/Core/GameStrings.h"
#include "Game/Core/Language.h"
#include "Game/Level/GameManager.h"
#include "Game/Services/AttributionComponent.h"
#include "Game/Services/GameCenterGlue.h"
#include "Game/Services/ServiceSettings.h"

#include "ScriptApi/Core/Object.h"
#include "ScriptApi/Math/Random.h"
#include "ScriptApi/Prelude.h"

namespace Game {

using namespace VelmoEngine::prelude;
namespace GS = GameStrings;

namespace {
// Turns a null text into an empty one, so the calls below never pass null for an unset setting.
Ref<String> ShareSetting(const Ref<String>& text)
{
    return text ? text : Str("");
}
} // namespace

void ShareManager::Awake()
{
    VelmoEngine::Object::DontDestroyOnLoad(get_gameObject());
    provider = get_gameObject()->GetComponent<SharingProvider>();
    if (!IsSome(provider))
        provider = get_gameObject()->AddComponent<NullSharingProvider>();
    provider->Init(ShareSetting(consumerKey), ShareSetting(consumerSecret));
}

void ShareManager::Login()
{
    if (IsSome(provider))
        provider->Login();
}

bool ShareManager::IsLoggedIn()
{
    return IsSome(provider) && provider->IsLoggedIn();
}

void ShareManager::Compose(Ref<String> text)
{
    // Recorded before the provider is asked, so it counts the request to compose, not a sent
    // message.
    AttributionComponent::RecordEvent(ShareSetting(announceEventToken), nullptr);
    if (IsSome(provider))
        provider->Compose(text);
}

void ShareManager::AnnounceAchievement(int32_t achievement)
{
    // Stays empty when the game service or the title cannot be had; the placeholder is then
    // replaced by nothing and the announcement still goes out.
    Ref<String> title = Str("");
    if (GameCenterGlue::get_IsAvailable())
        if (const Ref<GameCenterGlue> service = GameCenterGlue::get_Instance(); IsSome(service))
            title = ShareSetting(service->AchievementTitle(achievement));
    // Picks one of two wordings at random: 0.3 takes A, while 0.5 and above take B.
    const std::string_view key =
        VelmoEngine::Random::get_value() < 0.5f ? GS::kShareAchievementKeyA : GS::kShareAchievementKeyB;
    const Ref<String> text = Language::GetText(Str(key), GameManager::GeneralSection);
    Announce(text->Replace(Str(GS::kShareAchievementPlaceholder), title));
}

void ShareManager::AnnounceItem(int32_t kind)
{
    const std::string_view key = kind == 3 ? GS::kShareItemThreeKey : GS::kShareItemOtherKey;
    Announce(Language::GetText(Str(key), GameManager::GeneralSection));
}

void ShareManager::Announce(Ref<String> text)
{
    AttributionComponent::RecordEvent(ShareSetting(announceEventToken), nullptr);
    if (IsSome(provider))
        provider->PostIfLoggedIn(text);
}

void ShareManager::Configure(Ref<managed::Hashtable> settings)
{
    const ServiceSettings::Entry entries[] = {
        {"consumerKey", &consumerKey},
        {"consumerSecret", &consumerSecret},
        {"announceEventToken", &announceEventToken},
    };
    ServiceSettings::Read(settings, entries);
    // Only a manager already in the scene: configuring makes none.
    const Ref<VelmoEngine::GameObject> object =
        VelmoEngine::GameObject::Find(Str(managed::ClassOf<ShareManager>()->GetName()));
    if (!IsSome(object))
        return;
    const Ref<ShareManager> manager = object->GetComponent<ShareManager>();
    // The provider is null until Awake has run; Awake then does the initialising itself with the
    // settings just read.
    if (IsSome(manager) && IsSome(manager->provider))
        manager->provider->Init(ShareSetting(consumerKey), ShareSetting(consumerSecret));
}

void ShareManager::Reset()
{
    // Only the static fields are cleared; a provider already initialised is not told.
    consumerKey = nullptr;
    consumerSecret = nullptr;
    announceEventToken = nullptr;
}

} // namespace Game

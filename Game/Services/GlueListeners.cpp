/*
 * Receives the messages of three plug-ins and raises them as events for the glue classes. On
 * waking, each listener gives its plug-in the name of its own game object as the place to post to,
 * and on destruction it withdraws that name. Message text is passed on with null turned into empty
 * text, or dropped where the event carries none. Only the leaderboard descriptions are parsed
 * first, from JSON into entries.
 */
#include "Game/Services/GlueListeners.h"

#include "Game/Core/GameStrings.h"
#include "Game/Level/JsonNumbers.h"

#include "Platform/Plugins/DeviceUtilities.h"
#include "Platform/Plugins/Leaderboards.h"
#include "Platform/Plugins/RecordingSdk.h"

#include "ScriptApi/Prelude.h"

#include <string>

namespace Game {

using namespace VelmoEngine::prelude;
using managed::Ref;

namespace {

std::string ObjectName(VelmoEngine::Component& component)
{
    const Ref<managed::String> name = component.get_gameObject()->get_name();
    return name ? name->ToUtf8() : std::string();
}

// A package posting to an object that is going away posts to nobody from then on.
template <class Package>
void ForgetListener(VelmoEngine::Component& component)
{
    // The name is cleared only while it is still this object's. If an object with another name has
    // registered since, its registration stays in place.
    if (Package::ListenerObject() == ObjectName(component))
        Package::SetListenerObject(std::string());
}

Ref<managed::String> TextOrEmpty(Ref<managed::String> text)
{
    return text ? text : ""_s;
}

} // namespace

// ---- Recording SDK ----

void RecordingSdkListener::Awake()
{
    plugins::RecordingSdk::SetListenerObject(ObjectName(*this));
}

void RecordingSdkListener::OnDestroy()
{
    ForgetListener<plugins::RecordingSdk>(*this);
    Singleton<RecordingSdkListener>::OnDestroy();
}

void RecordingSdkListener::RecordingReady(Ref<managed::String>)
{
    ReadyForRecording.Raise();
}

void RecordingSdkListener::ThumbnailReady(Ref<managed::String> path)
{
    ThumbnailWritten.Raise(TextOrEmpty(std::move(path)));
}

// ---- Leaderboards ----

void LeaderboardsListener::Awake()
{
    plugins::Leaderboards::SetListenerObject(ObjectName(*this));
}

void LeaderboardsListener::OnDestroy()
{
    ForgetListener<plugins::Leaderboards>(*this);
    Singleton<LeaderboardsListener>::OnDestroy();
}

void LeaderboardsListener::SignInSucceeded(Ref<managed::String>)
{
    SignedIn.Raise();
}

void LeaderboardsListener::SignInFailed(Ref<managed::String> error)
{
    SignInRefused.Raise(TextOrEmpty(std::move(error)));
}

void LeaderboardsListener::MetadataLoaded(Ref<managed::String> json)
{
    // Null means an unreadable list that has already been logged. An empty JSON array is
    // different: it gives an empty list, the event is raised, and the glue's kept descriptions are
    // replaced by none.
    if (const Ref<MetadataList> entries = ReadMetadata(std::move(json)))
        MetadataArrived.Raise(entries);
}

Ref<LeaderboardsListener::MetadataList> LeaderboardsListener::ReadMetadata(Ref<managed::String> json)
{
    namespace JN = JsonNumbers;
    std::string error;
    // The reader leaves its message in error, which both failure paths below log.
    JN::Reader reader(std::string(GameStrings::kGcMetadataAsset), error);
    Ref<managed::Object> root;
    Ref<managed::ArrayList> list;
    // A null message is parsed as empty text. The test stops at the first step that fails, so List
    // is not tried on a root that did not parse.
    if (!reader.Parse(json ? json->ToUtf8() : std::string(), root) || !reader.List(root, "", list))
    {
        VelmoEngine::Debug::LogError(error);
        return nullptr;
    }
    Ref<MetadataList> entries = managed::New<MetadataList>();
    for (int32_t i = 0; i < list->GetCount(); ++i)
    {
        const std::string path = JN::Item("", i);
        Ref<managed::Hashtable> table;
        Ref<AchievementMetadataEntry> entry = managed::New<AchievementMetadataEntry>();
        // One bad entry rejects the whole list: if the second of three has no readable title, the
        // first is discarded too and the third is not looked at.
        if (!reader.Table(list->GetItem(i), path, table) || !reader.Text(table, "identifier", path, entry->identifier) ||
            !reader.Text(table, "title", path, entry->title) ||
            !reader.Text(table, "description", path, entry->description))
        {
            VelmoEngine::Debug::LogError(error);
            return nullptr;
        }
        entries->Add(entry);
    }
    return entries;
}

// ---- Device utilities ----

void DeviceUtilitiesListener::Awake()
{
    plugins::DeviceUtilities::SetListenerObject(ObjectName(*this));
}

void DeviceUtilitiesListener::OnDestroy()
{
    ForgetListener<plugins::DeviceUtilities>(*this);
    Singleton<DeviceUtilitiesListener>::OnDestroy();
}

void DeviceUtilitiesListener::AlertButtonPressed(Ref<managed::String> title)
{
    ButtonPressed.Raise(TextOrEmpty(std::move(title)));
}

} // namespace Game

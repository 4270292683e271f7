#pragma once
// The objects the outside packages' messages arrive at: one per package, each a single instance on an object named
// after its class (made when first asked for). Each tells its package where to post when it wakes, and turns the
// messages (a method called by name with a text) into events the glue subscribes to.

#include "Game/Core/Singleton.h"

#include "ScriptApi/ScriptClass.h"

#include "Platform/Managed/Collections.h"
#include "Platform/Managed/Delegate.h"
#include "Platform/Managed/MemberLists.h"
#include "Platform/Managed/String.h"

namespace Game {

// The recording SDK's events: ready for recording, and a thumbnail written for the current recording (its path).
class RecordingSdkListener : public Singleton<RecordingSdkListener>
{
    VELMO_SCRIPT("Game", RecordingSdkListener, Singleton<RecordingSdkListener>)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, ReadyForRecording, ThumbnailWritten)
    VELMO_EVENTS(ReadyForRecording, ThumbnailWritten)
    VELMO_METHODS(RecordingReady, ThumbnailReady)

public:
    using Handler = managed::Func<void()>;
    using PathHandler = managed::Func<void(managed::Ref<managed::String>)>;

    void Awake();
    void OnDestroy();

    // The package's messages.
    void RecordingReady(managed::Ref<managed::String> text);
    void ThumbnailReady(managed::Ref<managed::String> path);

    void add_ReadyForRecording(managed::Ref<Handler> handler) { ReadyForRecording.Add(handler); }
    void remove_ReadyForRecording(managed::Ref<Handler> handler) { ReadyForRecording.Remove(handler); }
    void add_ThumbnailWritten(managed::Ref<PathHandler> handler) { ThumbnailWritten.Add(handler); }
    void remove_ThumbnailWritten(managed::Ref<PathHandler> handler) { ThumbnailWritten.Remove(handler); }

    managed::EventField<void()> ReadyForRecording;
    managed::EventField<void(managed::Ref<managed::String>)> ThumbnailWritten;
};

// One of the leaderboard service's achievement descriptions.
class AchievementMetadataEntry final : public managed::Object
{
    VELMO_MEMBERS(AchievementMetadataEntry)
    VELMO_FIELDS(managed::kFieldPublic, identifier, title, description)

public:
    managed::Ref<managed::String> identifier;
    managed::Ref<managed::String> title;
    managed::Ref<managed::String> description;
};

// The leaderboards plug-in's events: sign-in succeeded, sign-in failed (the error), the achievement descriptions
// loaded (read from their JSON; an unreadable list is one error and no event, so the glue keeps what it had).
class LeaderboardsListener : public Singleton<LeaderboardsListener>
{
    VELMO_SCRIPT("Game", LeaderboardsListener, Singleton<LeaderboardsListener>)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, SignedIn, SignInRefused, MetadataArrived)
    VELMO_EVENTS(SignedIn, SignInRefused, MetadataArrived)
    VELMO_METHODS(SignInSucceeded, SignInFailed, MetadataLoaded, ReadMetadata)

public:
    using MetadataList = managed::List<managed::Ref<AchievementMetadataEntry>>;
    using Handler = managed::Func<void()>;
    using ErrorHandler = managed::Func<void(managed::Ref<managed::String>)>;
    using MetadataHandler = managed::Func<void(managed::Ref<MetadataList>)>;

    void Awake();
    void OnDestroy();

    // The package's messages.
    void SignInSucceeded(managed::Ref<managed::String> text);
    void SignInFailed(managed::Ref<managed::String> error);
    void MetadataLoaded(managed::Ref<managed::String> json);

    // The entries of a JSON array of objects with text members "identifier", "title" and "description" (others
    // ignored); null with the error logged for anything else.
    static managed::Ref<MetadataList> ReadMetadata(managed::Ref<managed::String> json);

    void add_SignedIn(managed::Ref<Handler> handler) { SignedIn.Add(handler); }
    void remove_SignedIn(managed::Ref<Handler> handler) { SignedIn.Remove(handler); }
    void add_SignInRefused(managed::Ref<ErrorHandler> handler) { SignInRefused.Add(handler); }
    void remove_SignInRefused(managed::Ref<ErrorHandler> handler) { SignInRefused.Remove(handler); }
    void add_MetadataArrived(managed::Ref<MetadataHandler> handler) { MetadataArrived.Add(handler); }
    void remove_MetadataArrived(managed::Ref<MetadataHandler> handler) { MetadataArrived.Remove(handler); }

    managed::EventField<void()> SignedIn;
    managed::EventField<void(managed::Ref<managed::String>)> SignInRefused;
    managed::EventField<void(managed::Ref<MetadataList>)> MetadataArrived;
};

// The device utilities' alert-button event, with the pressed button's title.
class DeviceUtilitiesListener : public Singleton<DeviceUtilitiesListener>
{
    VELMO_SCRIPT("Game", DeviceUtilitiesListener, Singleton<DeviceUtilitiesListener>)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, ButtonPressed)
    VELMO_EVENTS(ButtonPressed)
    VELMO_METHODS(AlertButtonPressed)

public:
    using ButtonHandler = managed::Func<void(managed::Ref<managed::String>)>;

    void Awake();
    void OnDestroy();

    // The package's message.
    void AlertButtonPressed(managed::Ref<managed::String> title);

    void add_ButtonPressed(managed::Ref<ButtonHandler> handler) { ButtonPressed.Add(handler); }
    void remove_ButtonPressed(managed::Ref<ButtonHandler> handler) { ButtonPressed.Remove(handler); }

    managed::EventField<void(managed::Ref<managed::String>)> ButtonPressed;
};

} // namespace Game

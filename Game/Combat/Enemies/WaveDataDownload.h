#pragma once
// The wave data fetched from the web for the enemy manager, with its own data as the fallback. The manager can
// make one; the game starts none: the data in play is the manager's own text asset.

#include "ScriptApi/Web/WWW.h"

#include "Platform/Managed/Enumerator.h"
#include "Platform/Managed/MemberLists.h"
#include "Platform/Managed/Object.h"
#include "Platform/Managed/String.h"

#include <cstdint>
#include <utility>

namespace Game {

class EnemyManager;

class WaveDataDownload final : public managed::Object, public managed::IEnumerator, public managed::IDisposable
{
    VELMO_MEMBERS(WaveDataDownload)
    VELMO_INTERFACES(managed::IEnumerator, managed::IDisposable)
    VELMO_FIELDS(0, name, owner, request, current, state)
    VELMO_METHODS(MoveNext)
    VELMO_PROPERTY_AS("Current", &VelmoListsOwner::Current, nullptr)
    VELMO_METHODS(Reset, Dispose)
    VELMO_GETTERS(State)

public:
    static constexpr int32_t kFinished = -1;
    static constexpr int32_t kNotStarted = 0;
    static constexpr int32_t kWaiting = 1;

    WaveDataDownload() = default;
    WaveDataDownload(managed::Ref<managed::String> dataName, managed::Ref<EnemyManager> manager);
    ~WaveDataDownload() override;

    // First step: the request (address: the services setting's prefix, the name, its suffix); second: the answer,
    // or on an error the manager's own data, to the manager's reader, and its time limit stopped; nothing once
    // the manager gave up on the download. Without an address setting the manager's own data is read at once.
    bool MoveNext() override;
    managed::Ref<managed::Object> Current() const override { return current; }
    // Raises NotSupportedException.
    void Reset() override;
    void Dispose() override { state = kFinished; }
    int32_t get_State() const { return state; }

    // The download's address for a name; none (with an error) when the services resource has no such setting.
    static managed::Ref<managed::String> Address(const managed::Ref<managed::String>& dataName);

    managed::Ref<managed::String> name;
    managed::Ref<EnemyManager> owner;
    managed::Ref<VelmoEngine::WWW> request;
    managed::Ref<managed::Object> current;
    int32_t state = kNotStarted;

private:
    // The manager's own data to its reader; the time limit stopped.
    void ReadOwnData();
};

} // namespace Game

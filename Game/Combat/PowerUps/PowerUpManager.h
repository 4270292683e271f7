#pragma once
// The power-ups: their stock, unlocks and announcements.

#include "Game/Core/Singleton.h"
#include "ScriptApi/ScriptClass.h"
#include "ScriptApi/Core/GameObject.h"
#include "Platform/Managed/String.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/Delegate.h"
#include "ScriptApi/Core/Component.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>
#include <utility>

namespace Game {

class PowerUpManager : public Singleton<PowerUpManager>
{
    VELMO_SCRIPT("Game", PowerUpManager, Singleton<PowerUpManager>)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, activatedHandlers, finishedHandlers, activeKinds)
    VELMO_METHODS(AddActivatedHandler, RemoveActivatedHandler, AddFinishedHandler, RemoveFinishedHandler,
                  RaiseActivated, RaiseFinished, IsActive, SetActive)

public:
    using Handler = managed::Func<void()>;
    using HandlerMap = managed::Dictionary<int32_t, managed::Ref<Handler>>;
    using KindList = managed::List<int32_t>;

    PowerUpManager();

    // Handlers of one kind's activation and of its end.
    void AddActivatedHandler(int32_t kind, managed::Ref<Handler> handler) { AddTo(activatedHandlers, kind, handler); }
    void RemoveActivatedHandler(int32_t kind, managed::Ref<Handler> handler)
    {
        RemoveFrom(activatedHandlers, kind, handler);
    }
    void AddFinishedHandler(int32_t kind, managed::Ref<Handler> handler) { AddTo(finishedHandlers, kind, handler); }
    void RemoveFinishedHandler(int32_t kind, managed::Ref<Handler> handler)
    {
        RemoveFrom(finishedHandlers, kind, handler);
    }
    void RaiseActivated(int32_t kind) { Call(activatedHandlers, kind); }
    void RaiseFinished(int32_t kind) { Call(finishedHandlers, kind); }
    void SetActive(int32_t kind, bool active);

    // The power-up object of kind (0 the rewind), or none.
    managed::Ref<VelmoEngine::Component> FindPowerUp(int32_t kind) const { (void)kind; return nullptr; }
    bool IsActive(int32_t kind) const { return activeKinds && activeKinds->Contains(kind); }
    bool IsUnlocked(int32_t kind) const { (void)kind; return false; }
    void Unlock(int32_t kind) { (void)kind; }
    void AddStock(int32_t kind, int32_t amount) { (void)kind, (void)amount; }
    // The level index that unlocks kind; -1 for none.
    int32_t GetUnlockLevel(int32_t kind) const { (void)kind; return -1; }
    // Newly unlocked kinds not yet announced, oldest first.
    bool HasNewKinds() const { return false; }
    // Takes the first of them; -1 when there is none.
    int32_t TakeFirstNewKind() { return -1; }
    managed::Ref<managed::String> GetPowerUpName(int32_t kind) const { (void)kind; return managed::String::FromUtf8(""); }
    managed::Ref<managed::String> GetPowerUpDescription(int32_t kind) const
    {
        (void)kind;
        return managed::String::FromUtf8("");
    }
    managed::Ref<VelmoEngine::GameObject> GetPowerUpIcon(int32_t kind) const { (void)kind; return nullptr; }

    managed::Ref<HandlerMap> activatedHandlers;
    managed::Ref<HandlerMap> finishedHandlers;
    managed::Ref<KindList> activeKinds;

private:
    static void AddTo(const managed::Ref<HandlerMap>& map, int32_t kind, const managed::Ref<Handler>& handler);
    static void RemoveFrom(const managed::Ref<HandlerMap>& map, int32_t kind, const managed::Ref<Handler>& handler);
    static void Call(const managed::Ref<HandlerMap>& map, int32_t kind);
};

} // namespace Game

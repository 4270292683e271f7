#pragma once
// The HUD's power-up drawer: open or closed, and an event when the player works it (the slot controllers then
// clear their selection).

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/Delegate.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>
#include <utility>

namespace Game {

class PowerUpDrawer : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", PowerUpDrawer, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, open, ScreenEvent)
    VELMO_EVENTS(ScreenEvent)
    VELMO_METHODS(IsOpen, SetOpen, RaiseScreenEvent)

public:
    using Handler = managed::Func<void()>;

    bool IsOpen() const { return open; }
    void SetOpen(bool isOpen) { open = isOpen; }
    void add_ScreenEvent(managed::Ref<Handler> handler) { ScreenEvent.Add(handler); }
    void remove_ScreenEvent(managed::Ref<Handler> handler) { ScreenEvent.Remove(handler); }
    void RaiseScreenEvent() { ScreenEvent.Raise(); }

    bool open = false;
    managed::EventField<void()> ScreenEvent;
};

} // namespace Game

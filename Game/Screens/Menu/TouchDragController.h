#pragma once
// Turns a screen object like a wheel as the player drags across the screen. Its dragging comes with the screens;
// here: the events its listeners hear and the switch the screens flip.

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/Delegate.h"
#include "Platform/Managed/MemberLists.h"

#include <utility>

namespace Game {

class TouchDragController : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", TouchDragController, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, DragStarted, Settled, active)
    VELMO_EVENTS(DragStarted, Settled)
    VELMO_METHODS(Activate, Deactivate)

public:
    using Handler = managed::Func<void()>;

    void Activate() { active = true; }
    void Deactivate() { active = false; }
    void add_DragStarted(managed::Ref<Handler> handler) { DragStarted.Add(handler); }
    void remove_DragStarted(managed::Ref<Handler> handler) { DragStarted.Remove(handler); }
    // Raised when the dragged object comes to rest: the drag is over.
    void add_Settled(managed::Ref<Handler> handler) { Settled.Add(handler); }
    void remove_Settled(managed::Ref<Handler> handler) { Settled.Remove(handler); }

    managed::EventField<void()> DragStarted;
    managed::EventField<void()> Settled;
    bool active = false;
};

} // namespace Game

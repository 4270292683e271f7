#pragma once
// A panel shown and hidden by its named clips: show, then idle once the show clip is over; hide, then off once
// the hide clip is over. Each call cancels the other's pending step.

#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/ScriptClass.h"

#include "Platform/Managed/Delegate.h"
#include "Platform/Managed/Enumerator.h"
#include "Platform/Managed/MemberLists.h"
#include "Platform/Managed/Object.h"

#include <cstdint>

namespace Game {

class AnimatedPanel : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", AnimatedPanel, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic, panel, animated)
    VELMO_METHODS(Start, Show, Hide, PlayIdle, HidePanel, IsShown, WaitThenInvoke)

public:
    using Action = managed::Func<void()>;

    void Start() { HidePanel(); }
    // With the show clip: pending steps cancelled, panel on, show clip, idle clip at its end.
    void Show();
    // With the hide clip: pending steps cancelled, hide clip, panel off at its end. Without it the panel stays.
    void Hide();
    void PlayIdle();
    void HidePanel();
    bool IsShown();
    managed::Ref<managed::IEnumerator> WaitThenInvoke(float seconds, managed::Ref<Action> action);

    managed::Ref<VelmoEngine::GameObject> panel;
    managed::Ref<VelmoEngine::GameObject> animated;
};

} // namespace Game

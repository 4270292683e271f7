#pragma once
// Reveals a group by fading each child from a common tint to its own material colour, and conceals it by fading
// back to the tint and switching the group off once the fades are over. One level reveals it at start for good.

#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Math/Color.h"
#include "ScriptApi/ScriptClass.h"

#include "Platform/Managed/Collections.h"
#include "Platform/Managed/Delegate.h"
#include "Platform/Managed/Enumerator.h"
#include "Platform/Managed/MemberLists.h"
#include "Platform/Managed/Object.h"

#include <cstdint>

namespace Game {

class TweenedWidget : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", TweenedWidget, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic, root, tint)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, ownColours, locked)
    VELMO_METHODS(Start, CollectColours, Reveal, Conceal, FinishConceal, IsShown, WaitThenInvoke, Show, Hide)

public:
    using Action = managed::Func<void()>;
    using ColourMap = managed::Dictionary<managed::Ref<VelmoEngine::GameObject>, VelmoEngine::Color>;

    TweenedWidget();

    // Colours collected and set to the tint; revealed and locked in the first named level, unlocked in the second.
    void Start();
    // Each direct child of root and its material colour (children without a material are left out).
    void CollectColours();
    // Unless locked: root on, each child fading to its own colour over 0.6 s.
    void Reveal();
    // Unless locked: each child fading to the tint over 0.6 s; root off 0.6 s later.
    void Conceal();
    // Every child's tweens stopped, root off.
    void FinishConceal();
    bool IsShown();
    managed::Ref<managed::IEnumerator> WaitThenInvoke(float seconds, managed::Ref<Action> action);

    // The names the screens called before the fades existed.
    void Show() { Reveal(); }
    void Hide() { Conceal(); }

    managed::Ref<VelmoEngine::GameObject> root;
    managed::Ref<ColourMap> ownColours;
    bool locked = false;
    VelmoEngine::Color tint{0.0f, 0.0f, 0.0f, 1.0f};
};

} // namespace Game

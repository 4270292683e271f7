#pragma once
// Four immediate-mode GUI buttons that play and stop two named tween events of a target object, for starting and
// stopping them by hand.

#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/ScriptClass.h"

namespace managed {
class Image;
}

namespace Game {

class TweenEventButtons : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", TweenEventButtons, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic, target)

public:
    TweenEventButtons() = default;

    // Each GUI event: the buttons one below the other, a click playing or stopping its event. A target without
    // the event raises the tween kit's error, which ends this GUI event's buttons.
    void OnGUI();

    managed::Ref<VelmoEngine::GameObject> target;
};

void DeclareTweenEventButtons(managed::Image& image);

} // namespace Game

#include "Game/Combat/Lives/LivesController.h"

#include "ScriptApi/Prelude.h"

namespace Game {

using namespace VelmoEngine::prelude;

void LivesController::Awake()
{
    if (IsNone(audioSource))
        audioSource = GetComponent<VelmoEngine::AudioSource>();
}

void LivesController::SetLives(int32_t value)
{
    if (value == lives)
        return;
    lives = value;
    LivesChanged.Raise();
}

void LivesController::AddLives(int32_t delta, bool showChange)
{
    idle = false;
    SetLives(lives + delta);
    if (showChange)
        ShowChange(delta);
}

} // namespace Game

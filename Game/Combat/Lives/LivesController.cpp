#include "Game/Combat/Lives/LivesController.h"

#include "Game/Core/GameStrings.h"

#include "ScriptApi/Prelude.h"

#include <string>

namespace Game {

using namespace VelmoEngine::prelude;

void LivesController::Awake()
{
    if (IsNone(audioSource))
        audioSource = GetComponent<VelmoEngine::AudioSource>();
}

void LivesController::PlayHurtReaction(int32_t reaction)
{
    if (IsNone(effectController))
        effectController = GetComponent<EffectController>();
    if (!IsNone(effectController))
    {
        const managed::Ref<managed::String> name =
            managed::String::FromUtf8(std::string(GameStrings::kLivesHurtEffectPrefix) + std::to_string(reaction));
        if (effectController->IsPlaying(name))
            return;
        effectController->Stop();
        effectController->Play(name);
    }
    idle = false;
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

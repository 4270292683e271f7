/*
 * Runs one power-up through a timed life, with `active` as the gate that most steps test first.
 * Activate starts a countdown whose end calls OnCountdownFinished; that path and Cancel both pass
 * through Deactivate, which undoes the music duck. OnEnable and OnDisable tie the object to the
 * game manager's events, and Awake has to fill in the timer and audio source before a start can
 * use them.
 */
#include "Game/Combat/PowerUps/BasePowerUp.h"

#include "Game/Board/RotatingTileManager.h"
#include "Game/Combat/PowerUps/PowerUpManager.h"
#include "Game/Core/SoundManager.h"
#include "Game/Level/GameManager.h"
#include "Game/Level/LevelsManager.h"
#include "Game/Screens/ScreenTexts.h"

#include <string>

namespace Game {

using managed::Ref;

// The scene's tile manager when it has one: a power-up's end never makes one.
static Ref<RotatingTileManager> PowerUpTiles()
{
    const Ref<VelmoEngine::GameObject> holder =
        VelmoEngine::GameObject::Find(managed::String::FromUtf8(std::string(ScreenTexts::kTileManagerObjectName)));
    return holder ? holder->GetComponent<RotatingTileManager>() : nullptr;
}

void BasePowerUp::Awake()
{
    durationTimer = GetComponent<CountdownTimer>();
    audioSource = GetComponent<VelmoEngine::AudioSource>();
}

void BasePowerUp::OnEnable()
{
    const Ref<GameManager> game = GameManager::get_Instance();
    // The flag keeps a repeated enable from adding the handlers twice. Without a game manager it
    // stays false, so OnDisable has nothing to undo.
    if (!game || listening)
        return;
    // Bound through the virtual steps, so each kind's own override answers.
    const Ref<BasePowerUp> self(this);
    game->add_Paused(Handler::Bind<&BasePowerUp::Pause>(self));
    game->add_Resumed(Handler::Bind<&BasePowerUp::Resume>(self));
    game->add_LevelCompleted(Handler::Bind<&BasePowerUp::Cancel>(self));
    game->add_LevelQuit(Handler::Bind<&BasePowerUp::Cancel>(self));
    listening = true;
}

void BasePowerUp::OnDisable()
{
    if (!listening)
        return;
    // Cleared before the manager is looked for, so a later enable subscribes again even if the
    // manager was gone by now.
    listening = false;
    if (!GameManager::get_Exists())
        return;
    if (const Ref<GameManager> game = GameManager::get_Instance())
    {
        const Ref<BasePowerUp> self(this);
        // These are newly bound handlers, so removal depends on delegates matching by target and
        // method, not by identity.
        game->remove_Paused(Handler::Bind<&BasePowerUp::Pause>(self));
        game->remove_Resumed(Handler::Bind<&BasePowerUp::Resume>(self));
        game->remove_LevelCompleted(Handler::Bind<&BasePowerUp::Cancel>(self));
        game->remove_LevelQuit(Handler::Bind<&BasePowerUp::Cancel>(self));
    }
}

void BasePowerUp::Activate()
{
    if (active)
        return;
    // Set before the event, so a listener sees the power-up active and a nested Activate returns
    // at once.
    active = true;
    Activated.Raise();
    if (LevelsManager::get_IsAvailable())
        if (const Ref<LevelsManager> levels = LevelsManager::get_Instance())
            levels->FadeMusicTo(musicDuckLevel, musicDuckTime);
    if (activationClip && audioSource)
        if (const Ref<SoundManager> sound = SoundManager::get_Instance())
            sound->Play(audioSource, activationClip);
    // Without a timer nothing here ends the power-up; it stays active until Cancel.
    if (durationTimer)
        durationTimer->StartCountdown(duration, Handler::Bind<&BasePowerUp::OnCountdownFinished>(Ref<BasePowerUp>(this)));
}

void BasePowerUp::Pause()
{
    // The timer's own state decides, so a second pause leaves the sound alone, and without a timer
    // the sound is not paused either.
    if (!active || !durationTimer || !durationTimer->get_IsRunning() || durationTimer->get_IsPaused())
        return;
    durationTimer->Pause();
    if (audioSource)
        if (const Ref<SoundManager> sound = SoundManager::get_Instance())
            sound->PauseSource(audioSource);
}

void BasePowerUp::Resume()
{
    if (!active || !durationTimer || !durationTimer->get_IsPaused())
        return;
    durationTimer->Resume();
    if (audioSource)
        if (const Ref<SoundManager> sound = SoundManager::get_Instance())
            sound->PlaySource(audioSource);
}

void BasePowerUp::OnCountdownFinished()
{
    if (!active)
        return;
    // Deactivated before the event, so a Finished listener may call Activate again straight away.
    Deactivate();
    Finished.Raise();
}

void BasePowerUp::Deactivate()
{
    if (const Ref<RotatingTileManager> tiles = PowerUpTiles())
        tiles->UnblockInput();
    if (LevelsManager::get_IsAvailable())
        if (const Ref<LevelsManager> levels = LevelsManager::get_Instance())
            levels->FadeMusicBack(musicDuckLevel, musicDuckTime);
    active = false;
}

void BasePowerUp::Cancel()
{
    // Read before Deactivate clears it; afterwards the manager would never be told.
    const bool wasActive = active;
    Deactivate();
    if (durationTimer && durationTimer->get_IsRunning())
        durationTimer->Stop();
    // No Finished here, so the manager's running flag is cleared directly.
    if (wasActive && PowerUpManager::get_IsAvailable())
        if (const Ref<PowerUpManager> powerUps = PowerUpManager::get_Instance())
            powerUps->OnAnyCancelled();
}

} // namespace Game

// The levels manager's music: menu, pre-wave and level music with the final wave's sting, the fades of pause,
// resume and overlay, and the echo and high-pass swell while the game is frozen.
#include "Game/Level/LevelsManager.h"

#include "Game/Board/RotatingTileManager.h"
#include "Game/Core/GameStrings.h"
#include "Game/Core/SoundManager.h"
#include "Game/Level/GameManager.h"
#include "Game/Level/LevelController.h"

#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Core/Time.h"
#include "ScriptApi/Math/Mathf.h"
#include "ScriptApi/Prelude.h"
#include "Tween/TableAccess.h"
#include "Tween/TweenNames.h"
#include "Tween/Tweener.h"

#include <algorithm>

namespace Game {
using namespace VelmoEngine::prelude;
using VelmoEngine::AudioClip;
using VelmoEngine::AudioSource;
using VelmoEngine::Mathf;
using VelmoEngine::Time;

namespace {

// The tile manager and the level controller as the music reads them; none answers as a level without them.
managed::Ref<RotatingTileManager> MusicTileManager()
{
    return RotatingTileManager::get_IsAvailable() ? RotatingTileManager::get_Instance() : nullptr;
}

bool MusicLastWaveStarted()
{
    const managed::Ref<LevelController> controller = LevelController::get_Instance();
    return controller && controller->IsLastWaveStarted();
}

// The sting's dip: down to this volume and back, each way over this time.
constexpr float kStingVolume = 0.2f;
constexpr float kStingFadeTime = 0.5f;
// The resumed pre-wave music ends this long after the first wave is due.
constexpr float kPreWaveTail = 1.5f;

// The method names the tweens call on the manager's object.
constexpr const char* kSetMusicVolume = "SetMusicVolume";
constexpr const char* kSetAmbienceVolume = "SetAmbienceVolume";

bool Playing(const Ref<AudioSource>& source)
{
    return source && source->get_isPlaying();
}

// The overlay's volume while the game-state manager reports the overlay open, else full volume.
float FadeVolume(float overlayVolume)
{
    const Ref<GameManager> game = GameManager::get_Instance();
    return game && game->IsOverlayOpen() ? overlayVolume : 1.0f;
}

bool OverlayOpen()
{
    const Ref<GameManager> game = GameManager::get_Instance();
    return game && game->IsOverlayOpen();
}

// Source 0 or 1; an error and none when the scene gave fewer than two.
Ref<AudioSource> MusicSource(const Ref<LevelsManager::SourceArray>& sources, int32_t index)
{
    if (!sources || sources->GetLength() < 2 || !(*sources)[index])
    {
        Debug::LogError(GameStrings::kMusicNoSources);
        return nullptr;
    }
    return (*sources)[index];
}

// The level's normal or final-wave clip, carried by the first tile of the active layout.
Ref<AudioClip> LevelClip(bool finalWave)
{
    const Ref<RotatingTile> tile = MusicTileManager() ? MusicTileManager()->GetTile(0) : nullptr;
    if (!tile)
    {
        Debug::LogError(GameStrings::kMusicNoTile);
        return nullptr;
    }
    return finalWave ? tile->finalWaveMusic : tile->levelMusic;
}

// One linear value tween on the manager's object from `from` to `to` over `time`, calling `step` with each value
// and `finish`, when given, at the end.
void Fade(const Ref<VelmoEngine::GameObject>& target, float from, float to, float time, const char* step,
          const char* finish)
{
    using namespace Tween::Params;
    Ref<managed::Hashtable> table = managed::New<managed::Hashtable>();
    Tween::Table::Write(table, kOrigin, from);
    Tween::Table::Write(table, kToward, to);
    Tween::Table::Write(table, kDuration, time);
    Tween::Table::Write(table, kEasing, Tween::Tweener::EaseType::Linear);
    Tween::Table::Set(table, kOnStep, Str(step));
    if (finish)
        Tween::Table::Set(table, kOnFinish, Str(finish));
    Tween::Tweener::ValueTo(target, table);
}

bool VolumeInRange(float volume)
{
    if (volume >= 0.0f && volume <= 1.0f)
        return true;
    Debug::LogError(GameStrings::kMusicVolumeRefused);
    return false;
}

} // namespace

// ---- Music ----

void LevelsManager::PlayMenuMusic()
{
    const Ref<AudioSource> level = MusicSource(musicSources, 0);
    const Ref<AudioSource> preWave = MusicSource(musicSources, 1);
    if (!level || !preWave)
        return;
    level->Stop();
    preWave->Stop();
    if (const managed::Ref<SoundManager> target = SoundManager::get_Instance())
        target->PlayClip(level, menuMusic, true);
}

void LevelsManager::StartPreWaveMusic()
{
    if (levelIndex == 0)
        return;
    const Ref<AudioSource> level = MusicSource(musicSources, 0);
    const Ref<AudioSource> preWave = MusicSource(musicSources, 1);
    if (!level || !preWave)
        return;
    level->Stop();
    preWave->set_clip(preWaveMusic);
    preWave->set_time(0.0f);
    preWave->Play();
}

void LevelsManager::StopPreWaveMusic()
{
    if (const Ref<AudioSource> preWave = MusicSource(musicSources, 1))
        preWave->Stop();
}

void LevelsManager::PausePreWaveMusic()
{
    const Ref<AudioSource> preWave = MusicSource(musicSources, 1);
    if (Playing(preWave))
        preWave->Pause();
}

// The music is placed so that it ends a moment after the first wave is due.
void LevelsManager::ResumePreWaveMusic()
{
    if (levelIndex == 0 || OverlayOpen())
        return;
    const Ref<AudioSource> preWave = MusicSource(musicSources, 1);
    if (!preWave || !preWaveMusic)
        return;
    if (preWave->get_clip() != preWaveMusic)
        preWave->set_clip(preWaveMusic);
    preWave->Play();
    const Ref<LevelController> controller = LevelController::get_Instance();
    const float untilWave = controller ? controller->TimeToNextWave() : 0.0f;
    preWave->set_time(std::max(0.0f, preWaveMusic->get_length() - untilWave - kPreWaveTail));
}

void LevelsManager::StartLevelMusic()
{
    levelRunning = true;
    rampTime = 0.0f;
    rampingUp = false;
    rampingDown = false;
    const Ref<AudioSource> level = MusicSource(musicSources, 0);
    if (!level)
        return;
    const Ref<AudioClip> clip = LevelClip(false);
    level->set_clip(clip);
    level->set_time(0.0f);
    if (clip)
        level->Play();
}

void LevelsManager::StopLevelMusic()
{
    if (const Ref<AudioSource> level = MusicSource(musicSources, 0))
    {
        level->set_volume(1.0f);
        level->Stop();
    }
}

// The sting plays once on source 1 while the level music dips, switches to the final-wave clip and comes back.
void LevelsManager::PlayFinalWaveSting()
{
    const Ref<AudioSource> preWave = MusicSource(musicSources, 1);
    if (!preWave)
        return;
    preWave->Stop();
    preWave->set_time(0.0f);
    preWave->set_clip(finalWaveSting);
    preWave->Play();
    if (finalWaveSting)
        GetTimer()->StartCountdown(finalWaveSting->get_length(),
                              CountdownTimer::Callback::Bind<&LevelsManager::StopSting>(Ref<LevelsManager>(this)));
    Fade(get_gameObject(), 1.0f, kStingVolume, kStingFadeTime, kSetMusicVolume, "SwitchToFinalWaveMusic");
}

void LevelsManager::StopSting()
{
    if (const Ref<AudioSource> preWave = MusicSource(musicSources, 1))
        preWave->Stop();
}

void LevelsManager::SwitchToFinalWaveMusic()
{
    const Ref<AudioSource> level = MusicSource(musicSources, 0);
    if (!level)
        return;
    level->Stop();
    const Ref<AudioClip> clip = LevelClip(true);
    level->set_clip(clip);
    if (clip)
        level->Play();
    Fade(get_gameObject(), kStingVolume, 1.0f, kStingFadeTime, kSetMusicVolume, nullptr);
}

// ---- Fades ----

void LevelsManager::FadeMusicOut(float v)
{
    Fade(get_gameObject(), v, 0.0f, musicFadeTime, kSetMusicVolume, "StopLevelMusic");
}

void LevelsManager::FadeMusicIn(float v)
{
    Fade(get_gameObject(), 0.0f, v, musicFadeTime, kSetMusicVolume, nullptr);
}

void LevelsManager::FadeMusicOutAndPause(float v)
{
    Fade(get_gameObject(), v, 0.0f, musicFadeTime, kSetMusicVolume, "PauseMusic");
}

void LevelsManager::FadeAmbienceOutAndStop(float v)
{
    Fade(get_gameObject(), v, 0.0f, musicFadeTime, kSetAmbienceVolume, "StopAmbience");
}

// The ambience a pause stopped plays again as it fades in.
void LevelsManager::FadeAmbienceIn(float v)
{
    if (ambienceStopped && ambienceSource)
    {
        ambienceSource->Play();
        ambienceStopped = false;
    }
    Fade(get_gameObject(), 0.0f, v, musicFadeTime, kSetAmbienceVolume, nullptr);
}

void LevelsManager::FadeMusicTo(float volume, float time)
{
    if (VolumeInRange(volume))
        Fade(get_gameObject(), 1.0f, volume, time, kSetMusicVolume, nullptr);
}

void LevelsManager::FadeAmbienceTo(float volume, float time)
{
    Fade(get_gameObject(), 1.0f, volume, time, kSetAmbienceVolume, nullptr);
}

void LevelsManager::FadeMusicBack(float volume, float time)
{
    if (VolumeInRange(volume))
        Fade(get_gameObject(), volume, 1.0f, time, kSetMusicVolume, nullptr);
}

void LevelsManager::FadeAmbienceBack(float volume, float time)
{
    Fade(get_gameObject(), volume, 1.0f, time, kSetAmbienceVolume, nullptr);
}

// The tweens' steps: quiet when a source is missing, as they run every frame.
void LevelsManager::SetMusicVolume(float volume)
{
    if (musicSources && musicSources->GetLength() > 0 && (*musicSources)[0])
        (*musicSources)[0]->set_volume(volume);
}

void LevelsManager::SetAmbienceVolume(float volume)
{
    if (ambienceSource)
        ambienceSource->set_volume(volume);
}

void LevelsManager::PauseMusic()
{
    if (const Ref<AudioSource> level = MusicSource(musicSources, 0))
        level->Pause();
}

void LevelsManager::StopAmbience()
{
    if (!ambienceSource)
        return;
    ambienceSource->Stop();
    ambienceStopped = true;
}

// ---- Freeze effect ----

namespace {

void ApplyRamp(const Ref<VelmoEngine::AudioEchoFilter>& echo, const Ref<VelmoEngine::AudioHighPassFilter>& highPass,
               float echoFraction, float highPassFraction)
{
    if (echo)
        echo->set_wetMix(echoFraction);
    if (highPass)
        highPass->set_cutoffFrequency(Mathf::Lerp(0.0f, LevelsManager::kCutoffMax, highPassFraction));
}

} // namespace

void LevelsManager::RampFilterUp()
{
    rampTime += Time::get_deltaTime();
    if (rampTime >= kEchoRampTime && rampTime >= kHighPassRampTime)
    {
        rampTime = std::max(kEchoRampTime, kHighPassRampTime);
        rampingUp = false;
    }
    ApplyRamp(echoFilter, highPassFilter, std::min(rampTime / kEchoRampTime, 1.0f),
              std::min(rampTime / kHighPassRampTime, 1.0f));
}

// On the way down an echo past its full mix (a longer high-pass ramp) holds at half.
void LevelsManager::RampFilterDown()
{
    rampTime -= Time::get_deltaTime();
    if (rampTime <= 0.0f)
    {
        rampTime = 0.0f;
        rampingDown = false;
    }
    float echoFraction = rampTime / kEchoRampTime;
    if (echoFraction > 1.0f)
        echoFraction = 0.5f;
    ApplyRamp(echoFilter, highPassFilter, echoFraction, std::min(rampTime / kHighPassRampTime, 1.0f));
}

void LevelsManager::Update()
{
    if (rampingUp && !rampingDown)
        RampFilterUp();
    if (rampingDown && !rampingUp)
        RampFilterDown();
}

// ---- Handlers ----

// A pause or resume sets the music anew: the fades still running end first, so that a pause's late end cannot
// pause the music of a quick resume.
void LevelsManager::OnPaused()
{
    const float v = FadeVolume(overlayVolume);
    Tween::Tweener::Stop(get_gameObject());
    PausePreWaveMusic();
    if (Playing(MusicSource(musicSources, 0)))
        FadeMusicOutAndPause(v);
    if (Playing(ambienceSource))
        FadeAmbienceOutAndStop(v);
}

void LevelsManager::OnResumed()
{
    const float v = FadeVolume(overlayVolume);
    Tween::Tweener::Stop(get_gameObject());
    if (!levelRunning)
    {
        // Before the waves the pause faded out the ambience too.
        ResumePreWaveMusic();
        FadeAmbienceIn(v);
        return;
    }
    if (const Ref<AudioSource> level = MusicSource(musicSources, 0))
    {
        const Ref<AudioClip> clip = LevelClip(MusicLastWaveStarted());
        if (level->get_clip() != clip)
            level->set_clip(clip);
        if (clip)
            level->Play();
    }
    FadeMusicIn(v);
    FadeAmbienceIn(v);
}

// Source 1 also plays the final wave's sting: only the pre-wave music is paused by a freeze.
void LevelsManager::OnFreezeStarted()
{
    const Ref<AudioSource> preWave = MusicSource(musicSources, 1);
    if (Playing(preWave) && preWave->get_clip() == preWaveMusic)
    {
        preWave->Pause();
        preWavePaused = true;
        return;
    }
    ApplyRamp(echoFilter, highPassFilter, 0.0f, 0.0f);
    rampingUp = true;
    rampingDown = false;
}

// The pre-wave music goes on from where the freeze stopped it.
void LevelsManager::OnFreezeEnded()
{
    if (!preWavePaused)
    {
        rampingUp = false;
        rampingDown = true;
        return;
    }
    preWavePaused = false;
    const Ref<AudioSource> preWave = MusicSource(musicSources, 1);
    if (!preWave)
        return;
    const float position = preWave->get_time();
    preWave->set_clip(preWaveMusic);
    preWave->Play();
    preWave->set_time(position);
}

void LevelsManager::OnOverlayOpened()
{
    PausePreWaveMusic();
    FadeMusicTo(overlayVolume, overlayFadeTime);
    FadeAmbienceTo(overlayVolume, overlayFadeTime);
}

void LevelsManager::OnOverlayClosed()
{
    if (!levelRunning)
        ResumePreWaveMusic();
    FadeMusicBack(overlayVolume, overlayFadeTime);
    FadeAmbienceBack(overlayVolume, overlayFadeTime);
}

} // namespace Game

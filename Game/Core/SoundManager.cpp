#include "Game/Core/SoundManager.h"

#include "Game/Core/GameStrings.h"

#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Device/PlayerPrefs.h"
#include "ScriptApi/Prelude.h"

#include <string>

namespace Game {

using namespace VelmoEngine::prelude;
namespace GS = GameStrings;

namespace {

std::string NameOf(const SoundManager::Holder& object)
{
    return IsSome(object) ? object->get_name()->ToUtf8() : std::string("null");
}

SoundManager::Source SourceOf(const SoundManager::Holder& object)
{
    return IsSome(object) ? object->GetComponent<VelmoEngine::AudioSource>() : nullptr;
}

} // namespace

void SoundManager::Awake()
{
    if (!isSoundOnLoaded)
        LoadSoundOn();
}

void SoundManager::LoadSoundOn()
{
    isSoundOn = VelmoEngine::PlayerPrefs::GetInt(Str(GS::kSoundOnKey), 1) == 1;
    isSoundOnLoaded = true;
}

void SoundManager::set_IsSoundOn(bool value)
{
    isSoundOn = value;
    isSoundOnLoaded = true;
    VelmoEngine::PlayerPrefs::SetInt(Str(GS::kSoundOnKey), value ? 1 : 0);
    VelmoEngine::PlayerPrefs::Save();
    if (value)
        SoundEnabled.Raise();
    else
        SoundDisabled.Raise();
}

void SoundManager::PlayOneShotDefault(Clip clip)
{
    if (IsSome(audioSource))
        PlayOneShot(audioSource, std::move(clip));
}

void SoundManager::PlayOneShot(Source source, Clip clip)
{
    if (!get_IsSoundOn())
        return;
    if (IsNone(source))
    {
        VelmoEngine::Debug::LogError(Str(GS::kSoundOneShotNoSource));
        return;
    }
    source->PlayOneShot(std::move(clip));
}

void SoundManager::PlayOneShotOnObject(Holder object, Clip clip)
{
    if (!get_IsSoundOn())
        return;
    const Source source = SourceOf(object);
    if (IsNone(source))
    {
        VelmoEngine::Debug::LogWarning(
            Str(std::string(GS::kSoundOneShotNoSourceHead) + NameOf(object) + std::string(GS::kSoundOneShotNoSourceTail)));
        return;
    }
    source->PlayOneShot(std::move(clip));
}

void SoundManager::PlayClip(Source source, Clip clip, bool restart)
{
    if (!get_IsSoundOn())
        return;
    StartClip(source, std::move(clip), restart);
}

void SoundManager::StartClip(const Source& source, Clip clip, bool restart)
{
    if (IsNone(source))
    {
        VelmoEngine::Debug::LogError(Str(GS::kSoundPlayClipNoSource));
        return;
    }
    if (source->get_isPlaying() && !restart)
        return;
    source->set_clip(std::move(clip));
    source->Play();
}

void SoundManager::PlayClipOnObject(Holder object, Clip clip, bool restart)
{
    if (!get_IsSoundOn())
        return;
    const Source source = SourceOf(object);
    if (IsNone(source))
    {
        VelmoEngine::Debug::LogError(Str(std::string(GS::kSoundClipNoSource) + NameOf(object)));
        return;
    }
    StartClip(source, std::move(clip), restart);
}

void SoundManager::PlaySource(Source source)
{
    if (!get_IsSoundOn())
        return;
    if (IsNone(source))
        VelmoEngine::Debug::Log(Str(GS::kSoundPlayNoSource));
    else
        source->Play();
}

void SoundManager::PauseSource(Source source)
{
    if (!get_IsSoundOn())
        return;
    if (IsNone(source))
        VelmoEngine::Debug::Log(Str(GS::kSoundPauseNoSource));
    else
        source->Pause();
}

void SoundManager::StopSource(Source source)
{
    if (!get_IsSoundOn())
        return;
    if (IsNone(source))
        VelmoEngine::Debug::LogError(Str(GS::kSoundStopNoSource));
    else
        source->Stop();
}

} // namespace Game

#include "Game/Core/SoundManager.h"

#include "Game/Core/GameStrings.h"

#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Prelude.h"

#include <string>

namespace Game {

using namespace VelmoEngine::prelude;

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
        VelmoEngine::Debug::Log(std::string(GameStrings::kSoundOneShotNoSource));
    else
        source->PlayOneShot(std::move(clip));
}

void SoundManager::PlayOneShotOnObject(Holder object, Clip clip)
{
    if (!get_IsSoundOn())
        return;
    Source source = SourceOf(object);
    if (IsNone(source))
    {
        VelmoEngine::Debug::LogWarning(std::string(GameStrings::kSoundOneShotNoSourceHead) + NameOf(object) +
                                       std::string(GameStrings::kSoundOneShotNoSourceTail));
        return;
    }
    source->PlayOneShot(std::move(clip));
}

void SoundManager::PlayClip(Source source, Clip clip, bool restart)
{
    if (!get_IsSoundOn())
        return;
    if (IsNone(source))
    {
        VelmoEngine::Debug::Log(std::string(GameStrings::kSoundPlayClipNoSource));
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
    Source source = SourceOf(object);
    if (IsNone(source))
    {
        VelmoEngine::Debug::LogError(std::string(GameStrings::kSoundClipNoSource) + NameOf(object));
        return;
    }
    PlayClip(std::move(source), std::move(clip), restart);
}

void SoundManager::PlaySource(Source source)
{
    if (!get_IsSoundOn())
        return;
    if (IsNone(source))
        VelmoEngine::Debug::Log(std::string(GameStrings::kSoundPlayNoSource));
    else
        source->Play();
}

void SoundManager::PauseSource(Source source)
{
    if (!get_IsSoundOn())
        return;
    if (IsNone(source))
        VelmoEngine::Debug::Log(std::string(GameStrings::kSoundPauseNoSource));
    else
        source->Pause();
}

void SoundManager::StopSource(Source source)
{
    if (!get_IsSoundOn())
        return;
    if (IsNone(source))
        VelmoEngine::Debug::Log(std::string(GameStrings::kSoundStopNoSource));
    else
        source->Stop();
}

} // namespace Game

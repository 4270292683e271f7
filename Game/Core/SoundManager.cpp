/*
 * Passes sound requests on to audio sources. A request normally meets the switch first and the
 * source check second, so with sound off a missing source goes unreported. The object variants
 * find the source through SourceOf, and both clip paths end in StartClip.
 */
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

// Null stands for a missing object as well as a missing component, so callers need a single check;
// NameOf then tells the two apart in the log.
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
    // Only a stored 1 means on; 0 or another number reads as off.
    isSoundOn = VelmoEngine::PlayerPrefs::GetInt(Str(GS::kSoundOnKey), 1) == 1;
    isSoundOnLoaded = true;
}

void SoundManager::set_IsSoundOn(bool value)
{
    // The flags and the preference are settled before the events are raised, so a handler that
    // asks for IsSoundOn gets the new value. Marking it loaded keeps a later Awake or first read
    // from fetching the preference again.
    isSoundOn = value;
    isSoundOnLoaded = true;
    VelmoEngine::PlayerPrefs::SetInt(Str(GS::kSoundOnKey), value ? 1 : 0);
    VelmoEngine::PlayerPrefs::Save();
    if (value)
        SoundEnabled.Raise();
    else
        SoundDisabled.Raise();
}

void SoundManager::PlayOneShotDefault(const Clip& clip)
{
    // Tested here so that a manager without a source stays silent; PlayOneShot would log an error.
    if (IsSome(audioSource))
        PlayOneShot(audioSource, clip);
}

void SoundManager::PlayOneShot(const Source& source, const Clip& clip)
{
    if (!get_IsSoundOn())
        return;
    if (IsNone(source))
    {
        VelmoEngine::Debug::LogError(Str(GS::kSoundOneShotNoSource));
        return;
    }
    source->PlayOneShot(clip);
}

void SoundManager::PlayOneShotOnObject(const Holder& object, const Clip& clip)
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
    source->PlayOneShot(clip);
}

void SoundManager::PlayClip(const Source& source, const Clip& clip, bool restart)
{
    if (!get_IsSoundOn())
        return;
    StartClip(source, clip, restart);
}

void SoundManager::StartClip(const Source& source, const Clip& clip, bool restart)
{
    if (IsNone(source))
    {
        VelmoEngine::Debug::LogError(Str(GS::kSoundPlayClipNoSource));
        return;
    }
    // Leaves before set_clip, so a playing source keeps its current clip and the requested one is
    // dropped, not queued.
    if (source->get_isPlaying() && !restart)
        return;
    source->set_clip(clip);
    source->Play();
}

void SoundManager::PlayClipOnObject(const Holder& object, const Clip& clip, bool restart)
{
    if (!get_IsSoundOn())
        return;
    const Source source = SourceOf(object);
    if (IsNone(source))
    {
        VelmoEngine::Debug::LogError(Str(std::string(GS::kSoundClipNoSource) + NameOf(object)));
        return;
    }
    // Calls StartClip, not PlayClip, because the switch and the source were checked above.
    StartClip(source, clip, restart);
}

void SoundManager::PlaySource(const Source& source)
{
    if (!get_IsSoundOn())
        return;
    if (IsNone(source))
        VelmoEngine::Debug::Log(Str(GS::kSoundPlayNoSource));
    else
        source->Play();
}

void SoundManager::PauseSource(const Source& source)
{
    if (!get_IsSoundOn())
        return;
    if (IsNone(source))
        VelmoEngine::Debug::Log(Str(GS::kSoundPauseNoSource));
    else
        source->Pause();
}

void SoundManager::StopSource(const Source& source)
{
    if (!get_IsSoundOn())
        return;
    if (IsNone(source))
        VelmoEngine::Debug::LogError(Str(GS::kSoundStopNoSource));
    else
        source->Stop();
}

} // namespace Game

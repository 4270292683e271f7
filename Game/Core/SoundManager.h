#pragma once
// The game's sound-effect service, one per scene: every sound the game's scripts start goes through it, so a
// switched-off sound plays nothing. Sound is on (the player's switch and its events come with the settings).

#include "Game/Core/Singleton.h"

#include "ScriptApi/Audio/AudioClip.h"
#include "ScriptApi/Audio/AudioSource.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/ScriptClass.h"

#include "Platform/Managed/MemberLists.h"

namespace Game {

class SoundManager : public Singleton<SoundManager>
{
    VELMO_SCRIPT("Game", SoundManager, Singleton<SoundManager>)
    VELMO_FIELDS(managed::kFieldPublic, audioSource)
    VELMO_GETTERS(IsSoundOn)
    VELMO_METHODS(PlayOneShotDefault, PlayOneShot, PlayOneShotOnObject, Play, PlayClip, PlaySource, PauseSource,
                  StopSource)
    VELMO_OVERLOADS(PlayClipOnObject, void(managed::Ref<VelmoEngine::GameObject>, managed::Ref<VelmoEngine::AudioClip>),
                    void(managed::Ref<VelmoEngine::GameObject>, managed::Ref<VelmoEngine::AudioClip>, bool))

public:
    using Source = managed::Ref<VelmoEngine::AudioSource>;
    using Clip = managed::Ref<VelmoEngine::AudioClip>;
    using Holder = managed::Ref<VelmoEngine::GameObject>;

    bool get_IsSoundOn() const { return true; }

    // Once on the manager's own source; nothing when it has none.
    void PlayOneShotDefault(Clip clip);
    // A missing source (none given, or destroyed) plays nothing and writes an informational line, here and in
    // every member below that takes one.
    void PlayOneShot(Source source, Clip clip);
    // Once on the object's audio source; a warning when it has none.
    void PlayOneShotOnObject(Holder object, Clip clip);
    void Play(Source source, Clip clip) { PlayClip(std::move(source), std::move(clip), false); }
    // Sets the clip and plays it, unless the source plays already and restart is false.
    void PlayClip(Source source, Clip clip, bool restart);
    // PlayClip on the object's audio source; an error when it has none.
    void PlayClipOnObject(Holder object, Clip clip) { PlayClipOnObject(std::move(object), std::move(clip), false); }
    void PlayClipOnObject(Holder object, Clip clip, bool restart);
    void PlaySource(Source source);
    void PauseSource(Source source);
    void StopSource(Source source);

    Source audioSource;
};

} // namespace Game

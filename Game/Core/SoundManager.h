#pragma once
// The game's sound-effect service, one per scene: every sound the game's scripts start goes through it, so with
// the player's switch off nothing new plays. The switch is kept in the preferences (GameStrings::kSoundOnKey),
// read once (at wake-up or first use) and then held in isSoundOn; every play member tests that cached flag once,
// so a refused call costs a branch and no preference read.
//
// Switching off stops nothing already playing, and with sound off PauseSource and StopSource do nothing either: a
// looping source keeps playing. Game code that must silence a source calls the source itself.

#include "Game/Core/Singleton.h"

#include "ScriptApi/Audio/AudioClip.h"
#include "ScriptApi/Audio/AudioSource.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/ScriptClass.h"

#include "Platform/Managed/Delegate.h"
#include "Platform/Managed/MemberLists.h"

#include <utility>

namespace Game {

class SoundManager : public Singleton<SoundManager>
{
    VELMO_SCRIPT("Game", SoundManager, Singleton<SoundManager>)
    VELMO_FIELDS(managed::kFieldPublic, audioSource)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, SoundEnabled, SoundDisabled)
    VELMO_FIELDS(0, isSoundOn, isSoundOnLoaded)
    VELMO_EVENTS(SoundEnabled, SoundDisabled)
    VELMO_PROPERTIES(IsSoundOn)
    VELMO_METHODS(Awake, PlayOneShotDefault, PlayOneShot, PlayOneShotOnObject, Play, PlayClip, PlaySource,
                  PauseSource, StopSource)
    VELMO_OVERLOADS(PlayClipOnObject,
                    void(const managed::Ref<VelmoEngine::GameObject>&, const managed::Ref<VelmoEngine::AudioClip>&),
                    void(const managed::Ref<VelmoEngine::GameObject>&, const managed::Ref<VelmoEngine::AudioClip>&, bool))

public:
    using Source = managed::Ref<VelmoEngine::AudioSource>;
    using Clip = managed::Ref<VelmoEngine::AudioClip>;
    using Holder = managed::Ref<VelmoEngine::GameObject>;
    using SoundStateHandler = managed::Func<void()>;

    // Reads the switch, unless a first use read it already.
    void Awake();

    // The switch; the first use reads the preference (absent counts as on).
    bool get_IsSoundOn()
    {
        if (!isSoundOnLoaded)
            LoadSoundOn();
        return isSoundOn;
    }
    // Stores, writes and saves at once, then raises SoundEnabled or SoundDisabled, even when the value is the
    // one held already (a settings screen refreshing its button relies on that).
    void set_IsSoundOn(bool value);

    void add_SoundEnabled(managed::Ref<SoundStateHandler> handler) { SoundEnabled.Add(std::move(handler)); }
    void remove_SoundEnabled(managed::Ref<SoundStateHandler> handler) { SoundEnabled.Remove(std::move(handler)); }
    void add_SoundDisabled(managed::Ref<SoundStateHandler> handler) { SoundDisabled.Add(std::move(handler)); }
    void remove_SoundDisabled(managed::Ref<SoundStateHandler> handler) { SoundDisabled.Remove(std::move(handler)); }

    // Once on the manager's own source; nothing, silently, when it has none.
    void PlayOneShotDefault(const Clip& clip);
    // Once on the source. PlayOneShot, Play, PlayClip and StopSource need a source: given none (or a destroyed
    // one) they do nothing and log an error.
    void PlayOneShot(const Source& source, const Clip& clip);
    // Once on the object's audio source; a warning when it has none.
    void PlayOneShotOnObject(const Holder& object, const Clip& clip);
    void Play(const Source& source, const Clip& clip) { PlayClip(source, clip, false); }
    // Sets the clip and plays it from the start, unless the source plays already and restart is false.
    void PlayClip(const Source& source, const Clip& clip, bool restart);
    // PlayClip on the object's audio source; an error when it has none.
    void PlayClipOnObject(const Holder& object, const Clip& clip) { PlayClipOnObject(object, clip, false); }
    void PlayClipOnObject(const Holder& object, const Clip& clip, bool restart);
    // The source as it is set up; no source gives an informational line.
    void PlaySource(const Source& source);
    // No source gives an informational line.
    void PauseSource(const Source& source);
    void StopSource(const Source& source);

    Source audioSource;
    managed::EventField<void()> SoundEnabled;
    managed::EventField<void()> SoundDisabled;
    // On from construction until the preference is read.
    bool isSoundOn = true;
    bool isSoundOnLoaded = false;

private:
    void LoadSoundOn();
    // PlayClip past the switch test.
    static void StartClip(const Source& source, const Clip& clip, bool restart);
};

} // namespace Game

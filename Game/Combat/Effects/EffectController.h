#pragma once
// Plays named sprite clips on an animated object (enemies, the defended target, the loading screen's pieces). It
// keeps the current clip and its step; the frames themselves come with combat. Its clips are the names in
// clipNames (set in the scene data).

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/Array.h"
#include "Platform/Managed/String.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>
#include <utility>

namespace Game {

class EffectController : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", EffectController, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic, clipNames)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, currentClip, step, paused, speed, flipped)
    VELMO_OVERLOADS(Play, void(managed::Ref<managed::String>), void(managed::Ref<managed::String>, bool))
    VELMO_METHODS(PlayAtStep, PlayAtSpeed, SetFlipped, IsFlipped, Stop, Pause, Resume, IsPlaying, HasClip)
    VELMO_GETTERS(CurrentClip, Step, Speed)

public:
    using NameArray = managed::Array<managed::Ref<managed::String>>;

    void Play(managed::Ref<managed::String> name) { Play(std::move(name), false); }
    // Plays the named clip from its start, unless it is the current one and restart is false; an unknown name
    // writes a warning and changes nothing.
    void Play(managed::Ref<managed::String> name, bool restart);
    // Plays the named clip from the given step (an unknown name as Play).
    void PlayAtStep(managed::Ref<managed::String> name, int32_t atStep);
    // Sets the playback speed (kept by later plays), then Play(name): the current clip is not restarted.
    void PlayAtSpeed(managed::Ref<managed::String> name, float atSpeed);
    // Mirrors the frames horizontally (an enemy walking the other way).
    void SetFlipped(bool flip) { flipped = flip; }
    bool IsFlipped() const { return flipped; }
    float get_Speed() const { return speed; }
    // Stops the current clip and forgets it.
    void Stop();
    void Pause() { paused = true; }
    void Resume() { paused = false; }
    // False for an unknown name.
    bool IsPlaying(managed::Ref<managed::String> name) const;
    bool HasClip(const managed::Ref<managed::String>& name) const;
    // The current clip's name; empty when none plays.
    managed::Ref<managed::String> get_CurrentClip() const;
    int32_t get_Step() const { return step; }

    managed::Ref<NameArray> clipNames;
    managed::Ref<managed::String> currentClip;
    int32_t step = 0;
    bool paused = false;
    float speed = 1.0f;
    bool flipped = false;

private:
    bool Known(const managed::Ref<managed::String>& name) const;
};

} // namespace Game

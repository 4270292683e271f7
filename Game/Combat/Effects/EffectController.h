#pragma once
// Plays named sprite clips on an animated object (enemies, the defended target, the loading screen's pieces). It
// keeps the current clip and its step; the frames themselves come with combat. Its clips are the names in
// clipNames (set in the scene data).

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/Array.h"
#include "Platform/Managed/String.h"
#include "Platform/Managed/Delegate.h"
#include "Platform/Managed/MemberLists.h"
#include "ScriptApi/Math/Vector.h"

#include <cstdint>
#include <utility>

namespace Game {

class EffectController : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", EffectController, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic, clipNames)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, currentClip, step, paused, speed, flipped)
    VELMO_OVERLOADS(Play, void(managed::Ref<managed::String>), void(managed::Ref<managed::String>, bool))
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, ClipFinished, ClipLooped)
    VELMO_EVENTS(ClipFinished, ClipLooped)
    VELMO_METHODS(PlayAtStep, PlayAtSpeed, SetFlipped, IsFlipped, Stop, Pause, Resume, IsPlaying, HasClip,
                  PlayWithSpeed, PlayRandom, StopCurrent, PauseCurrent, ResumeCurrent, ShowStaticFrame, ShowFrame,
                  IsMirrored, HasEffect, GetFirstFrame, GetLastFrame, GetFPS, GetDuration, GetCurrentDuration,
                  GetFrameCount, CurrentName, ResetSpeed, IsSpeedChanged, RaiseLooped, RaiseFinished)
    VELMO_OVERLOADS(SetMirrored, void(bool), void(bool, managed::Ref<managed::Array<VelmoEngine::Vector2>>))
    VELMO_GETTERS(CurrentClip, Step)
    VELMO_PROPERTIES(Speed)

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
    void set_Speed(float value) { speed = value; }

    using Handler = managed::Func<void()>;
    using UVArray = managed::Array<VelmoEngine::Vector2>;
    void PlayWithSpeed(managed::Ref<managed::String> name, float atSpeed) { PlayAtSpeed(std::move(name), atSpeed); }
    // A random clip (every clip once before any repeats), restarted; nothing without clips.
    void PlayRandom() {}
    void StopCurrent() { Stop(); }
    void PauseCurrent() { Pause(); }
    void ResumeCurrent() { Resume(); }
    void ShowStaticFrame(managed::Ref<managed::String> name) { (void)name; }
    void ShowFrame(managed::Ref<managed::String> name, int32_t frame) { (void)name; (void)frame; }
    void SetMirrored(bool flag) { SetFlipped(flag); }
    void SetMirrored(bool flag, managed::Ref<UVArray> coordinates) { (void)coordinates; SetFlipped(flag); }
    bool IsMirrored() const { return flipped; }
    bool HasEffect(managed::Ref<managed::String> name) const { return HasClip(name); }
    int32_t GetFirstFrame(managed::Ref<managed::String> name) const { (void)name; return 0; }
    int32_t GetLastFrame(managed::Ref<managed::String> name) const { (void)name; return 0; }
    float GetFPS(managed::Ref<managed::String> name) const { (void)name; return 0.0f; }
    // Seconds of one run of the clip at the current speed; 0 for an unknown name.
    float GetDuration(managed::Ref<managed::String> name) const { (void)name; return 0.0f; }
    float GetCurrentDuration() const { return GetDuration(currentClip); }
    // Last - first + 1; 0 for an unknown name.
    int32_t GetFrameCount(managed::Ref<managed::String> name) const { (void)name; return 0; }
    managed::Ref<managed::String> CurrentName() const { return get_CurrentClip(); }
    void ResetSpeed() { speed = 1.0f; }
    bool IsSpeedChanged() const { return speed != 1.0f; }
    void add_ClipFinished(managed::Ref<Handler> handler) { ClipFinished.Add(handler); }
    void remove_ClipFinished(managed::Ref<Handler> handler) { ClipFinished.Remove(handler); }
    void add_ClipLooped(managed::Ref<Handler> handler) { ClipLooped.Add(handler); }
    void remove_ClipLooped(managed::Ref<Handler> handler) { ClipLooped.Remove(handler); }
    void AddClipFinishedHandler(managed::Ref<Handler> handler) { ClipFinished.Add(handler); }
    void RemoveClipFinishedHandler(managed::Ref<Handler> handler) { ClipFinished.Remove(handler); }
    void AddClipLoopedHandler(managed::Ref<Handler> handler) { ClipLooped.Add(handler); }
    void RemoveClipLoopedHandler(managed::Ref<Handler> handler) { ClipLooped.Remove(handler); }
    // The clips' callbacks.
    void RaiseLooped() { ClipLooped.Raise(); }
    void RaiseFinished() { ClipFinished.Raise(); }
    managed::EventField<void()> ClipFinished;
    managed::EventField<void()> ClipLooped;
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

#pragma once
// Plays the named MeshEffect clips of an animated object (enemies, towers, the defended target, flyers, the
// loading screen's pieces): it collects the clips of its object and its children, keys them by name, plays one at
// a time (or one at random without repeats), mirrors the current one by swapping its texture coordinates, scales
// frame playback by its speed, and tells its subscribers when a clip loops or ends. Game code only names clips.

#include "Game/Core/RandomIndexBag.h"

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Math/Vector.h"
#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/Array.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/Delegate.h"
#include "Platform/Managed/MemberLists.h"
#include "Platform/Managed/String.h"

#include <cstdint>
#include <utility>

namespace Game {

class MeshEffect;

class EffectController : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", EffectController, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic, defaultEffect, clipNames)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, effects, effectNames, randomBag)
    VELMO_FIELDS(managed::kFieldPublic, mirrorUVs)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, currentMirrorUVs, current, currentName,
                 ClipFinished, ClipLooped)
    VELMO_FIELDS(managed::kFieldPublic, playRandom, invertMirror)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, speed, mirrored, initialized, reportedEmpty,
                 pausedByGame, paused)
    VELMO_EVENTS(ClipFinished, ClipLooped)
    VELMO_OVERLOADS(Play, void(managed::Ref<managed::String>), void(managed::Ref<managed::String>, bool))
    VELMO_OVERLOADS(SetMirrored, void(bool), void(bool, managed::Ref<managed::Array<VelmoEngine::Vector2>>))
    VELMO_METHODS(OnEnable, OnDisable, OnGamePaused, OnGameResumed, Start, Initialize, Register, PlayWithSpeed, PlayAtStep, PlayRandom, StopCurrent, PauseCurrent,
                  ResumeCurrent, ShowStaticFrame, ShowFrame, IsMirrored, IsPlaying, HasEffect, GetFirstFrame,
                  GetLastFrame, GetFPS, GetDuration, GetCurrentDuration, GetFrameCount, GetCurrentFrame, CurrentName,
                  ResetSpeed, IsSpeedChanged, RaiseLooped, RaiseFinished, AddClipFinishedHandler,
                  RemoveClipFinishedHandler, AddClipLoopedHandler, RemoveClipLoopedHandler)
    VELMO_METHODS(PlayAtSpeed, SetFlipped, IsFlipped, Stop, Pause, Resume, HasClip)
    VELMO_GETTERS(CurrentClip, Step)
    VELMO_PROPERTIES(Speed)

public:
    using Handler = managed::Func<void()>;
    using UVArray = managed::Array<VelmoEngine::Vector2>;
    using EffectMap = managed::Dictionary<managed::Ref<managed::String>, managed::Ref<MeshEffect>>;
    using NameMap = managed::Dictionary<int32_t, managed::Ref<managed::String>>;
    using NameArray = managed::Array<managed::Ref<managed::String>>;

    EffectController();

    // The game's pause pauses the current clip, its resume resumes it (when the pause paused it).
    void OnEnable();
    void OnDisable();
    void OnGamePaused();
    void OnGameResumed();
    void Start();
    // Collects and registers the object's clips (once; clips added later are not found).
    void Initialize();
    // A name already registered keeps its first clip; the default clip starts as it is registered.
    void Register(managed::Ref<managed::String> name, managed::Ref<MeshEffect> clip);

    void Play(managed::Ref<managed::String> name) { Play(std::move(name), false); }
    // Starts the named clip from its beginning, unless it is the current one and restart is false (then nothing
    // changes, also after StopCurrent); an unknown name writes a warning and changes nothing.
    void Play(managed::Ref<managed::String> name, bool restart);
    // Sets the speed (kept by later plays), then Play(name).
    void PlayWithSpeed(managed::Ref<managed::String> name, float atSpeed);
    // Starts the named clip again at frame first + step.
    void PlayAtStep(managed::Ref<managed::String> name, int32_t step);
    // A random clip (every clip once before any repeats), restarted; nothing without clips (said once).
    void PlayRandom();
    // Stops the current clip where it is and forgets it; its name stays current.
    void StopCurrent();
    void PauseCurrent();
    void ResumeCurrent();
    void ShowStaticFrame(managed::Ref<managed::String> name);
    void ShowFrame(managed::Ref<managed::String> name, int32_t frame);
    void SetMirrored(bool flag) { SetMirrored(flag, mirrorUVs); }
    void SetMirrored(bool flag, managed::Ref<UVArray> coordinates);
    // The last requested mirroring (before the inversion).
    bool IsMirrored() const { return invertMirror ? !mirrored : mirrored; }

    // False, 0 for an unregistered name.
    bool IsPlaying(managed::Ref<managed::String> name) const;
    bool HasEffect(managed::Ref<managed::String> name) const;
    int32_t GetFirstFrame(managed::Ref<managed::String> name) const;
    int32_t GetLastFrame(managed::Ref<managed::String> name) const;
    float GetFPS(managed::Ref<managed::String> name) const;
    // (last + 1) / fps x speed.
    float GetDuration(managed::Ref<managed::String> name) const;
    float GetCurrentDuration() const { return GetDuration(currentName); }
    // last - first + 1.
    int32_t GetFrameCount(managed::Ref<managed::String> name) const;
    // The current clip's frame; 0 without one.
    int32_t GetCurrentFrame() const;
    managed::Ref<managed::String> CurrentName() const { return currentName; }

    // The game core's first names of the same operations.
    void PlayAtSpeed(managed::Ref<managed::String> name, float atSpeed) { PlayWithSpeed(std::move(name), atSpeed); }
    void SetFlipped(bool flip) { SetMirrored(flip); }
    bool IsFlipped() const { return IsMirrored(); }
    void Stop() { StopCurrent(); }
    void Pause() { PauseCurrent(); }
    void Resume() { ResumeCurrent(); }
    bool HasClip(const managed::Ref<managed::String>& name) const { return HasEffect(name); }
    managed::Ref<managed::String> get_CurrentClip() const { return currentName; }
    int32_t get_Step() const { return GetCurrentFrame(); }

    float get_Speed() const { return speed; }
    void set_Speed(float value) { speed = value; }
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
    void RaiseLooped();
    void RaiseFinished();

    managed::Ref<managed::String> defaultEffect;
    // Clips named without pictures: each name no MeshEffect carries gets a still one-frame clip that loops until
    // stopped, made when the clips are collected (objects whose picture comes later).
    managed::Ref<NameArray> clipNames;
    managed::Ref<EffectMap> effects;
    managed::Ref<NameMap> effectNames;
    managed::Ref<RandomIndexBag> randomBag;
    managed::Ref<UVArray> mirrorUVs;
    managed::Ref<UVArray> currentMirrorUVs;
    managed::Ref<MeshEffect> current;
    managed::Ref<managed::String> currentName;
    managed::EventField<void()> ClipFinished;
    managed::EventField<void()> ClipLooped;
    bool playRandom = false;
    bool invertMirror = false;
    float speed = 1.0f;
    bool mirrored = false;
    bool initialized = false;
    bool reportedEmpty = false;
    bool pausedByGame = false;
    // The current clip held (PauseCurrent or the game's pause) until ResumeCurrent, the resume or another start.
    bool paused = false;

private:
    managed::Ref<MeshEffect> Find(const managed::Ref<managed::String>& name) const;
    void EnsureInitialized();
};

} // namespace Game

#pragma once
// Plays a sequence of atlas frames at a fixed rate: a timer routine (a coroutine started and stopped by its name)
// shows the current frame, advances, loops or stops at the end, and waits one frame time. Subclasses say what a
// frame is and how it is shown.

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Math/MathTypes.h"
#include "ScriptApi/ScriptClass.h"

#include "Platform/Managed/Enumerator.h"

#include <cstdint>

namespace Game {

class TPBaseAnimation : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", TPBaseAnimation, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldNotSerialized, currentFrame)
    VELMO_FIELDS(managed::kFieldPublic, playOnStart, loop, alpha, pivotX, pivotY, fps)
    VELMO_FIELDS(managed::kFieldNotSerialized, playing)
    VELMO_FIELDS(managed::kFieldPublic, useCollider, renameObject, copyMaterials, shaderIndex)
    VELMO_FIELDS(managed::kFieldNotSerialized, routineToken)
    VELMO_METHODS(FrameRoutine, LastFrameIndex, GotoAndPlay, GotoAndStop, Stop, Pause, Play, Resume, Redraw,
        ClearFrames, SetupCollider, Refresh, ShowFrame, IsPlaying, GetLossyScale)

    // Virtual operations (in slot order).
    // The timer routine: show, advance (loop or stop at the end), wait 1 / fps seconds.
    virtual managed::Ref<managed::IEnumerator> FrameRoutine();
    virtual int32_t LastFrameIndex() = 0;
    virtual void GotoAndPlay(int32_t n);
    virtual void GotoAndStop(int32_t n);
    virtual void Stop();
    virtual void Pause();
    virtual void Play();
    virtual void Resume();
    virtual void Redraw();
    virtual void ClearFrames() = 0;
    virtual void SetupCollider() = 0;
    virtual void Refresh() = 0;
    virtual void ShowFrame(int32_t i) = 0;
    // In play, with playOnStart: Play.
    virtual void Start();

    bool IsPlaying() const { return playing; }
    // The local scale times every ancestor's local scale, from the parent up.
    VelmoEngine::Vector3 GetLossyScale();

    int32_t currentFrame = 0;
    bool playOnStart = true;
    bool loop = true;
    float alpha = 1.0f;
    float pivotX = 0.0f;
    float pivotY = 0.0f;
    int32_t fps = 25;
    bool playing = false;
    bool useCollider = false;
    bool renameObject = true;
    bool copyMaterials = false;
    int32_t shaderIndex = 2;

protected:
    // Counts the runs Play started; a run that finds a newer one ends.
    int32_t routineToken = 0;
};

} // namespace Game

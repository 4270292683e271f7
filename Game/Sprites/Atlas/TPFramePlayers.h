#pragma once
// Two frame players outside the animation base, each with its own timer routine and frame numbers counted from 1:
// TPMeshAnimation plays frame keys of its atlas on its own mesh by UVs only (the material already carries the
// atlas texture); TPAnimation draws frames through the immediate-mode GUI at a position and scale.

#include "Game/Sprites/Atlas/TPAtlas.h"
#include "Game/Sprites/Atlas/TPTextureBase.h"
#include "Game/Sprites/SpriteStrings.h"

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Math/MathTypes.h"
#include "ScriptApi/ScriptClass.h"

#include "Platform/Managed/Array.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/Enumerator.h"
#include "Platform/Managed/String.h"

#include <cstdint>

namespace managed {
class Image;
}

namespace Game {

class TPMeshAnimation : public TPTextureBase
{
    VELMO_SCRIPT("Game", TPMeshAnimation, TPTextureBase)
    VELMO_FIELDS(managed::kFieldPublic, frameNames)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, frameList)
    VELMO_FIELDS(managed::kFieldPublic, fps, playOnStart, loop)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, playing, currentFrame)
    VELMO_METHODS(ResolveFrames, ShowFirstFrame, EditorRefresh, EditorValidate, SetFrame, Play, Resume, PlayAgain,
        GotoAndPlay, PlayFrom, Stop, IsPlaying)
    VELMO_METHOD_AS(FrameTimer, SpriteStrings::kFramePlayerRoutineName)

    using StringArray = managed::Array<managed::Ref<managed::String>>;
    using FrameArray = managed::Array<managed::Ref<TPAtlasTexture>>;

    // TPTextureBase's, then in play PrepareMesh again.
    void Awake() override;
    // Virtual operations added here (in slot order).
    // frameList: one entry per key (none where the atlas lacks it). No keys: an empty list.
    virtual void ResolveFrames();
    virtual void ShowFirstFrame();
    // Edit-time refreshes: ShowFirstFrame outside play, nothing in play. The player sends neither.
    virtual void EditorRefresh();
    virtual void EditorValidate();
    // In play: the frames resolved, frame 1 shown, played when playOnStart.
    virtual void Start();

    // Frame n (from 1); beyond the list nothing; 0 or less raises IndexOutOfRangeException. currentFrame stays.
    void SetFrame(int32_t n);
    void Play();
    void Resume() { Play(); }
    void PlayAgain() { Play(); }
    // Shows n at once, then plays on from currentFrame.
    void GotoAndPlay(int32_t n);
    void PlayFrom(int32_t n) { GotoAndPlay(n); }
    void Stop();
    bool IsPlaying() const { return playing; }

    // The timer routine, started and stopped by its name.
    managed::Ref<managed::IEnumerator> FrameTimer();

    managed::Ref<StringArray> frameNames;
    managed::Ref<FrameArray> frameList;
    float fps = 25.0f;
    bool playOnStart = true;
    bool loop = true;
    bool playing = false;
    int32_t currentFrame = 0;

private:
    int32_t FrameListLength() const { return frameList ? frameList->GetLength() : 0; }
};

class TPAnimation : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", TPAnimation, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, frames, currentFrame)
    VELMO_FIELDS(managed::kFieldPublic, fps, loop)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, frameCount, playing)
    VELMO_FIELDS(managed::kFieldPublic, scale, x, y)
    VELMO_METHODS(Create, ClearFrames, AddFrames, Play, Stop, IsPlaying, GetScale, SetScale, GetPosition, SetPosition,
        GetHeight, GetWidth)
    VELMO_METHOD_AS(FrameTimer, SpriteStrings::kFramePlayerRoutineName)

    using FrameList = managed::List<managed::Ref<TPAtlasTexture>>;
    using FrameArray = managed::Array<managed::Ref<TPAtlasTexture>>;

    // A new game object with a TPAnimation; the component.
    static managed::Ref<TPAnimation> Create();

    // frames <- a new empty list (frameCount stays).
    void ClearFrames();
    // Appends the frames; frameCount follows the list. Before the first ClearFrames there is no list:
    // NullReferenceException.
    void AddFrames(managed::Ref<FrameArray> added);
    void Play();
    void Stop();
    bool IsPlaying() const { return playing; }
    float GetScale() const { return scale; }
    void SetScale(float value) { scale = value; }
    VelmoEngine::Vector2 GetPosition() const { return VelmoEngine::Vector2(x, y); }
    void SetPosition(float newX, float newY);

    // Virtual operations (in slot order).
    // The point size of frame currentFrame times scale; a frame number outside the list raises
    // ArgumentOutOfRangeException.
    virtual float GetHeight();
    virtual float GetWidth();
    // Draws frame currentFrame into (x, y, width x scale, height x scale); nothing without frames or for a frame
    // number outside the list.
    virtual void OnGUI();

    // The frame OnGUI draws and its rectangle; false when it draws nothing.
    bool GetDrawnFrame(managed::Ref<TPAtlasTexture>& frame, VelmoEngine::Rect& position) const;

    // The timer routine, started and stopped by its name.
    managed::Ref<managed::IEnumerator> FrameTimer();

    managed::Ref<FrameList> frames;
    int32_t currentFrame = 1;
    int32_t fps = 30;
    bool loop = false;
    int32_t frameCount = 0;
    bool playing = false;
    float scale = 1.0f;
    float x = 0.0f;
    float y = 0.0f;

private:
    managed::Ref<TPAtlasTexture> CurrentFrame() const;
};

} // namespace Game

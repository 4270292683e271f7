#pragma once
// One named animation clip of a textured quad, started, stopped and mirrored by the EffectController on the same
// object. It animates the renderer's materials only: frames (atlas cells, a texture list or a sprite's frames),
// or a texture matrix (rotation about the texture centre, scrolling, or both).

#include "Game/Sprites/Atlas/TPSprite.h"

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Math/Matrix4x4.h"
#include "ScriptApi/Math/Vector.h"
#include "ScriptApi/Rendering/Mesh.h"
#include "ScriptApi/Rendering/Renderer.h"
#include "ScriptApi/Rendering/Texture.h"
#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/Array.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/MemberLists.h"
#include "Platform/Managed/String.h"

#include <cstdint>

namespace Game {

class EffectController;

enum class MeshEffectMode : int32_t
{
    Rotate = 0,
    Scroll = 1,
    Frames = 2,
    RotateAndScroll = 3,
};

enum class MeshEffectSource : int32_t
{
    AtlasGrid = 0,
    TextureList = 1,
    Sprite = 2,
};

enum class MeshEffectLoop : int32_t
{
    Once = 0,
    Loop = 1,
};

class MeshEffect : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", MeshEffect, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic, effectName, mesh, atlasTexture, atlasTexturePath)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, frameTextures)
    VELMO_FIELDS(managed::kFieldPublic, frameTexturePaths, rotationSpeeds, scrollSpeeds, scrollOffsets, scrollDelays,
                 sprite)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, controller, unmirroredUVs, scrollDelayTimers,
                 scrollTimes)
    VELMO_FIELDS(managed::kFieldPublic, mode, randomStartFrame, mirrorDisabled, showStaticFrameOnStart,
                 scaleOverride, source, fps)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, pivot)
    VELMO_FIELDS(managed::kFieldPublic, rows, columns, firstFrame, lastFrame, randomDelayMin, randomDelayMax,
                 staticFrame, loop, materialCount)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, currentFrame, frameTimer, delayTimer,
                 frameDuration, running, paused, nextDelay, playing, savedScale, reportedEmpty)
    VELMO_METHODS(Awake, Start, Update, OnDestroy, Reset, Play, PlayEffect, Stop, Pause, Resume, IsPlaying, FPS,
                  SetStaticFrame, ShowStaticFrame, StopAt, SetMirror, ShowCurrentFrame)

public:
    using TextureArray = managed::Array<managed::Ref<VelmoEngine::Texture>>;
    using TextArray = managed::Array<managed::Ref<managed::String>>;
    using FloatArray = managed::Array<float>;
    using Vector2Array = managed::Array<VelmoEngine::Vector2>;
    using FloatList = managed::List<float>;

    void Awake();
    void Start();
    void Update();
    void OnDestroy();
    // Prepares the clip; the controller calls it when it collects its clips.
    void Reset();
    // Starts the clip from its beginning.
    void Play();
    void PlayEffect() { Play(); }
    // The picture stays as it is.
    void Stop() { playing = false; }
    void Pause() { paused = true; }
    void Resume() { paused = false; }
    bool IsPlaying() const { return playing; }
    float FPS() const { return fps; }
    void SetStaticFrame(int32_t frame);
    void ShowStaticFrame();
    void StopAt(VelmoEngine::Vector2 offset);
    void SetMirror(bool mirrored, managed::Ref<Vector2Array> coordinates);
    // Shows currentFrame (frame clips only).
    void ShowCurrentFrame();
    MeshEffectMode Mode() const { return static_cast<MeshEffectMode>(mode); }
    MeshEffectSource Source() const { return static_cast<MeshEffectSource>(source); }
    MeshEffectLoop Loop() const { return static_cast<MeshEffectLoop>(loop); }
    void SetMode(MeshEffectMode value) { mode = static_cast<int32_t>(value); }
    void SetSource(MeshEffectSource value) { source = static_cast<int32_t>(value); }
    void SetLoop(MeshEffectLoop value) { loop = static_cast<int32_t>(value); }

    // Advances a playing, unpaused clip by seconds of frame time (Update passes the frame's) at time seconds since
    // the game started.
    void Advance(float seconds, float time);

    // The texture matrix that shows cell frame of a columns x rows atlas (frame 0 top left, rows downwards).
    static VelmoEngine::Matrix4x4 AtlasCellMatrix(int32_t frame, int32_t columns, int32_t rows);
    // A turn by degrees about pivot, in texture space.
    static VelmoEngine::Matrix4x4 PivotRotation(VelmoEngine::Vector2 pivot, float degrees);

    managed::Ref<managed::String> effectName;
    managed::Ref<VelmoEngine::Mesh> mesh;
    managed::Ref<VelmoEngine::Texture> atlasTexture;
    managed::Ref<managed::String> atlasTexturePath;
    managed::Ref<TextureArray> frameTextures;
    managed::Ref<TextArray> frameTexturePaths;
    managed::Ref<FloatArray> rotationSpeeds;
    managed::Ref<Vector2Array> scrollSpeeds;
    managed::Ref<Vector2Array> scrollOffsets;
    managed::Ref<FloatArray> scrollDelays;
    managed::Ref<TPSprite> sprite;
    managed::Ref<EffectController> controller;
    managed::Ref<Vector2Array> unmirroredUVs;
    managed::Ref<FloatList> scrollDelayTimers;
    managed::Ref<FloatList> scrollTimes;
    // The enumerations' values, stored as their integers (as the scene data gives them).
    int32_t mode = static_cast<int32_t>(MeshEffectMode::Frames);
    bool randomStartFrame = false;
    bool mirrorDisabled = false;
    bool showStaticFrameOnStart = false;
    VelmoEngine::Vector3 scaleOverride;
    int32_t source = static_cast<int32_t>(MeshEffectSource::AtlasGrid);
    float fps = 15.0f;
    VelmoEngine::Vector2 pivot{0.5f, 0.5f};
    int32_t rows = 1;
    int32_t columns = 1;
    int32_t firstFrame = 0;
    int32_t lastFrame = 0;
    float randomDelayMin = 0.8f;
    float randomDelayMax = 2.0f;
    int32_t staticFrame = -1;
    int32_t loop = static_cast<int32_t>(MeshEffectLoop::Once);
    int32_t materialCount = 0;
    int32_t currentFrame = 0;
    float frameTimer = 0.0f;
    float delayTimer = 0.0f;
    float frameDuration = 0.0f;
    bool running = false;
    bool paused = false;
    float nextDelay = 0.0f;
    bool playing = false;
    VelmoEngine::Vector3 savedScale{1.0f, 1.0f, 1.0f};
    // A clip with nothing to show says so once.
    bool reportedEmpty = false;

private:
    managed::Ref<VelmoEngine::Renderer> ClipRenderer();
    managed::Ref<EffectController> Controller();
    // A frame clip without frames, fps or grid.
    bool HasNothingToPlay() const;
    bool CheckPlayable();
    void ScaleOnStart();
    void SetAtlasTexture();
    void AdvanceFrames(float seconds);
    void AdvanceMatrices(float seconds, float time);
};

} // namespace Game

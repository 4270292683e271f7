#pragma once
// Records every level as a gameplay video through the recording SDK: started when a level begins, paused and
// resumed with the game, stopped at the level's end (or at a quit while paused). Configures the recorder for the
// device when the SDK is ready, remembers the last recording's thumbnail, and lets the screens open the service,
// replay the last recording and show the thumbnail on a sprite.

#include "Game/Core/Singleton.h"
#include "Game/Sprites/MeshSprites/MeshSpriteBase.h"

#include "ScriptApi/Rendering/Texture.h"
#include "ScriptApi/ScriptClass.h"

#include "Platform/Managed/MemberLists.h"
#include "Platform/Managed/String.h"

namespace Game {

class VideoRecordingGlue : public Singleton<VideoRecordingGlue>
{
    VELMO_SCRIPT("Game", VideoRecordingGlue, Singleton<VideoRecordingGlue>)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, thumbnailPath, thumbnailTarget, thumbnailReady)
    VELMO_METHODS(IsRecordingAvailable, OpenVideoService, PlayLastRecording, ShowThumbnail, ConfigureRecorder,
                  OnLevelBegun, OnLevelCompleted, OnPaused, OnResumed, OnLevelQuit, OnThumbnailReady, OnRecorderReady,
                  OnThumbnailLoaded, OnThumbnailFailed)

public:
    using Handler = managed::Func<void()>;
    using PathHandler = managed::Func<void(managed::Ref<managed::String>)>;

    VideoRecordingGlue();

    // Both the service and recording supported; logs the answers.
    bool IsRecordingAvailable();
    void OpenVideoService();
    void PlayLastRecording();
    // The SDK loads the image at once (before this returns) and answers through OnThumbnailLoaded or
    // OnThumbnailFailed.
    void ShowThumbnail(managed::Ref<MeshSpriteBase> sprite);
    void ConfigureRecorder();

    void OnEnable();
    void OnDisable();

    void OnLevelBegun();
    void OnLevelCompleted();
    void OnPaused();
    void OnResumed();
    void OnLevelQuit();
    void OnThumbnailReady(managed::Ref<managed::String> path);
    void OnRecorderReady();
    void OnThumbnailLoaded(managed::Ref<VelmoEngine::Texture2D> texture);
    void OnThumbnailFailed(managed::Ref<managed::String> error);

    // The recorder's frame rate on every device.
    static constexpr int32_t kTargetFrameRate = 20;

    managed::Ref<managed::String> thumbnailPath;
    managed::Ref<MeshSpriteBase> thumbnailTarget;
    bool thumbnailReady = false;
};

} // namespace Game
